#pragma once
// Blob shadows: a textured square laid on the ground below an entity. Each
// entity keeps the ground triangle it found last; every frame the square is
// fitted to it, and the two entities that need it most search the ground
// afresh when the shadows are drawn.
#include <cstdint>

#include "engine/math/xMath3.h"

struct xEnt;
struct RwRaster;

struct xShadowSimpleCache {
    uint16_t flags;  // 0x1 turns with the entity; 0x4 first search pending; 0x8 NPCs can receive it
    uint8_t alpha;
    uint32_t priority;
    xVec3 lastPos;
    xEnt* groundEnt;  // the entity the ground triangle belongs to, null for the world
    xVec3 corners[3];  // world space, or the ground entity's model space
    xVec3 groundNormal;
    float worldHeight;
    float height;  // 1e38: no ground
    RwRaster* raster;
    float slopeX, slopeZ;
    xVec3 quad[4];
};

struct xShadowSimpleQueue {
    xShadowSimpleCache* cache;
    uint32_t priority;
    xEnt* ent;
    float size;
    float widthFactor;
};

inline constexpr float kShadowNoGround = 1e38f;
inline constexpr int kShadowSimpleMax = 64;  // shadows drawn a frame
inline constexpr int kShadowSimpleQueue = 2;  // fresh searches a frame

extern xShadowSimpleQueue sCollQueue[kShadowSimpleQueue];

void xShadowSimple_Init();
void xShadowSimple_CacheInit(xShadowSimpleCache* cache, xEnt* ent, uint8_t alpha);
void xShadowSimple_Add(xShadowSimpleCache* cache, xEnt* ent, float size, float widthFactor);
void xShadowSimple_Render();
void xShadowSimple_SceneCollide(xShadowSimpleCache* cache, xVec3* pos, float depth);
void xShadowSimple_CalcCorners(xShadowSimpleCache* cache, xEnt* ent, float size, float widthFactor);
void xShadowSimple_AddVerts(xShadowSimpleCache* cache);

// Vertices waiting to be drawn this frame (six a shadow).
int32_t xShadowSimple_BatchedVertices();
