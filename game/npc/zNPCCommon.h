#pragma once
// The base class of the game's NPCs (enemies, villagers, bosses).
#include <cstdint>

#include "engine/npc/xNPCBasic.h"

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

    uint32_t shadowFlags = 0;
};
