#pragma once
// The ambient creatures: jellyfish that drift, pulse, crackle, grow angry at
// a player who lingers close and zap, and recoil when hit; the sea king, who
// fidgets and always faces the player; and the mime fish, which only idles.
// Also the three jellyfish goals (attack, bumped, birth).
#include <cstdint>

#include "engine/behave/xFactory.h"
#include "engine/math/xMath3.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCGoalStd.h"

struct xScene;
struct xAnimTable;
struct zLightning;

inline constexpr int32_t kNPCTypeAmbient = xFactoryTypeId("NTS0");
inline constexpr int32_t kNPCTypeJellyPink = xFactoryTypeId("NTA0");
inline constexpr int32_t kNPCTypeJellyBlue = xFactoryTypeId("NTA1");
inline constexpr int32_t kNPCTypeDrellmar = xFactoryTypeId("NTA2");
inline constexpr int32_t kNPCTypeMimeFish = xFactoryTypeId("NTA3");
inline constexpr int32_t kNPCTypeMimeFish2 = xFactoryTypeId("NTA4");

inline constexpr int32_t NPC_GOAL_JELLYATTACK = zNPCGoalId('J', 0);
inline constexpr int32_t NPC_GOAL_JELLYBUMPED = zNPCGoalId('J', 1);
inline constexpr int32_t NPC_GOAL_JELLYBIRTH = zNPCGoalId('J', 2);

// The ambient animation names and their hashes (filled at start-up).
enum en_ambianim : int32_t {
    AMBI_ANIM_UNKNOWN = 0,
    AMBI_ANIM_IDLE01,
    AMBI_ANIM_IDLE02,
    AMBI_ANIM_IDLE03,
    AMBI_ANIM_FIDGET01,
    AMBI_ANIM_FIDGET02,
    AMBI_ANIM_FIDGET03,
    AMBI_ANIM_MOVE01,
    AMBI_ANIM_BUMPED01,
    AMBI_ANIM_DANCE01,
    AMBI_ANIM_PRAY01,
    AMBI_ANIM_ATTACK01,
    AMBI_ANIM_NOMORE,
};
extern const char* const g_strz_ambianim[AMBI_ANIM_NOMORE];
extern uint32_t g_hash_ambianim[AMBI_ANIM_NOMORE];

class zNPCAmbient : public zNPCCommon {
public:
    explicit zNPCAmbient(int32_t type) : zNPCCommon(type) {}
    void Init(xEntAsset* asset) override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    uint8_t ColChkFlags() const override { return 0; }
    uint8_t ColPenFlags() const override { return 0; }
    uint8_t ColChkByFlags() const override { return 0x18; }
    uint8_t ColPenByFlags() const override { return 0x18; }
    uint8_t PhysicsFlags() const override { return 3; }
    // The goal on top, then the recovery goals below it, then the class's
    // own mail, then the common handling; the first that takes it ends it.
    int32_t NPCMessage(NPCMsg* msg) override;
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    virtual int32_t AmbiHandleMail(NPCMsg*) { return 0; }
};

class zNPCJelly : public zNPCAmbient {
public:
    explicit zNPCJelly(int32_t type) : zNPCAmbient(type) {}
    void Init(xEntAsset* asset) override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void BUpdate(xVec3* pos) override;
    void ParseINI() override;
    void SelfSetup() override;
    int32_t IsAlive() override { return hitPoints > 0; }
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    int32_t AmbiHandleMail(NPCMsg* msg) override;

    // The owning sub-boss releases the jelly at a point, or sends it back.
    void JellySpawn(const xVec3* pos, float value);
    void JellyKill();
    // A bone's world position; a bone below 1 picks one at random.
    void JellyBoneWorldPos(xVec3* out, int32_t bone);
    // Bubble trails from a sixteenth of the first part's vertices.
    void ActLikeOctopus();
    // The anger limit: 100 in the scene 'VH04', else 150 blue, 300 pink.
    int32_t AngerLimit() const;
    // The lightning look of the kind (2 blue, 1 pink).
    int32_t LightningStyle() const { return npcTypeId == kNPCTypeJellyBlue ? 2 : 1; }

    int32_t cnt_angry = 0;
    int32_t hitPoints = 0;
    zNPCCommon* owner = nullptr;
    float tmr_pulse = -1.0f;

    // Every part of the model at the alpha, its alpha in use.
    void SetAlpha(float alpha);
    // The current animation quicker the faster it moves.
    void PumpFaster();

private:
    void PlayWithAlpha(float dt);
    void PlayWithAnimSpd();
    void PlayWithLightnin();
};

class zNPCDrellmar : public zNPCAmbient {
public:
    explicit zNPCDrellmar(int32_t type) : zNPCAmbient(type) {}
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    uint8_t ColChkFlags() const override { return 0; }
    uint8_t ColPenFlags() const override { return 0; }
    uint8_t ColChkByFlags() const override { return 0; }
    uint8_t ColPenByFlags() const override { return 0; }
    void ParseINI() override;
    void SelfSetup() override {}
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
};

class zNPCMimeFish : public zNPCAmbient {
public:
    explicit zNPCMimeFish(int32_t type) : zNPCAmbient(type) {}
    void Reset() override;
    void Process(xScene*, float) override {}
    void SelfSetup() override {}
    uint32_t AnimPick(int32_t, int32_t, xGoal*) override { return g_hash_ambianim[AMBI_ANIM_IDLE01]; }
};

class zNPCGoalJellyAttack : public zNPCGoalPushAnim {
public:
    explicit zNPCGoalJellyAttack(int32_t id) : zNPCGoalPushAnim(id) { goalFlags = 0x2; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void ZapperUpdate(float dt);

    uint32_t zapFlags = 0;
    zLightning* zap[3] = {};
    int32_t nextBone = 2;
};

class zNPCGoalJellyBumped : public zNPCGoalPushAnim {
public:
    explicit zNPCGoalJellyBumped(int32_t id) : zNPCGoalPushAnim(id) { goalFlags = 0x2; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;

    xVec3 posStart{}, posEnd{};
    uint32_t streak = 0xDEAD;
    // The position the push goes away from, when one is handed (flag 0x10).
    xVec3 handedPos{};
};

class zNPCGoalJellyBirth : public zNPCGoalCommon {
public:
    explicit zNPCGoalJellyBirth(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x2; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void BirthInfoSet(const xVec3* pos, float value);

    xVec3 birthPos{};
    float birthValue = 0.0f;
};

// The rule of the jelly's idle-type goals: anger builds near the player.
int32_t JELY_grul_getAngry(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);

xAnimTable* ZNPC_AnimTable_Ambient();
xAnimTable* ZNPC_AnimTable_Jelly();
xAnimTable* ZNPC_AnimTable_Drellmar();

xFactoryInst* ZNPC_Create_Ambient(int32_t typeId, ZyvMemGrow* grow, void* user);
// The three jellyfish goals; null for any other id.
xFactoryInst* GOALCreate_Ambient(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
void ZNPC_Destroy_Ambient(xFactoryInst* product);
void ZNPC_Ambient_Startup();
void ZNPC_Ambient_Shutdown();
