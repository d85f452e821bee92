/*
 * Reads a clump from a stream, prepares its atomics for drawing and gives them one common bounding
 * sphere; it also draws and culls single atomics at matrices the caller supplies. Reading fills
 * gLastAtomicList, from which the shared sphere and the returned atomic are taken. Drawing and
 * culling take mat[0] as the model's place, and drawing also lends mat[1] onward to the bone
 * hierarchy for that one call.
 */
#include "platform/model/iModel.h"

#include <algorithm>
#include <cmath>

#include "sdk/os/os.h"
#include "sdk/rw/world/rpworld.h"

int iModelHack_DisablePrelight = 0;
// With two entries an atomic, 256 entries cover 128 atomics; later ones are still prepared but do
// not count towards the shared sphere.
RpAtomic* gLastAtomicList[kModelAtomicListSize];
int gLastAtomicCount = 0;

namespace {

bool sLightsMade = false;
RpLight* sBlackDirectional[4];
RpLight* sBlackAmbient;

// The hierarchy on the frame or any frame below it, depth first.
RpHAnimHierarchy* findHierarchy(RwFrame* frame)
{
    if (!frame)
        return nullptr;
    if (RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(frame))
        return h;
    for (RwFrame* c = frame->child; c; c = c->next)
        if (RpHAnimHierarchy* h = findHierarchy(c))
            return h;
    return nullptr;
}

// A clump of more atomics than the list holds keeps the ones that fit.
void listAtomic(RpAtomic* atomic)
{
    if (gLastAtomicCount >= kModelAtomicListSize)
    {
        OSReport("iModel: atomic list full, atomic left out\n");
        return;
    }
    gLastAtomicList[gLastAtomicCount++] = atomic;
}

bool anyMaterialEffects(const RpGeometry* g)
{
    for (const RpMaterial* m : g->materials)
        if (m && m->matFXEnabled)
            return true;
    return false;
}

void prepareAtomic(RpAtomic* atomic)
{
    RpGeometry* g = RpAtomicGetGeometry(atomic);
    RpSkin* skin = RpSkinGeometryGetSkin(g);
    RwFrame* frame = RpAtomicGetFrame(atomic);
    RpHAnimHierarchy* h = findHierarchy(frame);
    // A skin with no hierarchy on its frame or below gets one with a node for each bone, because
    // iModelNumBones and iModelRender reach the bones through it.
    if (skin && !h && frame)
    {
        h = RpHAnimHierarchyCreate(RwInt32(RpSkinGetNumBones(skin)), nullptr, nullptr,
                                   rpHANIMHIERARCHYLOCALSPACEMATRICES, 36);
        if (h)
            RpHAnimFrameSetHierarchy(frame, h);
    }
    if (h && skin)
        RpSkinAtomicSetHAnimHierarchy(atomic, h);
    if (h)
        RpHAnimHierarchySetFlags(h, rpHANIMHIERARCHYLOCALSPACEMATRICES);
    listAtomic(atomic);
    if (g && anyMaterialEffects(g))
    {
        // A skinned atomic must also be typed for effects, so that skinning and effects run
        // together.
        RpMatFXAtomicEnableEffects(atomic);
        RpAtomicSetPipeline(atomic, RpMatFXGetConsolePipeline(1));
        if (skin)
            RpSkinAtomicSetType(atomic, rpSKINTYPEMATFX);
    }
    listAtomic(atomic);
}

RpAtomic* prepareAtomicCB(RpAtomic* atomic, void*)
{
    prepareAtomic(atomic);
    return atomic;
}

float distance(const RwV3d& a, const RwV3d& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// One sphere for the whole model: around the largest atomic's centre,
// enclosing every listed atomic, 5 % larger.
void shareBoundingSphere()
{
    if (gLastAtomicCount <= 1)
        return;
    int big = 0;
    for (int i = 1; i < gLastAtomicCount; ++i)
        if (RpAtomicGetBoundingSphere(gLastAtomicList[i])->radius >
            RpAtomicGetBoundingSphere(gLastAtomicList[big])->radius)
            big = i;
    const RwSphere s0 = *RpAtomicGetBoundingSphere(gLastAtomicList[big]);
    float r = s0.radius;
    for (int i = 0; i < gLastAtomicCount; ++i)
    {
        if (i == big)
            continue;
        const RwSphere* s = RpAtomicGetBoundingSphere(gLastAtomicList[i]);
        // If the largest sphere has radius 2 and another of radius 1 has its centre 3 away, r
        // becomes 3 + 1 = 4 and 4.2 is stored.
        r = std::max(r, distance(s->center, s0.center) + s->radius);
    }
    for (int i = 0; i < gLastAtomicCount; ++i)
    {
        RpAtomic* a = gLastAtomicList[i];
        a->boundingSphere = {s0.center, 1.05f * r};
        // A sphere still marked dirty would be worked out again and the shared one lost.
        RpAtomicGetInterpolator(a)->flags &= ~RwInt32(rpINTERPOLATORDIRTYSPHERE);
    }
}

// Squared length of the longest axis: how much the matrix scales a radius.
float largestAxis2(const RwMatrix& m)
{
    const float a = RwV3dDotProduct(&m.right, &m.right);
    const float b = RwV3dDotProduct(&m.up, &m.up);
    const float c = RwV3dDotProduct(&m.at, &m.at);
    return std::max(a, std::max(b, c));
}

RwSphere worldSphere(RpAtomic* atomic, const RwMatrix* mat)
{
    const RwSphere* local = RpAtomicGetBoundingSphere(atomic);
    RwSphere s;
    RwV3dTransformPoints(&s.center, &local->center, 1, mat);
    // Axes of length 1, 2 and 3 give 9, so a radius of 2 becomes 6; taking the longest axis keeps
    // the sphere large enough under uneven scaling.
    s.radius = local->radius * std::sqrt(largestAxis2(*mat));
    atomic->worldBoundingSphere = s;
    atomic->worldSpherePlaced = 1;
    return s;
}

// Plane normals point out of the frustum. With plane distance 10, a centre 13 along the normal and
// radius 2 give 3 > 2, wholly outside; a centre at 12 still touches and is kept.
bool planeRejects(const RwPlane& p, const RwV3d& c, float r)
{
    return RwV3dDotProduct(&p.normal, &c) - p.distance > r;
}

} // namespace

void iModelInit()
{
    if (sLightsMade)
        return;
    sLightsMade = true;
    const RwRGBAReal black = {0, 0, 0, 1};
    for (RpLight*& l : sBlackDirectional)
        if ((l = RpLightCreate(rpLIGHTDIRECTIONAL)))
            RpLightSetColor(l, &black);
    if ((sBlackAmbient = RpLightCreate(rpLIGHTAMBIENT)))
        RpLightSetColor(sBlackAmbient, &black);
}

RpAtomic* iModelStreamRead(RwStream* stream)
{
    if (!stream)
        return nullptr;
    RpClump* clump = nullptr;
    if (RwStreamFindChunk(stream, rwID_CLUMP, nullptr, nullptr))
        clump = RpClumpStreamRead(stream);
    // The stream is closed whether or not a clump was found, so the caller must not use it
    // afterwards.
    RwStreamClose(stream, nullptr);
    if (!clump)
        return nullptr;

    // A world with a camera in it, so that atomics can be instanced.
    RwBBox box = {{1000, 1000, 1000}, {-1000, -1000, -1000}};
    RpWorld* world = RpWorldCreate(&box);
    RwCamera* camera = RwCameraCreate();
    RwFrame* cameraFrame = RwFrameCreate();
    RwRaster* raster = RwRasterCreate(640, 528, 0, rwRASTERTYPECAMERA);
    if (camera)
    {
        RwCameraSetFrame(camera, cameraFrame);
        RwCameraSetRaster(camera, raster);
        if (world)
            RpWorldAddCamera(world, camera);
    }
    // Failures above leave the previous list as it was; from here on it describes this clump
    // alone.
    gLastAtomicCount = 0;
    RpClumpForAllAtomics(clump, prepareAtomicCB, nullptr);
    if (world && camera)
        RpWorldRemoveCamera(world, camera);
    RwCameraDestroy(camera);
    RwFrameDestroy(cameraFrame);
    RwRasterDestroy(raster);
    RpWorldDestroy(world);

    shareBoundingSphere();
    if (gLastAtomicCount == 0)
    {
        RpClumpDestroy(clump);
        return nullptr;
    }
    return gLastAtomicList[0];
}

RpAtomic* iModelFileNew(void* data, unsigned int size)
{
    if (!data)
        return nullptr;
    // The record can live on the stack because the stream is read and closed before this call
    // returns.
    RwMemory mem = {static_cast<RwUInt8*>(data), size};
    return iModelStreamRead(RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem));
}

