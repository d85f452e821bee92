#include "game/worldobj/xTimer.h"

#include "engine/objects/xBase.h"

void xTimerInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void xTimerUpdate(xBase*, xScene*, float) {}
