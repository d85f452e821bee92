// The third character's lasso record and its targets.
#include "game/player/zEntPlayerLasso.h"

#include "game/player/zEntPlayer.h"

zLassoInfo* sLassoInfo = nullptr;
zLasso* sLasso = nullptr;

xEnt* zEntPlayer_LassoTarget() { return sLassoInfo ? sLassoInfo->target : nullptr; }
xEnt* zEntPlayer_LassoSwingTarget() { return sLassoInfo ? sLassoInfo->swingTarget : nullptr; }

void zEntPlayer_LassoClearTargets()
{
    if (!sLassoInfo) return;
    sLassoInfo->target = nullptr;
    sLassoInfo->swingTarget = nullptr;
}
