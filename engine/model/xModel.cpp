/*
 * Creates model instances, links them into chains and takes them through each frame. An instance
 * comes from a pool of fixed matrix capacity, or straight from the heap while
 * xModelInstStaticAlloc is set. A chain is one flat list through next, with parent telling who
 * hangs on whom; children are appended behind their parent, so walking it in order evaluates a
 * parent before the children that read its matrices. A frame runs xModelUpdate, xModelEval and
 * xModelRender, and the last either draws at once or hands the instances to the buckets.
 */
#include "engine/model/xModel.h"

#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModelBucket.h"
#include "engine/morph/xMorph.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw.h"

int32_t xModelInstStaticAlloc = 0;
xModelPipeLookup* xModelLookupList = nullptr;
uint32_t xModelLookupCount = 0;
uint32_t xModelPipeNumTables = 0;

namespace {

xModelPool* sxModelPoolList = nullptr;
RwCamera* sSubCamera = nullptr;

// The default pipe: layer 19 for flags that name no layer.
constexpr uint32_t kDefaultPipe = 0x980000;
// The lowest bit of the layer field, bits 19 to 23. Low 24 bits below this value mean layer 0, so
// adding kDefaultPipe sets the layer without disturbing other bits.
constexpr uint32_t kLayerFloor = 0x80000;

RwMatrix* rw(xMat4x3* m)
{
    return reinterpret_cast<RwMatrix*>(m);
}

void identity(xMat4x3* m, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        xMat4x3Identity(&m[i]);
}

uint32_t matricesFor(RpAtomic* data, uint32_t flags)
{
    return iModelNumBones(data) + 1 + ((flags & kModelLocalOffset) ? 1 : 0);
}

float firstMaterialAlpha(RpAtomic* data)
{
    const RpGeometry* g = data ? RpAtomicGetGeometry(data) : nullptr;
    const RpMaterial* m = g ? RpGeometryGetMaterial(g, 0) : nullptr;
    return m ? float(m->color.alpha) / 255.0f : 1.0f;
}

// Chooses the pool with room that has the fewest matrices: the last such in
// the list, which runs from most to fewest.
xModelPool* choosePool(uint32_t needed)
{
    // With free instances in pools of 40, 20 and 8 matrices, a need of 15 ends on the 20 pool.
    xModelPool* best = nullptr;
    for (xModelPool* p = sxModelPoolList; p; p = p->next)
        if (p->list && p->numMatrices >= needed)
            best = p;
    return best;
}

// Draws the first morph single of the player that plays a state, at its
// raw time; false when there is none (the model is then drawn as it is).
bool renderMorph(xModelInstance* model)
{
    xAnimPlay* play = model->anim;
    for (uint32_t i = 0; play && i < play->numSingle; ++i)
    {
        const xAnimSingle& single = play->single[i];
        xAnimFile* file = single.state ? single.state->data : nullptr;
        if (!(single.singleFlags & kAnimSingleMorph) || !file || !(file->flags & kAnimFileMorph) || !file->rawData ||
            !file->rawData[0])
            continue;
        xMorphRender(static_cast<xMorphSeqFile*>(file->rawData[0]), rw(model->mat), xAnimFileRawTime(file, single.time));
        return true;
    }
    return false;
}

void unlink(xModelInstance* model)
{
    // There is no back link, so the predecessor is searched from the parent, behind which
    // xModelInstanceAttach put the model. A root only gets its links cleared.
    for (xModelInstance* m = model->parent; m; m = m->next)
        if (m->next == model)
        {
            m->next = model->next;
            break;
        }
    model->next = nullptr;
    model->parent = nullptr;
}

} // namespace

void xModelInit()
{
    iModelInit();
    sxModelPoolList = nullptr;
    if (!sSubCamera)
        sSubCamera = CameraCreate(0, 0, 1);
    xModelPipeNumTables = 0;
}