void iModelUnload(RpAtomic* model)
{
    if (!model)
        return;
    if (RpClump* clump = RpAtomicGetClump(model))
        RpClumpDestroy(clump);
    else
    {
        // The root is looked up first, as it cannot be reached through the atomic once that is
        // destroyed.
        RwFrame* root = RwFrameGetRoot(RpAtomicGetFrame(model));
        RpAtomicDestroy(model);
        RwFrameDestroyHierarchy(root);
    }
}

RpAtomic* iModelFile_RWMultiAtomic(RpAtomic* model)
{
    RpClump* clump = model ? RpAtomicGetClump(model) : nullptr;
    if (!clump)
        return nullptr;
    const auto& list = clump->atomics;
    auto it = std::find(list.begin(), list.end(), model);
    return it == list.end() || it + 1 == list.end() ? nullptr : *(it + 1);
}

// Counts hierarchy nodes, so the matrices given to iModelRender must number this many plus one for
// the frame.
unsigned int iModelNumBones(RpAtomic* model)
{
    RpHAnimHierarchy* h = model ? RpSkinAtomicGetHAnimHierarchy(model) : nullptr;
    return h && h->numNodes > 0 ? unsigned(h->numNodes) : 0;
}

RpAtomic* iModelCacheAtomic(RpAtomic* model)
{
    return model;
}

