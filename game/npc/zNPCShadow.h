#pragma once
// The NPC effects' shadow caches (the world and entity triangles under a
// caster, costly to gather, so kept in a small pool that effects reserve
// while they live) and the textures they project straight down.
#include <cstdint>

#include "engine/shadow/xShadow.h"

struct RwRaster;
struct xEnt;

inline constexpr int32_t kNPCShadowCaches = 16;

extern xShadowCache g_shadCaches[kNPCShadowCaches];
extern uint8_t g_shadCachesInUseFlags[kNPCShadowCaches];

// Every cache free (the holders are not told).
void NPCC_ShadowCacheReset();
// The first free cache, cleared and marked; null when all are reserved.
xShadowCache* NPCC_ShadowCacheReserve();
// Frees the slot of that cache; a pointer that is none of them changes nothing.
void NPCC_ShadowCacheRelease(xShadowCache* cache);

// Projects the raster down from the frame onto the ground of the cache
// (refilled first when asked) and the entities under it but self and NPCs.
void NPCC_RenderProjTexture(RwRaster* raster, float strength, xMat4x3* frame, float radius, float depth,
                            xShadowCache* cache, int32_t refill, xEnt* self);
// The same from a frame at the position turned to the camera.
void NPCC_RenderProjTextureFaceCamera(RwRaster* raster, float strength, xVec3* pos, float radius, float depth,
                                      xShadowCache* cache, int32_t refill, xEnt* self);
