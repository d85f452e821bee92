// The third character's lasso.
#include "game/player/zEntPlayer.h"

// Not built yet: the lasso holds no target.
xEnt* zEntPlayer_LassoTarget() { return nullptr; }
xEnt* zEntPlayer_LassoSwingTarget() { return nullptr; }
void zEntPlayer_LassoClearTargets() {}
