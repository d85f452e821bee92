#pragma once
// Model instances: drawable copies of a model (a middleware atomic) with their
// own frame and bone matrices, an optional animation player, colour, alpha
// and fade, chained to the child models attached to them; and the pools of
// fixed matrix capacity they come from.
#include <cstdint>

#include "engine/math/basic_rect.h"
#include "engine/math/xMath3.h"

struct RpAtomic;
struct RpWorld;
struct RwCamera;
struct xAnimPlay;
struct xBase;
struct xLightKit;
struct xModelBucket;
struct xModelPool;
struct xSurface;

// Instance flags.
inline constexpr uint16_t kModelRender = 0x0001;
inline constexpr uint16_t kModelEvaluate = 0x0002;
inline constexpr uint16_t kModelAnimate = 0x0004;
inline constexpr uint16_t kModelCopyParent = 0x0008;      // all of the parent's matrices
inline constexpr uint16_t kModelRemapParent = 0x0010;     // the frame and the bones boneRemap names
inline constexpr uint16_t kModelFollowBone = 0x0020;      // one bone of the parent (boneIndex)
inline constexpr uint16_t kModelLocalOffset = 0x0040;     // with 0x20: the offset matrix after the bones
inline constexpr uint16_t kModelMorph = 0x0080;
inline constexpr uint16_t kModelAutoTransitions = 0x0100;
inline constexpr uint16_t kModelHidden = 0x0400;
inline constexpr uint16_t kModelAnimCollision = 0x0800;
inline constexpr uint16_t kModelAnimCollisionFresh = 0x1000;
inline constexpr uint16_t kModelShareParent = 0x2000;     // no matrices of its own

// A drawable model: an atomic with its frame and bone matrices.
struct xModelInstance
{
    xModelInstance* next; // next of the chain, or the pool's free list while free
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
    xMat4x3* mat; // mat[0] the world frame, mat[1..boneCount] the bones
    xVec3 scale;  // applied to the frame's axes at render; x of 0: none
    uint32_t modelID;
    uint32_t shadowCache;
    uint32_t reserved;
    xVec3* animCollVerts; // model-space positions for animated collision, or null
};

struct xModelPool
{
    xModelPool* next;
    uint32_t numMatrices;
    xModelInstance* list;
};

struct xModelPipeLookup
{
    RpAtomic* model;
    uint32_t pipeFlags;
};

// Set by the scene while it builds instances that live outside the pools.
extern int32_t xModelInstStaticAlloc;
// Filled by the scene set-up from its pipe table.
extern xModelPipeLookup* xModelLookupList;
extern uint32_t xModelLookupCount;
extern uint32_t xModelPipeNumTables;

void xModelInit();
void xModelPoolInit(uint32_t count, uint32_t numMatrices);
// The pools instances are taken from, for a scene to put back the pools
// listed before its own when its memory goes.
xModelPool* xModelPoolListGet();
void xModelPoolListSet(xModelPool* list);
// Null when no pool has a free instance with room for the model's matrices.
xModelInstance* xModelInstanceAlloc(RpAtomic* data, void* object, uint16_t flags, uint8_t boneIndex,
                                    uint8_t* boneRemap);
void xModelInstanceFree(xModelInstance* model);
void xModelInstanceAttach(xModelInstance* model, xModelInstance* parent);
void xModelInstanceUpgradeBrotherShared(xModelInstance* model, uint32_t flags);
uint32_t xModelGetPipeFlags(RpAtomic* model);

void xModelUpdate(xModelInstance* model, float dt);
void xModelEval(xModelInstance* model);
void xModelEvalSingle(xModelInstance* model);
void xModelRender(xModelInstance* model);
void xModelRenderSingle(xModelInstance* model);
// Draws the model into a screen rectangle (fractions of the screen), seen
// from `from` towards `to`.
void xModelRender2D(const xModelInstance& model, const basic_rect<float>& r, const xVec3& from, const xVec3& to);

void xModelSetFrame(xModelInstance* model, const xMat4x3* frame);
// The model's bounding sphere in its own space.
xSphere xModelGetLocalSBound(const xModelInstance* model);

void xModelSetMaterialAlpha(xModelInstance* model, uint8_t alpha);
void xModelMaterialMul(xModelInstance* model, float r, float g, float b);
void xModelResetMaterial(xModelInstance* model);

void xModel_SceneEnter(RpWorld* world);
void xModel_SceneExit(RpWorld* world);

// Index 0 is the frame; index i the bone i - 1, in world space.
xVec3 xModelGetBoneLocation(const xModelInstance& model, unsigned long index);
void xModelGetBoneMat(xMat4x3& out, const xModelInstance& model, unsigned long index);

void xModelAnimCollStart(xModelInstance& model);
// Animated collision is on and not yet refreshed this frame.
inline bool xModelAnimCollDirty(const xModelInstance& model)
{
    return (model.flags & kModelAnimCollision) && !(model.flags & kModelAnimCollisionFresh);
}
void xModelAnimCollRefresh(const xModelInstance& model);
// Swap the animated collision positions in for a query, and back.
void xModelAnimCollApply(const xModelInstance& model);
void xModelAnimCollRestore(const xModelInstance& model);

// A camera with a frame, a camera raster and, when asked, a depth raster;
// null (with nothing left behind) on failure.
RwCamera* CameraCreate(int width, int height, int zBuffer);
void CameraDestroy(RwCamera* camera);
