#pragma once
// The base class of the game's NPCs (enemies, villagers, bosses).
#include <cstdint>

#include "engine/npc/xNPCBasic.h"

struct xBase;
struct xEnt;
struct xVec3;

// The sound effect record of an animation effect: sound id, volume, pitch,
// priority, flags, radius.
struct zAnimFxSound;

// Shadow-receiver flags of an NPC caster.
enum : uint32_t {
    ZNPC_SHADOW_FIRST_RECEIVER = 0x8,  // only the receiver the downward ray picks
    ZNPC_SHADOW_ALL_RECEIVERS = 0x10,
};

class zNPCCommon : public xNPCBasic {
public:
    using xNPCBasic::xNPCBasic;
    // Resolves the NPC's references once every object of the scene exists.
    virtual void Setup();
    // 1 after starting the sound the NPC's tables give for the record (the
    // handle goes to the output when given); -1 when nothing may play now.
    int32_t SndPlayFromAFX(const zAnimFxSound* afx, uint32_t* handle);

    // What the player asks of an NPC it touches, carries, hits or ropes.
    virtual void Damage(uint32_t kind, xBase* source, const xVec3* direction);
    virtual int32_t IsHealthy();
    virtual int32_t CanRope();
    virtual void SetCarryState(int32_t state);
    virtual void LassoNotify(int32_t event);
    // The NPC's part in the lasso (where it is roped and held), or null
    // when it takes no part.
    virtual const struct zNPCLassoInfo* GimmeLassInfo();
    // The active goal of the NPC's psyche and how long it has run.
    virtual uint32_t GIDOfActive();
    virtual float ActiveGoalTime();
    // Conversations: the box that owns the NPC starts (1) or stops (0) one,
    // and the NPC's mouth moves with a voice line (animation -1: any).
    virtual void TalkNotify(struct ztalkbox* box, int32_t start);
    virtual void SpeakStart(uint32_t soundId, uint32_t flags, int32_t anim);
    virtual void SpeakStop();

    uint32_t shadowFlags = 0;
};

// The NPC an entity of the scene is, or null.
zNPCCommon* zNPCCommon_FromEnt(xEnt* ent);
// 1 while any NPC conversation runs.
int32_t NPCC_NPCIsConversing();