void xModelPoolInit(uint32_t count, uint32_t numMatrices)
{
    if (numMatrices == 0)
        numMatrices = 1;
    if (count == 0)
        return;
    // One block holds everything: all matrices, then the pool header, then the instances, whose
    // mat pointers reach back to the front.
    const size_t matBytes = size_t(count) * numMatrices * sizeof(xMat4x3);
    const size_t bytes = matBytes + sizeof(xModelPool) + size_t(count) * sizeof(xModelInstance);
    if (bytes > 0x7FFFFFFF)
        return;
    auto* block = static_cast<uint8_t*>(xMemAlloc(gActiveHeap, u32(bytes), 16));
    if (!block)
        return;
    auto* mats = reinterpret_cast<xMat4x3*>(block);
    auto* pool = reinterpret_cast<xModelPool*>(block + matBytes);
    auto* inst = reinterpret_cast<xModelInstance*>(pool + 1);
    pool->numMatrices = numMatrices;
    pool->list = nullptr;
    for (uint32_t k = count; k-- > 0;)
    {
        std::memset(static_cast<void*>(&inst[k]), 0, sizeof(xModelInstance));
        inst[k].pool = pool;
        inst[k].mat = mats + size_t(k) * numMatrices;
        inst[k].next = pool->list;
        pool->list = &inst[k];
    }
    // Before the first pool whose count is not larger than its own.
    xModelPool** at = &sxModelPoolList;
    // choosePool relies on this falling order. A new pool of 20 lands before an older one of 20,
    // so the older one, being later in the list, is used up first.
    while (*at && (*at)->numMatrices > numMatrices)
        at = &(*at)->next;
    pool->next = *at;
    *at = pool;
}

xModelPool* xModelPoolListGet()
{
    return sxModelPoolList;
}

void xModelPoolListSet(xModelPool* list)
{
    sxModelPoolList = list;
}

uint32_t xModelGetPipeFlags(RpAtomic* model)
{
    for (uint32_t i = 0; i < xModelLookupCount; ++i)
        if (xModelLookupList[i].model == model)
            return xModelLookupList[i].pipeFlags;
    return 0;
}

xModelInstance* xModelInstanceAlloc(RpAtomic* data, void* object, uint16_t flags, uint8_t boneIndex,
                                    uint8_t* boneRemap)
{
    const uint32_t bones = iModelNumBones(data);
    uint32_t needed = matricesFor(data, flags);
    xModelInstance* inst = nullptr;
    xMat4x3* mats = nullptr;
    xModelPool* pool = nullptr;
    if (xModelInstStaticAlloc)
    {
        if (flags & kModelShareParent)
        {
            inst = static_cast<xModelInstance*>(xMemAlloc(gActiveHeap, sizeof(xModelInstance), 16));
            // It owns no matrices: mat stays null until xModelInstanceAttach points it at the
            // parent's.
            needed = 0;
        }
        else
        {
            auto* block = static_cast<uint8_t*>(
                xMemAlloc(gActiveHeap, u32(needed * sizeof(xMat4x3) + sizeof(xModelInstance)), 16));
            if (block)
            {
                mats = reinterpret_cast<xMat4x3*>(block);
                inst = reinterpret_cast<xModelInstance*>(block + needed * sizeof(xMat4x3));
            }
        }
        if (!inst)
            return nullptr;
    }
    else
    {
        // A pooled instance always owns matrices: it copies its parent's.
        if (flags & kModelShareParent)
            flags = uint16_t((flags & ~kModelShareParent) | kModelCopyParent);
        pool = choosePool(needed);
        if (!pool)
            return nullptr;
        inst = pool->list;
        pool->list = inst->next;
        mats = inst->mat;
    }
    // This also clears next, pool and mat, which is why the free list was advanced and the
    // matrices noted beforehand.
    std::memset(static_cast<void*>(inst), 0, sizeof(*inst));
    inst->pool = pool;
    inst->mat = mats;
    inst->data = data;
    inst->object = static_cast<xBase*>(object);
    inst->flags = uint16_t(flags | kModelRender | kModelEvaluate);
    inst->boneCount = uint8_t(bones);
    inst->boneIndex = boneIndex;
    inst->boneRemap = boneRemap;
    inst->modelID = 0;
    inst->shadowCache = 0xDEADBEEF;
    inst->scale = {0, 0, 0};
    inst->redMultiplier = inst->greenMultiplier = inst->blueMultiplier = 1.0f;
    inst->alpha = firstMaterialAlpha(data);
    inst->surf = nullptr;
    // Both distances square to infinity in float, so the tests in xModelBucket_Add neither fade
    // nor drop the model until real distances are set.
    inst->fadeStart = 9e37f;
    inst->fadeEnd = 1e38f;
    if (mats)
        identity(mats, needed);
    // The buckets are looked up once, at creation, so xModelBucket_InsertBucket has to run before
    // the instance is made; otherwise bucket stays null.
    inst->bucket = xModelBucket_GetBuckets(data);
    inst->lightKit = nullptr;
    inst->pipeFlags = inst->bucket && *inst->bucket ? (*inst->bucket)->PipeFlags : xModelGetPipeFlags(data);
    // Flags of 0x500 name no layer and become 0x980500, layer 19; flags of 0x100500 already name
    // layer 2 and stay.
    if ((inst->pipeFlags & 0xFFFFFF) < kLayerFloor)
        inst->pipeFlags += kDefaultPipe;
    inst->animCollVerts = nullptr;
    return inst;
}

