// The lasso swing and the surface rotation match.
#include "game/player/zEntPlayer.h"

// Neither is built yet: no swing starts and no surface tilts the player.
void PlayerSwingUpdate(xEnt*, float, float, float) {}
void PlayerRotMatchUpdateEnt(xEnt*, xScene*, float, void*) {}