void iModelRender(RpAtomic* model, RwMatrixTag* mat)
{
    if (!model || !mat)
        return;
    RpHAnimHierarchy* h = RpSkinAtomicGetHAnimHierarchy(model);
    // The caller's matrices are borrowed for this draw only; the old array goes back at the end,
    // so the hierarchy keeps no pointer into the caller's memory.
    RwMatrix* oldBones = h ? h->pMatrixArray : nullptr;
    if (h)
        h->pMatrixArray = mat + 1;
    if (RwFrame* frame = RpAtomicGetFrame(model))
    {
        RwFrameTransform(frame, mat, rwCOMBINEREPLACE);
        RwFrameUpdateObjects(frame);
    }
    RpGeometry* g = RpAtomicGetGeometry(model);
    const bool noPrelight = iModelHack_DisablePrelight && g;
    if (noPrelight)
        RpGeometrySetFlags(g, RpGeometryGetFlags(g) & ~RwUInt32(rpGEOMETRYPRELIT));
    if (RpAtomicCallBackRender cb = RpAtomicGetRenderCallBack(model))
        cb(model);
    // Other atomics may share the geometry, so the flag returns straight after the draw, but only
    // where there are prelight colours to use.
    if (noPrelight && RpGeometryGetPreLightColors(g))
        RpGeometrySetFlags(g, RpGeometryGetFlags(g) | rpGEOMETRYPRELIT);
    if (h)
        h->pMatrixArray = oldBones;
}

uint32_t iModelCull(RpAtomic* model, RwMatrixTag* mat)
{
    // Comes before the camera test, so the atomic's world sphere is up to date even when there is
    // no camera.
    const RwSphere s = worldSphere(model, mat);
    const RwCamera* cam = RwCameraGetCurrentCamera();
    return !cam || RwCameraFrustumTestSphere(cam, &s) == rwSPHEREOUTSIDE;
}

// Returns 0 when no plane rejects the model's sphere, otherwise 1. With a camera, shadowOutside
// becomes 1 only when a single plane rejects both that sphere and one of the same radius at
// shadowPoint, because then everything between them is outside too. If the model is off the left
// side and the shadow point off the right, the shadow may still cross the view, so shadowOutside
// stays 0.
uint32_t iModelCullPlusShadow(RpAtomic* model, RwMatrixTag* mat, xVec3* shadowPoint, int* shadowOutside)
{
    const RwSphere s = worldSphere(model, mat);
    const RwCamera* cam = RwCameraGetCurrentCamera();
    const RwV3d shadow = {shadowPoint->x, shadowPoint->y, shadowPoint->z};
    *shadowOutside = 0;
    if (!cam)
    {
        *shadowOutside = 1;
        return 1;
    }
    int k = 0;
    while (k < 6 && !planeRejects(cam->frustumPlanes[k], s.center, s.radius))
        ++k;
    if (k == 6)
        return 0;
    // Planes before k have already let the model's sphere through, so none of them can reject
    // both.
    for (int i = k; i < 6; ++i)
        if (planeRejects(cam->frustumPlanes[i], s.center, s.radius) &&
            planeRejects(cam->frustumPlanes[i], shadow, s.radius))
        {
            *shadowOutside = 1;
            return 1;
        }
    return 1;
}

uint32_t iModelSphereCull(xSphere* sphere)
{
    const RwCamera* cam = RwCameraGetCurrentCamera();
    if (!cam)
        return 1;
    const RwSphere s = {{sphere->center.x, sphere->center.y, sphere->center.z}, sphere->r};
    return RwCameraFrustumTestSphere(cam, &s) == rwSPHEREOUTSIDE;
}

uint32_t iModelVertCount(RpAtomic* model)
{
    const RpGeometry* g = model ? RpAtomicGetGeometry(model) : nullptr;
    return g && g->numVertices > 0 ? uint32_t(g->numVertices) : 0;
}
