#pragma once
// Hazards NPCs leave in the world (blasts, puddles, bolts), as far as other
// modules ask about them.
#include <cstdint>

#include "engine/math/xMath3.h"

class zNPCCommon;

// The hazard kinds the robots start.
enum en_npchaz : int32_t {
    NPC_HAZ_UNKNOWN = 0,
    NPC_HAZ_CATTLEPROD = 4,
    NPC_HAZ_FUNFRAG = 23,
    NPC_HAZ_ROBOBITS = 25,
};

struct NPCHazard {
    uint32_t flags;
    xVec3 pos;
    float radius;
    // Ends the hazard at the next hazard update.
    void MarkForRecycle() { flags |= kRecycle; }
    static constexpr uint32_t kRecycle = 0x80000000u;

    // Prepares the hazard as that kind; false until the kinds exist.
    bool ConfigHelper(int32_t kind);
    // Frees a hazard that was taken but never started.
    void Discard();
    void SetNPCOwner(zNPCCommon* owner) { npcOwner = owner; }
    // Starts it at the point for the lifetime (-1: the kind's own).
    void Start(const xVec3* at, float lifetime);

    zNPCCommon* npcOwner = nullptr;
    // A shot's landing place and where its launcher aims it.
    xVec3 impactPoint{};
    xVec3 target{};
};

// A free hazard of the pool, or null (none runs yet).
NPCHazard* HAZ_Acquire();

// Offers every running hazard whose flags share a bit with mask to cb until
// it returns false. No hazard runs yet, so nothing is offered.
typedef bool (*HAZ_IterateCallback)(NPCHazard& haz, void* data);
void HAZ_Iterate(HAZ_IterateCallback cb, void* data, uint32_t mask);