void xModelInstanceFree(xModelInstance* model)
{
    if (!model)
        return;
    // Children first: a freed child leaves the chain, so look again each time.
    for (bool found = true; found;)
    {
        found = false;
        // Children stand further along the chain, since attaching appends. The recursive call
        // frees a child's own children first and unlinks m, so the loop can't step on from it.
        for (xModelInstance* m = model->next; m; m = m->next)
            if (m->parent == model)
            {
                xModelInstanceFree(m);
                found = true;
                break;
            }
    }
    // Must come before the push below, because next serves both the chain and the pool's free
    // list.
    unlink(model);
    if (model->anim)
        xAnimPoolFree(model->anim);
    model->anim = nullptr;
    // The instance becomes the next one this pool gives out. One allocated outside the pools has a
    // null pool and is only unlinked.
    if (xModelPool* pool = model->pool)
    {
        model->next = pool->list;
        pool->list = model;
    }
}

void xModelInstanceAttach(xModelInstance* model, xModelInstance* parent)
{
    if (!model || !parent || model == parent)
        return;
    xModelInstance* last = parent;
    while (last->next)
        last = last->next;
    last->next = model;
    // Whatever followed the model is cut off here, so attach it before giving it children of its
    // own.
    model->next = nullptr;
    model->parent = parent;
    if (model->flags & kModelShareParent)
        model->mat = parent->mat;
}

// Gives an instance that borrowed its parent's matrices a set of its own. The flags replace the
// old ones entirely, so the caller has to pass kModelRender and kModelEvaluate again if the model
// is still to be drawn and evaluated. If memory runs out the model goes on sharing.
void xModelInstanceUpgradeBrotherShared(xModelInstance* model, uint32_t flags)
{
    if (!model || !(model->flags & kModelShareParent) || (flags & kModelShareParent))
        return;
    const uint32_t n = model->boneCount + 1u + ((flags & kModelLocalOffset) ? 1u : 0u);
    auto* mats = static_cast<xMat4x3*>(xMemAlloc(gActiveHeap, u32(n * sizeof(xMat4x3)), 16));
    if (!mats)
        return;
    identity(mats, n);
    model->mat = mats;
    model->flags = uint16_t(flags);
}

void xModelUpdate(xModelInstance* model, float dt)
{
    for (xModelInstance* m = model; m; m = m->next)
    {
        if (!m->anim || !(m->flags & kModelAnimate))
            continue;
        if (m->flags & kModelAutoTransitions)
            xAnimPlayChooseTransition(m->anim);
        xAnimPlayUpdate(m->anim, dt);
    }
}

void xModelEval(xModelInstance* model)
{
    for (xModelInstance* m = model; m; m = m->next)
        xModelEvalSingle(m);
}

