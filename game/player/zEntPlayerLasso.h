#pragma once
// The third character's lasso record: what it ropes or swings from, and the
// rope itself.
#include <cstdint>

#include "game/fx/zLasso.h"

struct xAnimState;
struct xEnt;

struct zLassoInfo {
    xEnt* target;       // the object being roped, or null
    float reach;        // how far the throw reaches
    uint8_t destroyed;  // a caught object that is to be destroyed
    uint8_t npcTarget;  // the target is an NPC that takes part in the lasso
    float yaw;          // from the player toward the target at the throw
    xEnt* swingTarget;  // the hitch swung from, or null
    float hoverTimer;   // helicopter hover left; -1 when not hovering
    int32_t copterReady;
    zLasso rope;
    xAnimState* savedTargetState;
};

// The record inside the player block, and its rope; bound at the player's set-up.
extern zLassoInfo* sLassoInfo;
extern zLasso* sLasso;
// Seconds the current swing has lasted, and the kind of target the reticle
// shows (0 none, 1 lasso, 2 grab, 3 throw).
extern float sSwingTimeElapsed;
extern int32_t sTypeOfTarget;
