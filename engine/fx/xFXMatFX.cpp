/*
 * Sets up environment and bump effects on materials and draws the bubble and chrome models in
 * several passes. xFXInit builds the main light, the UV pipeline and the aura table;
 * xFX_SceneEnter then applies the surface blocks to the world's materials and hooks
 * xFXBubbleRender onto a few named models. Two globals act as hidden arguments: gFXSurfaceFlags
 * selects the frame that referenceFrame returns, and EnvMapShininess supplies a coefficient, so
 * they are set before a call and reset later. The pass functions draw through drawDefault, using
 * the callback captured at scene entry.
 */
#include "engine/fx/xFXMatFX.h"

#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/camera/xCamera.h"
#include "engine/entity/xEnt.h"
#include "engine/fx/xFX.h"
#include "engine/game_services.h"
#include "engine/model/xModel.h"
#include "engine/surface/xSurface.h"
#include "engine/util/xString.h"
#include "platform/draw/iDraw.h"
#include "platform/fx/iFXanimUV.h"
#include "sdk/rw/rw.h"

RpLight* MainLight = nullptr;
uint32_t gFXSurfaceFlags = 0;
float EnvMapShininess = 1.0f;
RpAtomic* (*gAtomicRenderCallBack)(RpAtomic*) = nullptr;
int32_t num_fx_atomics = 0;

// Flags 0xE0 are 0x80, 0x40 and 0x20 together, so all three passes run, with alphas 0, 0 and 192.
// The zero texture ids make xFXBubbleRender fall back to its named textures.
const xFXBubbleParams defaultBFX = {0xE0, {0, 0, 192}, 0xFFFFFFFFu, 0, 0, 0.75f, 0.5f};
// The bubble pass table: one entry, always the one in use.
const xFXBubbleParams* BFX = &defaultBFX;
int32_t bfx_curr = 0;

namespace {
RxPipeline* xFXanimUVPipeline = nullptr;
uint32_t sEnvMap = 0, sFresnelMap = 0;
bool sTweaked = false;
bool sInitDone = false;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void putBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
float beF(const uint8_t* p) {
    const uint32_t u = be32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

RwTexture* findTexture(uint32_t id) { return id ? static_cast<RwTexture*>(xSTFindAsset(id, nullptr)) : nullptr; }

RwFrame* cameraFrame() {
    const xCamera* cam = zGlobalsMainCamera();
    return cam && cam->lo_cam ? RwCameraGetFrame(cam->lo_cam) : nullptr;
}

// With no camera frame to follow, bit 0x10 falls back to the main light's frame; the result is
// null when neither exists.
RwFrame* referenceFrame() {
    if (gFXSurfaceFlags & 0x10)
        if (RwFrame* f = cameraFrame()) return f;
    return MainLight ? RpLightGetFrame(MainLight) : nullptr;
}

template <typename F>
void forMaterials(RpAtomic* a, F f) {
    RpGeometry* g = a ? RpAtomicGetGeometry(a) : nullptr;
    if (!g) return;
    for (RwInt32 i = 0; i < RpGeometryGetNumMaterials(g); ++i) f(RpGeometryGetMaterial(g, i));
}

// Calls the default renderer directly, because going through the atomic's own callback would
// re-enter the pass function that is drawing.
RpAtomic* drawDefault(RpAtomic* a) { return gAtomicRenderCallBack ? gAtomicRenderCallBack(a) : AtomicDefaultRenderCallBack(a); }

// Materials belong to the geometry, so the change also reaches other atomics that share it; each
// pass therefore sets its alpha anew before drawing.
void setMaterialAlpha(RpAtomic* a, uint8_t alpha) {
    forMaterials(a, [&](RpMaterial* m) {
        RwRGBA c = *RpMaterialGetColor(m);
        c.alpha = alpha;
        RpMaterialSetColor(m, &c);
    });
}

void setCull(RwInt32 mode) { RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(static_cast<intptr_t>(mode))); }
RwInt32 getCull() {
    RwInt32 c = rwCULLMODECULLNONE;
    RwRenderStateGet(rwRENDERSTATECULLMODE, &c);
    return c;
}
}  // namespace

