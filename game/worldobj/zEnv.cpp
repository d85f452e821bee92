#include "game/worldobj/zEnv.h"

#include "engine/env/xEnv.h"
#include "engine/objects/xBase.h"
#include "game/scene/zScene.h"

void zEnvInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
    // The scene renders the last environment object made.
    if (zScene* s = zSceneGetCurrent()) s->envObject = static_cast<_zEnv*>(object);
}

// The surfaces' texture animation of the world's materials comes with the
// surface objects; the environment itself is drawn here.
void zEnvRender(_zEnv*) {
    if (zScene* s = zSceneGetCurrent()) xEnvRender(s->env);
}

void zEnvStartingCamera(_zEnv*) {}

// The environment asset's fields are not read yet.
float zEnvOutOfBoundsHeight(const _zEnv*) { return 0.0f; }
