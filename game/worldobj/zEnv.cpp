#include "game/worldobj/zEnv.h"

#include "engine/objects/xBase.h"
#include "game/scene/zScene.h"

void zEnvInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
    // The scene renders the last environment object made.
    if (zScene* s = zSceneGetCurrent()) s->envObject = static_cast<_zEnv*>(object);
}

void zEnvRender(_zEnv*) {}

void zEnvStartingCamera(_zEnv*) {}

// The environment asset's fields are not read yet.
float zEnvOutOfBoundsHeight(const _zEnv*) { return 0.0f; }
