/*
 * Keeps the texture coordinate animation state for two passes, each a 2x2 rotation, a translation
 * and a scale in plain globals that the setters overwrite. The state persists until the next
 * setter call, so a caller must set all it needs before drawing. The scene hooks and effect
 * families have empty bodies, and the start calls for streaks and shines return their "none
 * started" values.
 */
#include "engine/fx/xFX.h"

#include <cmath>

#include "engine/math/xMath3.h"

// Both passes start as the identity: no rotation, no offset, scale 1.
float xFXanimUVRotMat0[2] = {1.0f, 0.0f};
float xFXanimUVRotMat1[2] = {0.0f, 1.0f};
float xFXanimUVTrans[2] = {0.0f, 0.0f};
float xFXanimUVScale[2] = {1.0f, 1.0f};
float xFXanimUV2PRotMat0[2] = {1.0f, 0.0f};
float xFXanimUV2PRotMat1[2] = {0.0f, 1.0f};
float xFXanimUV2PTrans[2] = {0.0f, 0.0f};
float xFXanimUV2PScale[2] = {1.0f, 1.0f};
RwTexture* xFXanimUV2PTexture;

namespace {

// Takes radians and replaces both rows, so angles do not accumulate. A quarter turn gives rows of
// about (0, -1) and (1, 0).
void SetRotation(float angle, float* row0, float* row1) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    row0[0] = c;
    row0[1] = -s;
    row1[0] = s;
    row1[1] = c;
}

// A null vector leaves the previous value in place rather than resetting it; z is ignored.
void CopyXY(const xVec3* v, float* out) {
    if (!v) return;
    out[0] = v->x;
    out[1] = v->y;
}

}  // namespace

void xFXInit() {}

void xFXSceneInit() {}
void xFXScenePrepare() {}
void xFXSceneReset() {}
void xFXSceneSetup() {}
void xFXSceneFinish() {}

void xFXAuraRender() {}
void xFXAuraAdd(xBase*, const xVec3*, const uint8_t*, float) {}
void xFXFireworksLaunch(float, const xVec3*, float) {}
void xFXAtomicEnvMapSetup(RpAtomic*, uint32_t, float) {}
uint32_t gFXSurfaceFlags = 0;
void AtomicDisableMatFX(RpAtomic*) {}
void xFXFireworksInit(const char*, const char*, const char*, const char*, const char*) {}
void xFXFireworksUpdate(float) {}
void xFXRibbonRender() {}
void xFXRibbonSceneEnter() {}
void xFXRingRender() {}
void xFXShineInit() {}
void xFXShineRender() {}
void xFXShineUpdate(float) {}
void xFXStreakInit() {}
void xFXStreakRender() {}
void xFXStreakUpdate(float) {}

void xFXanimUVSetAngle(float angle) { SetRotation(angle, xFXanimUVRotMat0, xFXanimUVRotMat1); }
void xFXanimUVSetTranslation(const xVec3* v) { CopyXY(v, xFXanimUVTrans); }
void xFXanimUVSetScale(const xVec3* v) { CopyXY(v, xFXanimUVScale); }
void xFXanimUV2PSetAngle(float angle) { SetRotation(angle, xFXanimUV2PRotMat0, xFXanimUV2PRotMat1); }
void xFXanimUV2PSetTranslation(const xVec3* v) { CopyXY(v, xFXanimUV2PTrans); }
void xFXanimUV2PSetScale(const xVec3* v) { CopyXY(v, xFXanimUV2PScale); }
// Stores the pointer alone and takes no reference, so the texture must stay alive while it is set;
// null clears it.
void xFXanimUV2PSetTexture(RwTexture* texture) { xFXanimUV2PTexture = texture; }

// No animation pipeline can be made yet: atomics keep their own.
int xFXanimUVCreate() { return 0; }
void xFXanimUVAtomicSetup(RpAtomic*) {}

void xFXStartup() {}
void xFXPreAllocMatFX(void*) {}
void xFX_SceneEnter(RpWorld*) {}

// The streak records are not built yet: none is ever free.
uint32_t xFXStreakStart(float, float, float, uint32_t, const iColor_tag*, const iColor_tag*, int32_t) { return 10; }
// Accepts any handle, including the 10 from a failed start, so callers need not test for it first.
void xFXStreakUpdate(uint32_t, const xVec3*, const xVec3*) {}
void xFXStreakStop(uint32_t) {}
// Shines never start.
uint32_t xFXShineStart(const xVec3*, float, float, float, float, uint32_t, const iColor_tag*, const iColor_tag*, float,
                       int32_t) { return 2; }
