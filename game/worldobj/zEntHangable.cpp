#include "game/worldobj/zEntHangable.h"

#include "engine/objects/xBase.h"

void zEntHangable_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zEntHangable_SetupFX() {}
