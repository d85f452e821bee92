#pragma once
// NPC shadow caches and projected textures, as far as other modules ask
// for them.
#include <cstdint>

struct RwRaster;
struct xVec3;
struct xEnt;
struct xShadowCache;

// A texture projected onto what lies below pos, on a frame turned to the
// camera, at the strength (0 to 1). Least entry point: draws nothing until
// the projected textures are built.
void NPCC_RenderProjTextureFaceCamera(RwRaster* raster, float strength, xVec3* pos, float radius, float depth,
                                      xShadowCache* cache, int32_t refill, xEnt* self);
