#include "game/worldobj/zEnv.h"
#include "engine/serial/xserializer.h"

#include "engine/env/xEnv.h"
#include "engine/objects/xBase.h"
#include "engine/asset/xstransvc.h"
#include "engine/objects/xLinkAsset.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zLight.h"
#include "game/worldobj/zSurface.h"
#include "platform/env/iEnv.h"
#include "platform/light/iLight.h"

_zEnv* gCurEnv = nullptr;

namespace {

// Loads the world asset with this id, when there is one, as a layer of the
// scene's environment.
void loadLayer(zScene* s, uint32_t id, int32_t layer) {
    if (!id || !s || !s->env) return;
    uint32_t size = 0;
    if (void* data = xSTFindAsset(id, &size)) xEnvLoadBsp(s->env, data, size, layer);
}

}  // namespace

void zEnvInit(void* object, void* asset) {
    _zEnv* env = static_cast<_zEnv*>(object);
    const xEnvAsset* a = static_cast<const xEnvAsset*>(asset);
    xBaseInit(&env->base, &a->base);
    env->easset = a;
    env->base.links = a->base.linkCount ? reinterpret_cast<const xLinkAsset*>(a + 1) : nullptr;
    // The scene renders the last environment object made.
    zScene* s = zSceneGetCurrent();
    if (s) s->envObject = env;
    loadLayer(s, a->bspAssetID, 0);
    zSurfaceRegisterMapper(a->bspMapperID);
    loadLayer(s, a->bspCollisionAssetID, 1);
    loadLayer(s, a->bspFXAssetID, 2);
    loadLayer(s, a->bspCameraAssetID, 3);
    if (s && s->env && s->env->geom) {
        zLightResetAll(s->env);
        iLightInit(s->env->geom->world);
    }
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
