// Animated collision: the skinned positions of a model in its own space, kept
// for the collision tests, which see them in place of the geometry's own.
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw.h"

namespace {
RpMorphTarget* targetOf(const xModelInstance& model)
{
    RpGeometry* g = model.data ? RpAtomicGetGeometry(model.data) : nullptr;
    return g && !g->morphTargets.empty() ? &g->morphTargets[0] : nullptr;
}
} // namespace

void xModelAnimCollStart(xModelInstance& model)
{
    model.flags = uint16_t((model.flags | kModelAnimCollision) & ~kModelAnimCollisionFresh);
    if (!model.animCollVerts)
    {
        const uint32_t n = iModelVertCount(model.data);
        model.animCollVerts = n ? static_cast<xVec3*>(xMemAlloc(gActiveHeap, n * sizeof(xVec3), 16)) : nullptr;
    }
}

void xModelAnimCollRefresh(const xModelInstance& model)
{
    if (!model.animCollVerts || !model.mat)
        return;
    // Model space: the frame is the identity while the vertices are placed.
    const xMat4x3 frame = model.mat[0];
    xMat4x3Identity(&model.mat[0]);
    iModelVertEval(model.data, 0, iModelVertCount(model.data), reinterpret_cast<RwMatrix*>(model.mat), nullptr,
                   model.animCollVerts);
    model.mat[0] = frame;
    const_cast<xModelInstance&>(model).flags |= kModelAnimCollisionFresh;
}

void xModelAnimCollApply(const xModelInstance& model)
{
    RpMorphTarget* mt = targetOf(model);
    if (mt && model.animCollVerts)
        mt->verts = reinterpret_cast<RwV3d*>(model.animCollVerts);
}

void xModelAnimCollRestore(const xModelInstance& model)
{
    RpMorphTarget* mt = targetOf(model);
    if (mt && model.animCollVerts && mt->verts == reinterpret_cast<RwV3d*>(model.animCollVerts))
        mt->verts = mt->vertexStore.empty() ? nullptr : mt->vertexStore.data();
}
