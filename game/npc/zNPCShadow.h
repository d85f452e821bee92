#pragma once
// The NPC shadow caches and projected textures, as far as hazards ask for
// them today.
#include <cstdint>

struct RwRaster;
struct xEnt;
struct xMat4x3;
struct xShadowCache;

// A free cache marked in use; null until the caches exist.
xShadowCache* NPCC_ShadowCacheReserve();
void NPCC_ShadowCacheRelease(xShadowCache* cache);
// Projects the raster down from the frame into the cache's triangles.
void NPCC_RenderProjTexture(RwRaster* raster, float strength, xMat4x3* frame, float radius, float depth,
                            xShadowCache* cache, int32_t refill, xEnt* self);
