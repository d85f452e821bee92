// The third character's lasso record and its targets.
#include "game/player/zEntPlayerLasso.h"

#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerInternal.h"

zLassoInfo* sLassoInfo = nullptr;
zLasso* sLasso = nullptr;
float sSwingTimeElapsed = 0.0f;
int32_t sTypeOfTarget = 0;

// The helicopter stops: its sound, its hover and its readiness.
void StopLCopterCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDStop(23);
    idle_tmr = 0.0f;
    if (sLassoInfo) {
        sLassoInfo->hoverTimer = -1.0f;
        sLassoInfo->copterReady = 0;
    }
    if (sLasso) sLasso->flags = 0;
}

xEnt* zEntPlayer_LassoTarget() { return sLassoInfo ? sLassoInfo->target : nullptr; }
xEnt* zEntPlayer_LassoSwingTarget() { return sLassoInfo ? sLassoInfo->swingTarget : nullptr; }

void zEntPlayer_LassoClearTargets()
{
    if (!sLassoInfo) return;
    sLassoInfo->target = nullptr;
    sLassoInfo->swingTarget = nullptr;
}
