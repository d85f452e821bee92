// Talk animations with lip sync, the second character's carry and throw
// targets, and the attack bound.
#include "game/player/zEntPlayer.h"

// Not built yet: no lip sync, no throw target, no attack hits.
void zEntPlayerSpeakUpdate(float) {}
void zEntPlayerSpeakStart(uint32_t, uint32_t, int32_t) {}
void zEntPlayerSpeakStop() {}
int32_t zEntPlayerSpeakAnim() { return -1; }
xEnt* GetOrlupTarget(xEnt*) { return nullptr; }
void zEntPlayer_MeleeCollide(xEnt*, xScene*, const xBound*) {}
