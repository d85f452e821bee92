#pragma once
// NPC shadow caches and projected textures: in their least form no cache is
// handed out and nothing is drawn until they are built.
#include <cstdint>

struct xEnt;
struct xMat4x3;

struct zShadowCache;

zShadowCache* NPCC_ShadowCacheReserve();
void NPCC_ShadowCacheRelease(zShadowCache* cache);
void NPCC_RenderProjTexture(void* raster, float strength, xMat4x3* frame, float near, float far,
                            zShadowCache* cache, int32_t rebuild, xEnt* onto);