void xFXInit() {
    if (sInitDone) return;
    sInitDone = true;
    MainLight = RpLightCreate(rpLIGHTDIRECTIONAL);
    if (MainLight) {
        if (RwFrame* f = RwFrameCreate()) {
            RpLightSetFrame(MainLight, f);
            LightResetFrame(MainLight);
        } else {
            RpLightDestroy(MainLight);
            MainLight = nullptr;
        }
    }
    xFXanimUVCreate();
    xFXAuraInit();
}

void LightResetFrame(RpLight* light) {
    RwFrame* f = light ? RpLightGetFrame(light) : nullptr;
    if (!f) return;
    const RwV3d x{1, 0, 0}, y{0, 1, 0};
    // The first rotation replaces whatever the frame held and the second is applied after it, so
    // repeated calls give the same direction.
    RwFrameRotate(f, &x, 45.0f, rwCOMBINEREPLACE);
    RwFrameRotate(f, &y, 45.0f, rwCOMBINEPOSTCONCAT);
}

RwFrame* xFXEnvMapFrame() { return referenceFrame(); }

int xFXanimUVCreate() {
    if (!xFXanimUVPipeline) xFXanimUVPipeline = iFXanimUVCreatePipe();
    return xFXanimUVPipeline != nullptr;
}

void xFXanimUVAtomicSetup(RpAtomic* atomic) {
    if (atomic && xFXanimUVPipeline) RpAtomicSetPipeline(atomic, xFXanimUVPipeline);
}

RpMaterial* MaterialDisableMatFX(RpMaterial* m) { return RpMatFXMaterialSetEffects(m, rpMATFXEFFECTNULL); }

void AtomicDisableMatFX(RpAtomic* a) {
    if (!a) return;
    // The atomic stays enabled for effects while its materials are set to none, so a later pass
    // can give them an effect again.
    RpMatFXAtomicEnableEffects(a);
    forMaterials(a, [](RpMaterial* m) { MaterialDisableMatFX(m); });
}

void xFXPreAllocMatFX(void* clump) {
    RpClump* c = static_cast<RpClump*>(clump);
    if (!c) return;
    for (RpAtomic* a : c->atomics) AtomicDisableMatFX(a);
}

RpMaterial* MaterialSetShininess(RpMaterial* m) {
    if (!m) return m;
    const RwInt32 t = RpMatFXMaterialGetEffects(m);
    // The coefficient belongs to effects that contain an environment map, so other materials are
    // left alone.
    if (t == rpMATFXEFFECTENVMAP || t == rpMATFXEFFECTBUMPENVMAP) RpMatFXMaterialSetEnvMapCoefficient(m, EnvMapShininess);
    return m;
}

void AtomicSetShininess(RpAtomic* a) { forMaterials(a, [](RpMaterial* m) { MaterialSetShininess(m); }); }

RpMaterial* MaterialSetEnvMap(RpMaterial* m, RwTexture* tex) {
    if (!tex) return nullptr;
    // A material without a base texture is returned unchanged, whereas a missing map gives null.
    if (!m || !RpMaterialGetTexture(m)) return m;
    RpMatFXMaterialSetEffects(m, rpMATFXEFFECTENVMAP);
    RpMatFXMaterialSetupEnvMap(m, tex, referenceFrame(), 0, 1.0f);
    return m;
}

RpMaterial* MaterialSetEnvMap2(RpMaterial* m, RwTexture* tex) {
    if (!tex) return nullptr;
    if (!m || !RpMaterialGetTexture(m)) return m;
    // Here the texture's name picks the frame, not gFXSurfaceFlags: spec3 follows the camera and
    // other maps follow the main light.
    RwFrame* frame = std::strcmp(RwTextureGetName(tex), "spec3") == 0 ? cameraFrame()
                                                                       : MainLight ? RpLightGetFrame(MainLight) : nullptr;
    RpMatFXMaterialSetEffects(m, rpMATFXEFFECTENVMAP);
    RpMatFXMaterialSetupEnvMap(m, tex, frame, 0, EnvMapShininess);
    return m;
}

RpMaterial* MaterialSetBumpMap(RpMaterial* m, RwTexture* tex) {
    if (!tex) return nullptr;
    if (!m || !RpMaterialGetTexture(m)) return m;
    RpMatFXMaterialSetEffects(m, rpMATFXEFFECTBUMPMAP);
    RpMatFXMaterialSetupBumpMap(m, tex, MainLight ? RpLightGetFrame(MainLight) : nullptr, 1.0f);
    return m;
}

