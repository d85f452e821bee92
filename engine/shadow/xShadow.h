#pragma once
// Projected shadows: a caster's model drawn from straight above into a small
// texture, projected down onto the ground triangles under it and onto the
// models of nearby receivers. Ground triangles are gathered into six caches,
// refilled one a frame; only the six casters nearest the camera get them,
// the rest blob shadows.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "engine/shadow/xShadowSimple.h"

struct xEnt;
struct xModelInstance;
struct RpLight;
struct RpWorld;
struct RwCamera;
struct RwRaster;

inline constexpr int kShadowCacheTris = 256;
inline constexpr int kShadowCacheEnts = 16;
inline constexpr int kShadowCaches = 6;

struct xShadowCache {
    xVec3 pos;
    float radius;
    uint32_t entCount;
    uint32_t polyCount;
    float height[5];  // ground under the centre and half a radius along +x, -x, +z, -z
    uint16_t hasEnts;
    uint16_t hasPolys;
    xEnt* ent[kShadowCacheEnts];
    xVec3 poly[kShadowCacheTris][4];  // three corners and the face normal, world space
};

struct xShadowMgr {
    xEnt* ent;
    xShadowCache* cache;
    int32_t priority;
    int32_t cacheReady;
};

extern RpLight* ShadowLight;
extern RwCamera* ShadowCamera;
extern RwRaster* ShadowCameraRaster;
extern RwRaster* ShadowRenderRaster;
extern RwRaster* gc_saveraster;
extern float gShadowObjectRadius;
extern float rscale;
extern xVec3 gCamPos;
extern float ShadowStrength;
extern float SHADOW_BOTH;
extern uint32_t gShadowFlags;
extern xShadowCache sCacheList[kShadowCaches];
extern xShadowMgr* sMgrList;
extern int32_t sMgrTotal;
extern int32_t sMgrCount;

void xShadowInit();
// The camera and rasters; false (shadows stay off) when one cannot be made.
bool xShadowCameraCreate();
void xShadowSetWorld(RpWorld* world);
void xShadowSetLight(const xVec3* pos, const xVec3* dir, float dist);
// Draws a caster into the shadow raster: silhouette white on black unless noInvert.
void xShadowCameraUpdate(void* model, void (*renderFn)(void*), xVec3* center, float radius, int32_t noInvert);
void xShadowRender(xEnt* ent, float depth);
void xShadowRender(xVec3* pos, float radius, float depth);
void xShadowRenderWorld(xVec3* pos, float radius, float depth);
uint32_t xShadowReceiveShadowSetup(xEnt* ent);
// matrix and raster: null takes the shadow camera's frame and raster.
void xShadowReceiveShadow(xEnt* ent, float strength, int32_t mode, const xMat4x3* matrix, RwRaster* raster);
void xShadowVertical_FillCache(xShadowCache* cache, const xVec3* center, float radius, float depth, float minNormalY);
void xShadowVertical_DrawCache(xShadowCache* cache, float strength, float depthFade, int32_t mode,
                               const xMat4x3* matrix, RwRaster* raster);

void xShadowManager_Init(int32_t count);
void xShadowManager_Reset();
void xShadowManager_Add(xEnt* ent);
void xShadowManager_Remove(xEnt* ent);
void xShadowManager_Render();
// Puts a caster on the shadow list (once).
void xShadow_ListAdd(xEnt* ent);
void xShadow_PickEntForNPC(xShadowMgr* entry);
int CmpShadowMgr(const void* a, const void* b);

// A white screen-space quad from (x1, y1) to (x2, y2) at screen depth z with
// texture coordinates (t, t) to (t + 1, t + 1).
void Im2DRenderQuad(float x1, float y1, float x2, float y2, float z, float recipZ, float t);
