#pragma once

#include <cstdint>

#include "engine/math/basic_rect.h"
#include "engine/math/xMath3.h"

struct RpAtomic;
struct xAnimPlay;
struct xBase;
struct xLightKit;
struct xModelBucket;
struct xModelPool;
struct xSurface;

// Instance flags the collision code reads.
inline constexpr uint16_t kModelAnimCollision = 0x800;

// A drawable model: an atomic with its frame and bone matrices.
struct xModelInstance
{
    xModelInstance* next;
    xModelInstance* parent;
    xModelPool* pool;
    xAnimPlay* anim;
    RpAtomic* data;
    uint32_t pipeFlags;
    float redMultiplier;
    float greenMultiplier;
    float blueMultiplier;
    float alpha;
    float fadeStart;
    float fadeEnd;
    xSurface* surf;
    xModelBucket** bucket;
    xModelInstance* bucketNext;
    xLightKit* lightKit;
    xBase* object;
    uint16_t flags;
    uint8_t boneCount;
    uint8_t boneIndex;
    uint8_t* boneRemap;
    xMat4x3* mat; // mat[0] is the world frame
    xVec3 scale;
    uint32_t modelID;
    uint32_t shadowCache;
    uint32_t reserved;
    xVec3* animCollVerts; // model-space positions for animated collision, or null
};

// Swap the animated collision positions in for a query, and back.
void xModelAnimCollApply(const xModelInstance& model);
void xModelAnimCollRestore(const xModelInstance& model);

// Model instances from the pools; null when no pool has room.
xModelInstance* xModelInstanceAlloc(RpAtomic* data, void* object, uint16_t flags, uint8_t boneIndex,
                                    uint8_t* boneRemap);
void xModelInstanceFree(xModelInstance* model);
void xModelSetFrame(xModelInstance* model, const xMat4x3* frame);
void xModelSetMaterialAlpha(xModelInstance* model, uint8_t alpha);
// Draws the model into a screen rectangle (fractions of the screen), seen
// from `from` towards `to`.
void xModelRender2D(const xModelInstance& model, const basic_rect<float>& rect, const xVec3& from, const xVec3& to);
// The model's bounding sphere in its own space.
xSphere xModelGetLocalSBound(const xModelInstance* model);

struct RpWorld;
// Model start-up: no pools yet.
void xModelInit();
// Adds a pool of `count` model instances of `numMatrices` matrices each.
void xModelPoolInit(uint32_t count, uint32_t numMatrices);
// The models enter a scene whose world is given.
void xModel_SceneEnter(RpWorld* world);