RpMaterial* MaterialSetBumpEnvMap(RpMaterial* m, RwTexture* env, float envCoef, RwTexture* bump, float bumpCoef) {
    if (!env || !bump || !m) return nullptr;
    RpMatFXMaterialSetEffects(m, rpMATFXEFFECTBUMPENVMAP);
    RpMatFXMaterialSetupEnvMap(m, env, referenceFrame(), 1, envCoef);
    RpMatFXMaterialSetupBumpMap(m, bump, MainLight ? RpLightGetFrame(MainLight) : nullptr, bumpCoef);
    return m;
}

RpAtomic* AtomicSetEnvMap(RpAtomic* a, RwTexture* tex) {
    if (!a) return a;
    RpMatFXAtomicEnableEffects(a);
    forMaterials(a, [&](RpMaterial* m) { MaterialSetEnvMap2(m, tex); });
    return a;
}

RpAtomic* xFXAtomicEnvMapSetup(RpAtomic* a, uint32_t textureID, float shininess) {
    RwTexture* tex = findTexture(textureID);
    if (!a || !tex) return nullptr;
    // The shininess travels through the global to MaterialSetEnvMap2 and MaterialSetShininess, so
    // both calls must come before it is restored.
    const float saved = EnvMapShininess;
    EnvMapShininess = shininess;
    AtomicSetEnvMap(a, tex);
    AtomicSetShininess(a);
    EnvMapShininess = saved;
    // A skinned atomic must also be switched to the skin type that handles material effects.
    if (RpGeometry* g = RpAtomicGetGeometry(a); g && RpSkinGeometryGetSkin(g)) RpSkinAtomicSetType(a, rpSKINTYPEMATFX);
    return a;
}

bool xFXReadSurfaceMatFX(const uint8_t* asset, xFXSurfaceMatFX* out) {
    if (!asset || !out) return false;
    const uint8_t* p = asset + 20;
    // The output is filled even when the flags are zero and false is returned. The reads run up to
    // byte 39 of the asset.
    out->flags = be32(p);
    out->bumpmapID = be32(p + 4);
    out->envmapID = be32(p + 8);
    out->shininess = beF(p + 12);
    out->bumpiness = beF(p + 16);
    return out->flags != 0;
}

void xFXApplySurfaceMatFX(RpMaterial* m, uint8_t* asset) {
    xFXSurfaceMatFX fx;
    if (!m || !xFXReadSurfaceMatFX(asset, &fx)) return;
    // Bit 0x10 alone only chooses a frame, so the environment bit 0x1 is added. The result is
    // written back big-endian, so the next reader of the asset sees 0x11 too.
    if (fx.flags == 0x10) {
        fx.flags = 0x11;
        putBe32(asset + 20, fx.flags);
    }
    if (!RpMaterialGetTexture(m)) return;
    // This must come before MaterialSetEnvMap, which reads the flags through referenceFrame.
    gFXSurfaceFlags = fx.flags;
    // The three blocks run in order and each sets a new effect type, so the last one that applies
    // wins. A missing texture in either of the first two ends the function.
    if (fx.flags & 0x1) {
        RwTexture* env = findTexture(fx.envmapID);
        if (!env) return;
        MaterialSetEnvMap(m, env);
        // The map goes in with coefficient 1 and is then set to half the shininess, so 0.8 becomes
        // 0.4; the combined effect below uses the full value.
        RpMatFXMaterialSetEnvMapCoefficient(m, 0.5f * fx.shininess);
    }
    if (fx.flags & 0x2) {
        RwTexture* bump = findTexture(fx.bumpmapID);
        if (!bump) return;
        MaterialSetBumpMap(m, bump);
        RpMatFXMaterialSetBumpMapCoefficient(m, fx.bumpiness);
    }
    if (fx.flags & 0x4) {
        RwTexture* env = findTexture(fx.envmapID);
        RwTexture* bump = findTexture(fx.bumpmapID);
        if (env && bump) MaterialSetBumpEnvMap(m, env, fx.shininess, bump, fx.bumpiness);
    }
}

