#pragma once
// The platform model layer: model assets into middleware atomics, bone
// matrices from a pose, culling, drawing at a frame, skinned vertices and
// model tags evaluated on the processor, and temporary material colour,
// alpha and texture changes with the originals kept for reset.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "sdk/rw/rw.h"

// A point fixed to a model (32 bytes): model-space position, four bone
// indices (one byte each, the first in the lowest byte) and their weights
// (all 0 for a point that does not follow bones).
struct xModelTag
{
    xVec3 v;
    uint32_t matidx;
    float wt[4];
};
static_assert(sizeof(xModelTag) == 32, "authored tags are 32-byte records");

struct xModelTagWithNormal
{
    xModelTag tag;
    xVec3 normal;
};

// Capacities of the reader's atomic list and of the material save area.
inline constexpr int kModelAtomicListSize = 256;
inline constexpr int kModelMaterialSaveSize = 16;
// Parent matrices the bone walk can hold, and the pose size it evaluates.
inline constexpr int kModelBoneStackSize = 32;
inline constexpr int kModelPoseBones = 65;

// Set while a light kit is enabled: geometry prelighting is off for each draw.
extern int iModelHack_DisablePrelight;

// The atomics of the clump last read, each entered twice.
extern RpAtomic* gLastAtomicList[kModelAtomicListSize];
extern int gLastAtomicCount;

void iModelInit();
// The first atomic of the clump in the data (a middleware stream), or null.
RpAtomic* iModelFileNew(void* data, unsigned int size);
RpAtomic* iModelStreamRead(RwStream* stream);
void iModelUnload(RpAtomic* model);
RpAtomic* iModelFile_RWMultiAtomic(RpAtomic* model);
unsigned int iModelNumBones(RpAtomic* model);
RpAtomic* iModelCacheAtomic(RpAtomic* model);

// Pose (one rotation and translation per node) to bone matrices.
void iModelAnimMatrices(RpAtomic* model, xQuat* rot, xVec3* tran, RwMatrixTag* out);
void iModelQuatToMat(xQuat* quat, xVec3* tran, RwMatrixTag* out);

// Draws with mat[0] as the frame and mat[1] onward as the bone matrices.
void iModelRender(RpAtomic* model, RwMatrixTag* mat);
// Non-zero when the model's sphere at `mat` is outside the current camera's
// frustum (or there is no current camera); leaves the world sphere in the atomic.
uint32_t iModelCull(RpAtomic* model, RwMatrixTag* mat);
uint32_t iModelCullPlusShadow(RpAtomic* model, RwMatrixTag* mat, xVec3* shadowPoint, int* shadowOutside);
uint32_t iModelSphereCull(xSphere* sphere);

uint32_t iModelVertCount(RpAtomic* model);
// Positions of vertices start.. (the geometry's own when `in` is null),
// skinned and placed by `mat`; returns how many were written.
unsigned int iModelVertEval(RpAtomic* model, unsigned int start, unsigned int count, RwMatrixTag* mat, xVec3* in,
                            xVec3* out);
void iModelNormalEval(xVec3* out, const RpAtomic& model, const RwMatrixTag* mat, unsigned long start, int count,
                      const xVec3* in);

// Binds a tag to the vertex (or authored tag) nearest to a model-space point;
// returns the index used. `index` in range takes that vertex instead.
unsigned int iModelTagInternal(xModelTag* tag, RpAtomic* model, float x, float y, float z, int index);
unsigned int iModelTagSetup(xModelTag* tag, RpAtomic* model, float x, float y, float z);
unsigned int iModelTagSetup(xModelTagWithNormal* tag, RpAtomic* model, float x, float y, float z);
void iModelTagEval(RpAtomic* model, const xModelTag* tag, RwMatrixTag* mat, xVec3* out);
void iModelTagEval(RpAtomic* model, const xModelTagWithNormal* tag, RwMatrixTag* mat, xVec3* out, xVec3* normalOut);

void iModelSetMaterialAlpha(RpAtomic* model, uint8_t alpha);
void iModelMaterialMul(RpAtomic* model, float r, float g, float b);
void iModelSetMaterialTexture(RpAtomic* model, void* texture);
void iModelResetMaterial(RpAtomic* model);
