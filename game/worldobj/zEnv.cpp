#include "game/worldobj/zEnv.h"

#include "engine/objects/xBase.h"

void zEnvInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zEnvRender(_zEnv*) {}
