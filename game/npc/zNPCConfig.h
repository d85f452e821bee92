#pragma once
// The per-model configuration of NPCs, built once a model and scene from the
// model's named parameters and shared by every NPC of that model: speeds,
// bound, hit points, detection and attack geometry, timings, tagged model
// vertices, attack windows, reward slots and shadow sizes.
#include <cstdint>

#include "engine/behave/xGoal.h"
#include "engine/math/xMath3.h"
#include "platform/model/iModel.h"

// The parameters an NPC reads, by index into their names (g_strz_params).
enum en_npcparm : int32_t {
    NPC_PARM_NONE = 0,
    NPC_PARM_MOVERATE = 1,
    NPC_PARM_TURNRATE,
    NPC_PARM_ACCEL,
    NPC_PARM_DRIFT,
    NPC_PARM_MASS,
    NPC_PARM_TOSSGRAV,
    NPC_PARM_TOSSELASTIC,
    NPC_PARM_BND_ISBOX,
    NPC_PARM_BND_CENTER,
    NPC_PARM_BND_EXTENT,
    NPC_PARM_HITPOINTS,
    NPC_PARM_MODELSCALE,
    NPC_PARM_DETECT_RAD,
    NPC_PARM_DETECT_HYT,
    NPC_PARM_DETECT_OFF,
    NPC_PARM_ATTACK_RAD,
    NPC_PARM_ATTACK_FOV,
    NPC_PARM_SND_RAD,
    NPC_PARM_TIMEFIDGET,
    NPC_PARM_TIMEATTACK,
    NPC_PARM_TIMESTUN,
    NPC_PARM_TIMEALERT,
    NPC_PARM_VTX_FIRST = 23,  // the twenty tagged vertices, 23 to 42
    NPC_PARM_VTX_LAST = 42,
    NPC_PARM_ATK_SIZE01 = 43,
    NPC_PARM_ATK_FRAMES01 = 44,
    NPC_PARM_ATK_FRAMES_LAST = 52,
    NPC_PARM_ESTEEM_A = 53,
    NPC_PARM_ESTEEM_E = 57,
    NPC_PARM_SHADOW_CASTDIST = 58,
    NPC_PARM_SHADOW_CACHERAD = 59,
    NPC_PARM_SHADOW_RASTRAD = 60,
    NPC_PARM_TEST_COUNT = 61,
    NPC_PARM_ENDTAG_INI = 62,
    NPC_PARM_FIRSTMVPT = 63,
    NPC_PARM_ENDTAG_PROPS = 64,
    NPC_PARM_BOGUS_SHARE = 65,
    NPC_PARM_ENDTAG_SHARE = 66,
    NPC_PARM_COUNT = 67,
};

// The tagged model vertices, in the order of their parameters.
enum en_mdlvert : int32_t {
    NPC_MDLVERT_ATTACKBASE = 0,
    NPC_MDLVERT_ATTACK,
    NPC_MDLVERT_ATTACK1,
    NPC_MDLVERT_ATTACK2,
    NPC_MDLVERT_ATTACK3,
    NPC_MDLVERT_ATTACK4,
    NPC_MDLVERT_LOSEYEBALL,
    NPC_MDLVERT_DMGSMOKE_A,
    NPC_MDLVERT_DMGSMOKE_B,
    NPC_MDLVERT_DMGSMOKE_C,
    NPC_MDLVERT_DMGFLAME_A,
    NPC_MDLVERT_DMGFLAME_B,
    NPC_MDLVERT_DMGFLAME_C,
    NPC_MDLVERT_PROPEL,
    NPC_MDLVERT_EXHAUST,
    NPC_MDLVERT_GEN01,
    NPC_MDLVERT_GEN02,
    NPC_MDLVERT_GEN03,
    NPC_MDLVERT_GEN04,
    NPC_MDLVERT_GEN05,
    NPC_MDLVERT_NOMORE,
};

// How a parameter's value is read.
enum class NPCParmType : uint8_t { None, Float, Int, Vector, Vertex, MovePoint };

extern const char* const g_strz_params[NPC_PARM_COUNT];
NPCParmType NPCParm_Type(int32_t parm);

inline constexpr int32_t kNPCTagCount = NPC_MDLVERT_NOMORE;
inline constexpr int32_t kNPCAttackFrames = 9;
inline constexpr int32_t kNPCRewardSlots = 5;

struct NPCConfig : xListItem<NPCConfig> {
    uint32_t modelId;
    float turnSpeed;
    float moveSpeed;
    float accelFactor;
    float driftFactor;
    float gravKnockFactor;
    float elasticity;
    int32_t hitPoints;
    int32_t boundIsBox;
    xVec3 boundOffset;
    xVec3 boundExtent;
    float mass;
    float invMass;
    float detectRadius;
    float detectHeight;
    float detectOffset;
    float attackRadius;
    float attackFov;
    xVec3 modelScale;
    float attackPeriod;
    float fidgetDelay;
    float stunTime;
    float alertTime;
    float shadowCastDist;
    float shadowCacheRadius;
    float shadowRasterRadius;
    float attackSize;
    uint32_t tagFlags;
    xModelTag tags[kNPCTagCount];
    int32_t tagPart[kNPCTagCount];  // the model part each tag was set up on
    xVec3 attackFrames[kNPCAttackFrames];
    int32_t rewardSlots[kNPCRewardSlots];
    float soundRadius;
    const void* soundTables[2];
    int32_t testCount;
    // The talk animations (0 to 3) a talker may choose at random.
    int8_t talkAnims[4];
    int32_t talkAnimCount;
};