void xModelEvalSingle(xModelInstance* model)
{
    if (!model || !(model->flags & kModelEvaluate))
        return;
    // The matrices are about to change, so positions kept for animated collision count as stale
    // until the next xModelAnimCollRefresh.
    model->flags &= uint16_t(~kModelAnimCollisionFresh);
    if (model->anim)
        xAnimPlayEval(model->anim);
    const xModelInstance* parent = model->parent;
    if (!parent || !parent->mat || !model->mat || model->mat == parent->mat)
        return;
    const uint32_t bones = model->boneCount;
    if (model->flags & kModelCopyParent)
    {
        // Only what the parent has: a parent with fewer bones leaves the rest.
        const uint32_t n = (bones < parent->boneCount ? bones : parent->boneCount) + 1;
        std::memcpy(static_cast<void*>(model->mat), parent->mat, n * sizeof(xMat4x3));
    }
    else if (model->flags & kModelRemapParent)
    {
        model->mat[0] = parent->mat[0];
        // boneRemap holds parent bones counted from 0, hence the + 1 past the frame: boneRemap[2]
        // = 5 copies parent matrix 6 into matrix 3. An entry beyond the parent's bones leaves that
        // matrix alone.
        for (uint32_t i = 0; model->boneRemap && i < bones; ++i)
            if (model->boneRemap[i] < parent->boneCount)
                model->mat[i + 1] = parent->mat[model->boneRemap[i] + 1];
    }
    else if (model->flags & kModelFollowBone)
    {
        // boneIndex counts from 1 here, unlike boneRemap; 0 or an index too high follows the
        // parent's frame. Bone matrices are relative to the frame, so multiplying by it gives
        // world space.
        if (parent->boneCount && model->boneIndex && model->boneIndex <= parent->boneCount)
            xMat4x3Mul(&model->mat[0], &parent->mat[model->boneIndex], &parent->mat[0]);
        else
            model->mat[0] = parent->mat[0];
        if (model->flags & kModelLocalOffset)
        {
            xMat4x3 placed;
            // The offset lies behind the last bone, at index 4 for 3 bones, in the slot
            // matricesFor reserved.
            xMat4x3Mul(&placed, &model->mat[bones + 1], &model->mat[0]);
            model->mat[0] = placed;
        }
    }
}

void xModelRenderSingle(xModelInstance* model)
{
    if (!model || !model->mat || !(model->flags & kModelRender) || (model->flags & kModelHidden))
        return;
    // Scaling works on the frame in place, since the renderer reads it through model->mat. The
    // copy brings the axes back exactly afterwards, even for a scale of 0 in y or z.
    xMat4x3& frame = model->mat[0];
    const xMat4x3 unscaled = frame;
    if (model->scale.x != 0.0f)
    {
        frame.right *= model->scale.x;
        frame.up *= model->scale.y;
        frame.at *= model->scale.z;
    }
    if (!iModelCull(model->data, rw(&frame)))
    {
        if (model->redMultiplier != 1.0f || model->greenMultiplier != 1.0f || model->blueMultiplier != 1.0f)
            xModelMaterialMul(model, model->redMultiplier, model->greenMultiplier, model->blueMultiplier);
        // The cast truncates: an alpha of 0.5 gives 127.
        xModelSetMaterialAlpha(model, uint8_t(255.0f * model->alpha));
        if (!(model->flags & kModelMorph) || !renderMorph(model))
            iModelRender(model->data, rw(model->mat));
        // The colour and alpha were set on the atomic, which other instances can share, so they
        // are undone after each draw.
        xModelResetMaterial(model);
    }
    frame.right = unscaled.right;
    frame.up = unscaled.up;
    frame.at = unscaled.at;
}

void xModelRender(xModelInstance* model)
{
    for (xModelInstance* m = model; m; m = m->next)
    {
        if (xModelBucketEnabled)
            xModelBucket_Add(m);
        else
            xModelRenderSingle(m);
    }
}

