#include "game/worldobj/zEnv.h"
#include "engine/serial/xserializer.h"

#include "engine/env/xEnv.h"
#include "engine/objects/xBase.h"
#include "game/scene/zScene.h"

_zEnv* gCurEnv = nullptr;

void zEnvInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
    static_cast<_zEnv*>(object)->easset = static_cast<const xEnvAsset*>(asset);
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
// The base bit: enabled.
void zEnvSave(_zEnv* o, xSerial* s) { xBaseSave(&o->base, s); }
void zEnvLoad(_zEnv* o, xSerial* s) { xBaseLoad(&o->base, s); }
// The platform's basic-lighting step does nothing here.
void zEnvSetup(_zEnv* env) { xBaseSetup(&env->base); }
