/*
 * Loads the scene's world in layers and draws it with its surfaces' current textures.
 * Initialisation makes the object the current scene's environment, loads the layers the asset
 * names, then readies the lights against the loaded geometry. Rendering works from the current
 * scene rather than the object passed in, and updates the materials before drawing.
 */
#include "game/worldobj/zEnv.h"
#include "engine/serial/xserializer.h"

#include "engine/env/xEnv.h"
#include "engine/objects/xBase.h"
#include "engine/asset/xstransvc.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/package/xpkrsvc.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zLight.h"
#include "game/worldobj/zSurface.h"
#include "platform/env/iEnv.h"
#include "platform/light/iLight.h"
#include "sdk/rw/rw.h"

_zEnv* gCurEnv = nullptr;

namespace {

// Loads the world asset with this id, when there is one, as a layer of the
// scene's environment.
void loadLayer(zScene* s, uint32_t id, int32_t layer) {
    // An id of 0 means the asset names no such layer, which is not an error; an id without data is
    // passed over the same way.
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
    // The links are stored directly behind the fixed part of the asset, hence a + 1.
    env->base.links = a->base.linkCount ? reinterpret_cast<const xLinkAsset*>(a + 1) : nullptr;
    // The scene renders the last environment object made.
    zScene* s = zSceneGetCurrent();
    if (s) s->envObject = env;
    loadLayer(s, a->bspAssetID, 0);
    zSurfaceRegisterMapper(a->bspMapperID);
    loadLayer(s, a->bspCollisionAssetID, 1);
    loadLayer(s, a->bspFXAssetID, 2);
    loadLayer(s, a->bspCameraAssetID, 3);
    // The lights need the world inside the geometry, so this must follow the layer loading and is
    // skipped when there is no geometry.
    if (s && s->env && s->env->geom) {
        zLightResetAll(s->env);
        iLightInit(s->env->geom->world);
    }
}

void zEnvSetSurfaceTextures(RpWorld* world) {
    constexpr uint32_t kTextureType = 0x52575458;  // 'RWTX'
    if (!world) return;
    const RwInt32 count = RpWorldGetNumMaterials(world);
    for (RwInt32 i = 0; i < count; ++i) {
        // Material and surface share one index, so surface i describes material i of this world.
        const xSurface* surf = zSurfaceGetSurface(uint32_t(i));
        const zSurfaceProps* p = surf ? surf->props : nullptr;
        if (!p || !p->asset || !(p->texanim_flags & 0x1) || !p->texanim[0].group) continue;
        RpMaterial* material = RpWorldGetMaterial(world, i);
        if (!material) continue;
        const uint32_t id = xGroupGetItem(p->texanim[0].group, p->texanim[0].group_idx);
        st_PKR_ASSET_TOCINFO info = {};
        // The lookup by id returns an untyped pointer, so the asset's type must be confirmed
        // before the cast to a texture. A group may hold other kinds of asset, and an id of 0 also
        // ends here.
        if (!id || !xSTGetAssetInfo(id, &info) || !info.typeref || info.typeref->typetag != kTextureType) continue;
        RwTexture* texture = static_cast<RwTexture*>(xSTFindAsset(id, nullptr));
        // Sets the texture just when the group has moved on to another member.
        if (texture && RpMaterialGetTexture(material) != texture) RpMaterialSetTexture(material, texture);
    }
}

void zEnvRender(_zEnv*) {
    zScene* s = zSceneGetCurrent();
    if (!s) return;
    // Must come before the draw, or the world would show the previous group members.
    if (s->env && s->env->geom) zEnvSetSurfaceTextures(s->env->geom->world);
    xEnvRender(s->env);
}

void zEnvStartingCamera(_zEnv*) {}

// The environment asset's fields are not read yet.
float zEnvOutOfBoundsHeight(const _zEnv* env) { return env && env->easset ? env->easset->loldHeight : 0.0f; }
// The base bit: enabled.
void zEnvSave(_zEnv* o, xSerial* s) { xBaseSave(&o->base, s); }
void zEnvLoad(_zEnv* o, xSerial* s) { xBaseLoad(&o->base, s); }
// The platform's basic-lighting step does nothing here.
void zEnvSetup(_zEnv* env) { xBaseSetup(&env->base); }
