#pragma once
// Hazards NPCs leave in the world (blasts, puddles, bolts), as far as other
// modules ask about them.
#include <cstdint>

#include "engine/math/xMath3.h"

class zNPCCommon;

// Hazard kinds asked for by name.
enum en_npchaz : int32_t {
    NPC_HAZ_UNKNOWN = 0,
    NPC_HAZ_VISSPLASH = 26,
};

struct NPCHazard {
    uint32_t flags;
    xVec3 pos;
    float radius;
    float radiusStart;
    float radiusEnd;
    zNPCCommon* npc_owner;
    // Ends the hazard at the next hazard update.
    void MarkForRecycle() { flags |= kRecycle; }
    static constexpr uint32_t kRecycle = 0x80000000u;

    // Fails until the hazard kinds exist.
    bool ConfigHelper(en_npchaz kind);
    void Discard();
    void SetNPCOwner(zNPCCommon* owner) { npc_owner = owner; }
    void Start(const xVec3* at, float lifetime);
};

// Offers every running hazard whose flags share a bit with mask to cb until
// it returns false. No hazard runs yet, so nothing is offered.
typedef bool (*HAZ_IterateCallback)(NPCHazard& haz, void* data);
void HAZ_Iterate(HAZ_IterateCallback cb, void* data, uint32_t mask);
// A free hazard of the pool; null until the pool exists.
NPCHazard* HAZ_Acquire();

// The hazard pool's scene hooks; nothing to do until the pool exists.
void zNPCHazard_Startup();
void zNPCHazard_Shutdown();
void zNPCHazard_ScenePrepare();
void zNPCHazard_ScenePostInit();
void zNPCHazard_SceneReset();
void zNPCHazard_SceneFinish();
void zNPCHazard_Timestep(float dt);
