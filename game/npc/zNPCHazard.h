#pragma once
// Hazards NPCs leave in the world (blasts, puddles, bolts), as far as other
// modules ask about them.
#include <cstdint>

#include "engine/math/xMath3.h"

struct NPCHazard {
    uint32_t flags;
    xVec3 pos;
    float radius;
    // Ends the hazard at the next hazard update.
    void MarkForRecycle() { flags |= kRecycle; }
    static constexpr uint32_t kRecycle = 0x80000000u;
};

// Offers every running hazard whose flags share a bit with mask to cb until
// it returns false. No hazard runs yet, so nothing is offered.
typedef bool (*HAZ_IterateCallback)(NPCHazard& haz, void* data);
void HAZ_Iterate(HAZ_IterateCallback cb, void* data, uint32_t mask);

// A free hazard of the pool, or null when none is free. Least entry point:
// null until the hazard pool is built.
NPCHazard* HAZ_Acquire();