void xFX_SceneEnter(RpWorld* world) {
    if (world) {
        for (RwInt32 i = 0; i < RpWorldGetNumMaterials(world); ++i) {
            // The material's index in the world doubles as its surface index.
            xSurface* s = zSurfaceGetSurface(uint32_t(i));
            if (!s || !s->props || !s->props->asset) continue;
            xFXApplySurfaceMatFX(RpWorldGetMaterial(world, i), const_cast<uint8_t*>(s->props->asset));
        }
        // Cleared so that later environment maps do not inherit the last surface's frame choice.
        gFXSurfaceFlags = 0;
    }
    static const char* const kBubbles[] = {"Plorrin",           "bubble missile", "bubble helmet",
                                           "bubble bowling ball", "bubble shoeL",   "bubble shoeR"};
    for (const char* name : kBubbles) {
        xBase* b = zSceneFindObject(xStrHash(name));
        if (!b || !(b->flags & XBASE_ENTITY)) continue;
        xEnt* ent = reinterpret_cast<xEnt*>(b);
        if (!ent->model || !ent->model->data) continue;
        RpAtomic* a = ent->model->data;
        if (!gAtomicRenderCallBack) {
            // Setting a null callback makes RenderWare install its default, which is read back and
            // kept; the atomic's own callback is then restored. This is done only while no default
            // is held.
            RpAtomicCallBackRender own = RpAtomicGetRenderCallBack(a);
            RpAtomicSetRenderCallBack(a, nullptr);
            gAtomicRenderCallBack = RpAtomicGetRenderCallBack(a);
            RpAtomicSetRenderCallBack(a, own);
        }
        RpAtomicSetRenderCallBack(a, xFXBubbleRender);
    }
    if (!gAtomicRenderCallBack) gAtomicRenderCallBack = AtomicDefaultRenderCallBack;
    num_fx_atomics = 0;
}

void xFX_SceneExit(RpWorld*) {}

RpAtomic* xFXBubbleRender(RpAtomic* a) {
    const xFXBubbleParams& e = BFX[bfx_curr];
    const uint32_t env1 = e.env1 ? e.env1 : xStrHash("gloss_edge");
    const uint32_t env2 = e.env2 ? e.env2 : xStrHash("rainbowfilm_smooth32");
    const RwInt32 cull = getCull();
    setCull(rwCULLMODECULLBACK);
    iDrawSetFBMSK(e.fbmsk);
    setMaterialAlpha(a, e.alpha[0]);
    if (e.flags & 0x80) {
        // An environment pass of an earlier draw can have left its effect on the materials, so it
        // has to go before a plain pass.
        AtomicDisableMatFX(a);
        drawDefault(a);
    }
    // The mask is meant for the plain pass only, so it returns to zero even if that pass was
    // skipped.
    iDrawSetFBMSK(0);
    setMaterialAlpha(a, e.alpha[1]);
    if (e.flags & 0x40) {
        gFXSurfaceFlags = 0x10;
        xFXAtomicEnvMapSetup(a, env1, e.env1Coef);
        gFXSurfaceFlags = 0;
        drawDefault(a);
    }
    setMaterialAlpha(a, e.alpha[2]);
    if (e.flags & 0x20) {
        AtomicDisableMatFX(a);
        gFXSurfaceFlags = 0x10;
        xFXAtomicEnvMapSetup(a, env2, e.env2Coef);
        gFXSurfaceFlags = 0;
        drawDefault(a);
    }
    setCull(cull);
    return a;
}

RpAtomic* xFXShinyRender(RpAtomic* a) {
    // The two ids are hashed on the first draw only and reused after that.
    if (!sTweaked) {
        sTweaked = true;
        sEnvMap = xStrHash("default_env_map.RW3");
        sFresnelMap = xStrHash("gloss_edge");
    }
    const RwInt32 cull = getCull();
    setCull(rwCULLMODECULLBACK);
    iDrawSetFBMSK(0xFFFFFFFFu);
    setMaterialAlpha(a, 255);
    AtomicDisableMatFX(a);
    drawDefault(a);
    iDrawSetFBMSK(0);
    setMaterialAlpha(a, 0);
    gFXSurfaceFlags = 0x10;
    xFXAtomicEnvMapSetup(a, sFresnelMap, 0.0f);
    drawDefault(a);
    setMaterialAlpha(a, 255);
    AtomicDisableMatFX(a);
    xFXAtomicEnvMapSetup(a, sEnvMap, 1.0f);
    gFXSurfaceFlags = 0;
    drawDefault(a);
    setCull(cull);
    return a;
}
