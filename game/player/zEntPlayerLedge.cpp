// The ledge grab.
#include "game/player/zEntPlayer.h"

// Not built yet: the player never hangs from a ledge.
void zEntPlayer_LedgeUpdate(xEnt*, xScene*, float) {}
int32_t zEntPlayer_LedgeState() { return 0; }
const xVec3* zEntPlayer_LedgeWallNormal() { return nullptr; }

void zLedgeAdjust(zLedgeGrabParams* params) {
    if (params) params->animGrab *= 1.0f / 30.0f;
}
