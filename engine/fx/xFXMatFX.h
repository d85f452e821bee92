#pragma once
// Material effects (environment, bump and both) on world surfaces and
// models, the multi-pass callbacks of the translucent bubble and chrome
// models, and the main light whose frame orients the maps.
#include <cstdint>

struct RpAtomic;
struct RpLight;
struct RpMaterial;
struct RpWorld;
struct RwTexture;
struct RwFrame;

extern RpLight* MainLight;
extern uint32_t gFXSurfaceFlags;  // 0x10: environment maps follow the camera
extern float EnvMapShininess;
extern RpAtomic* (*gAtomicRenderCallBack)(RpAtomic*);
extern int32_t num_fx_atomics;

// One bubble pass table entry.
struct xFXBubbleParams {
    uint8_t flags;  // 0x80 plain pass, 0x40 first environment pass, 0x20 second
    uint8_t alpha[3];
    uint32_t fbmsk;  // frame-buffer write mask of the plain pass
    uint32_t env1, env2;  // texture ids
    float env1Coef, env2Coef;
};
extern const xFXBubbleParams defaultBFX;

void LightResetFrame(RpLight* light);
void xFX_SceneExit(RpWorld* world);
void AtomicDisableMatFX(RpAtomic* atomic);
RpMaterial* MaterialDisableMatFX(RpMaterial* material);
RpAtomic* AtomicSetEnvMap(RpAtomic* atomic, RwTexture* texture);
void AtomicSetShininess(RpAtomic* atomic);
RpMaterial* MaterialSetShininess(RpMaterial* material);
RpMaterial* MaterialSetEnvMap(RpMaterial* material, RwTexture* texture);
RpMaterial* MaterialSetEnvMap2(RpMaterial* material, RwTexture* texture);
RpMaterial* MaterialSetBumpMap(RpMaterial* material, RwTexture* texture);
RpMaterial* MaterialSetBumpEnvMap(RpMaterial* material, RwTexture* env, float envCoef, RwTexture* bump, float bumpCoef);
RpAtomic* xFXBubbleRender(RpAtomic* atomic);
RpAtomic* xFXShinyRender(RpAtomic* atomic);
// The frame environment maps of surfaces are oriented by now.
RwFrame* xFXEnvMapFrame();
// The surface effect block of a world material's surface asset (host
// order): flags, bump texture id, environment texture id, coefficients.
struct xFXSurfaceMatFX {
    uint32_t flags;
    uint32_t bumpmapID;
    uint32_t envmapID;
    float shininess;
    float bumpiness;
};
// The block of a surface asset at +20 (big-endian), or false for none.
bool xFXReadSurfaceMatFX(const uint8_t* asset, xFXSurfaceMatFX* out);
// Applies one surface's block to one world material (the scene-entry step).
void xFXApplySurfaceMatFX(RpMaterial* material, uint8_t* asset);