void xModelRender2D(const xModelInstance& model, const basic_rect<float>& r, const xVec3& from, const xVec3& to)
{
    RwCamera* cam = RwCameraGetCurrentCamera();
    if (!cam || !model.mat || !model.data || r.w == 0.0f || r.h == 0.0f)
        return;
    if (r.x + r.w <= 0.0f || r.x >= 1.0f || r.y + r.h <= 0.0f || r.y >= 1.0f)
        return;
    const float vx = cam->viewWindow.x, vy = cam->viewWindow.y;
    xMat4x3 look;
    const float d = xMat3x3LookAt(&look, &to, &from);
    xMat3x3Transpose(&look, &look);
    look.pos = {0, 0, d};
    // One scale for both axes keeps the model's proportions, so the width sets the size and the
    // height only helps to place it: vx 0.5 and a width of 0.5 give 0.5.
    const float s = 2.0f * vx * r.w;
    xMat4x3 rect;
    xMat4x3Identity(&rect);
    rect.right = {s, 0, 0};
    rect.up = {0, s, 0};
    // The shift sits in the at row, so it grows with depth and cancels against the perspective
    // divide, leaving a fixed place on screen. A rectangle with x 0.25 and w 0.5 is centred and
    // shifts by 0; x 0.5 with w 0.5 shifts by -0.5 * vx.
    rect.at = {-(2.0f * r.x + r.w - 1.0f) * vx, -(2.0f * r.y + r.h - 1.0f) * vy, 1.0f};
    xMat4x3 camera;
    std::memcpy(static_cast<void*>(&camera), RwFrameGetLTM(RwCameraGetFrame(cam)), sizeof(camera));
    xMat4x3& frame = model.mat[0];
    // The model is const but its matrices are reached by pointer, so the frame is borrowed for
    // this draw and put back below.
    const xMat4x3 saved = frame;
    xMat4x3 t;
    xMat4x3Mul(&t, &saved, &look);
    xMat4x3Mul(&t, &t, &rect);
    xMat4x3Mul(&frame, &t, &camera);
    iModelRender(model.data, rw(model.mat));
    frame = saved;
}

void xModelSetFrame(xModelInstance* model, const xMat4x3* frame)
{
    if (model && model->mat && frame)
        model->mat[0] = *frame;
}

xSphere xModelGetLocalSBound(const xModelInstance* model)
{
    if (!model || !model->data)
        return xSphere{{0.0f, 0.0f, 0.0f}, 0.0f};
    const RwSphere* s = RpAtomicGetBoundingSphere(model->data);
    return xSphere{{s->center.x, s->center.y, s->center.z}, s->radius};
}

void xModelSetMaterialAlpha(xModelInstance* model, uint8_t alpha)
{
    if (model)
        iModelSetMaterialAlpha(model->data, alpha);
}

void xModelMaterialMul(xModelInstance* model, float r, float g, float b)
{
    if (model)
        iModelMaterialMul(model->data, r, g, b);
}

void xModelResetMaterial(xModelInstance* model)
{
    if (model)
        iModelResetMaterial(model->data);
}

void xModel_SceneEnter(RpWorld* world)
{
    if (world && sSubCamera)
        RpWorldAddCamera(world, sSubCamera);
}

void xModel_SceneExit(RpWorld* world)
{
    if (world && sSubCamera)
        RpWorldRemoveCamera(world, sSubCamera);
}

void xModelGetBoneMat(xMat4x3& out, const xModelInstance& model, unsigned long index)
{
    // An index past the bones means the frame.
    if (index == 0 || index > model.boneCount)
        out = model.mat[0];
    else
        xMat4x3Mul(&out, &model.mat[index], &model.mat[0]);
}

xVec3 xModelGetBoneLocation(const xModelInstance& model, unsigned long index)
{
    xMat4x3 m;
    xModelGetBoneMat(m, model, index);
    return m.pos;
}

RwCamera* CameraCreate(int width, int height, int zBuffer)
{
    RwCamera* cam = RwCameraCreate();
    RwFrame* frame = cam ? RwFrameCreate() : nullptr;
    RwRaster* raster = frame ? RwRasterCreate(width, height, 0, rwRASTERTYPECAMERA) : nullptr;
    RwRaster* depth = raster && zBuffer ? RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER) : nullptr;
    // Each object is made only if the one before it exists, so testing the raster and, if asked
    // for, the depth raster covers every failure.
    if (!raster || (zBuffer && !depth))
    {
        RwRasterDestroy(raster);
        RwFrameDestroy(frame);
        RwCameraDestroy(cam);
        return nullptr;
    }
    RwCameraSetFrame(cam, frame);
    RwCameraSetRaster(cam, raster);
    RwCameraSetZRaster(cam, depth);
    return cam;
}

void CameraDestroy(RwCamera* camera)
{
    if (!camera)
        return;
    // Read before detaching, which would lose the pointer; the camera then lets go of the frame
    // before it is destroyed.
    RwFrame* frame = RwCameraGetFrame(camera);
    RwCameraSetFrame(camera, nullptr);
    RwFrameDestroy(frame);
    RwRasterDestroy(RwCameraGetRaster(camera));
    RwRasterDestroy(RwCameraGetZRaster(camera));
    RwCameraDestroy(camera);
}
