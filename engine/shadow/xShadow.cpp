/*
 * Renders a caster's silhouette into a texture from a light camera and projects that texture onto
 * the triangles below it. The manager keeps a list of casters; each frame its render call drops
 * the invisible ones, sorts the rest, gives the first six a cache of nearby receivers, refills one
 * cache and then draws. Casters without a filled cache get a simple blob instead. The projection
 * reads the light camera's frame and gShadowObjectRadius, so the light must be set and the
 * silhouette rendered before projecting. Projected triangles pass through one shared batch,
 * flushed when full and when a pass ends.
 */
#include "engine/shadow/xShadow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/collision/xBound.h"
#include "engine/collision/xClumpColl.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xJSP.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/game_services.h"
#include "engine/grid/xGrid.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/scene/xSceneQuery.h"
#include "platform/collision/iCollideEnv.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw.h"

RpLight* ShadowLight = nullptr;
RwCamera* ShadowCamera = nullptr;
RwRaster* ShadowCameraRaster = nullptr;
RwRaster* ShadowRenderRaster = nullptr;
RwRaster* gc_saveraster = nullptr;
// Radius of the sphere last fitted by xShadowCameraUpdate; Projection scales its texture
// coordinates by it.
float gShadowObjectRadius = 1.0f;
float rscale = 1.0f;
xVec3 gCamPos = {0, 0, 0};
float ShadowStrength = 0.3f;
float SHADOW_BOTH = 2.0f;
uint32_t gShadowFlags = 0;
xShadowCache sCacheList[kShadowCaches];
xShadowMgr* sMgrList = nullptr;
int32_t sMgrTotal = 0;
int32_t sMgrCount = 0;

namespace {

constexpr float kViewWindow = 0.00174533f;  // tan 0.1 degrees: a nearly parallel projection
constexpr float kPush = 0.008f;             // drawn triangles lie this far above their surface
// Room for 159 triangles: the flush comes at 477, when three more vertices no longer fit.
constexpr int kBatchVertices = 478;
// Smallest upward part of a normal for a cached world surface: anything steeper than about 85
// degrees from level is left out.
constexpr float kCacheMinNormalY = 0.0871557f;
// Entries before this index can get projected shadows; from it on they get blobs.
constexpr int kFirstShadowed = 6;
constexpr uint8_t kBaseTypePlayer = 3, kBaseTypeBoulder = 47, kBaseTypeNPC = 43;

RwFrame* sShadowCameraFrame = nullptr;
RwRaster* sShadowZRaster = nullptr;
RwFrame* sShadowLightFrame = nullptr;
// A blob-shadow cache for each listed caster, found by its entity.
struct BlobSlot {
    xEnt* ent;
    xShadowSimpleCache cache;
};
// Kept apart from sMgrList because sorting and removal move the list's entries, while a blob cache
// stays where it is.
BlobSlot* sMgrBlob = nullptr;
xEnt* sFillCaster = nullptr;             // left out of the receivers of the cache being filled

void* iv(intptr_t v) { return reinterpret_cast<void*>(v); }
xVec3 toX(const RwV3d& v) { return {v.x, v.y, v.z}; }
RwV3d toRw(const xVec3& v) { return {v.x, v.y, v.z}; }
float dot(const xVec3& a, const xVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
xVec3 sub(const xVec3& a, const xVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xVec3 cross(const xVec3& a, const xVec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A right-handed frame looking along dir.
void lookFrame(xMat4x3* m, const xVec3& dir) {
    xVec3 at = dir;
    xVec3Normalize(&at, &at);
    // The hint must not be nearly parallel to at, or the cross product would shrink to nothing.
    // For a light straight down, at = (0,-1,0), the hint (0,0,1) gives right = (1,0,0) and up =
    // (0,0,1).
    const xVec3 hint = std::fabs(at.y) > 0.99f ? xVec3{0, 0, 1} : xVec3{0, 1, 0};
    xVec3 right = cross(hint, at);
    xVec3Normalize(&right, &right);
    m->right = right;
    m->up = cross(at, right);
    m->at = at;
}

xMat4x3 shadowCameraFrame() {
    xMat4x3 m = {};
    // The bytes are copied as they are, so xMat4x3 and RwMatrix must keep the same layout. With no
    // camera frame the result is all zeros.
    if (sShadowCameraFrame) std::memcpy(&m, RwFrameGetLTM(sShadowCameraFrame), sizeof(m));
    return m;
}

// World point to texture coordinates and depth through the shadow camera.
struct Projection {
    xMat4x3 frame;
    float su, sv, sz;
    xVec3 axis;  // the light's view axis
    void init(const xMat4x3* matrix, float depth) {
        frame = matrix ? *matrix : shadowCameraFrame();
        const float r = gShadowObjectRadius > 0.0f ? gShadowObjectRadius : 1.0f;
        // Maps the caster's sphere onto the texture, mirrored: with r = 2, an offset of +2 along
        // right gives u = 0, no offset gives 0.5 and -2 gives 1.
        su = sv = -0.5f / r;
        sz = 1.0f / (depth + r);
        axis = frame.at;
        xVec3Normalize(&axis, &axis);
    }
    void apply(const xVec3& p, float* u, float* v, float* z) const {
        const xVec3 d = sub(p, frame.pos);
        *u = dot(d, frame.right) * su + 0.5f;
        *v = dot(d, frame.up) * sv + 0.5f;
        *z = dot(d, frame.at) * sz;
    }
};

// The frame's projected triangles, batched.
RwIm3DVertex sTri[kBatchVertices];
int32_t sTriCount = 0;

// Needs the pass's render states still in place, since they apply to the whole batch. If the
// transform fails the batch is dropped; the count returns to zero either way.
void flushTris() {
    if (sTriCount && RwIm3DTransform(sTri, static_cast<RwUInt32>(sTriCount), nullptr,
                                     rwIM3D_VERTEXUV | rwIM3D_VERTEXRGBA | rwIM3D_VERTEXXYZ)) {
        RwIm3DRenderPrimitive(rwPRIMTYPETRILIST);
        RwIm3DEnd();
    }
    sTriCount = 0;
}

// One triangle shaded by the projected raster when it faces the light and
// falls at least partly inside the window.
void projectTriangle(const Projection& P, const xVec3 c[3], const xVec3& normal, uint8_t level) {
    // A normal pointing along the light means that the triangle faces away from it.
    if (dot(normal, P.axis) > 0.0f) return;
    float u[3], v[3], z[3];
    for (int i = 0; i < 3; ++i) P.apply(c[i], &u[i], &v[i], &z[i]);
    auto all = [](const float* x, auto test) { return test(x[0]) && test(x[1]) && test(x[2]); };
    // Dropped when all three corners lie beyond the same edge. A triangle that straddles an edge
    // is kept whole, and clamped addressing handles its coordinates outside 0 to 1.
    if (all(z, [](float a) { return a < 0; }) || all(u, [](float a) { return a < 0; }) ||
        all(u, [](float a) { return a > 1; }) || all(v, [](float a) { return a < 0; }) ||
        all(v, [](float a) { return a > 1; }))
        return;
    if (sTriCount + 3 > kBatchVertices) flushTris();
    for (int i = 0; i < 3; ++i) {
        RwIm3DVertex& out = sTri[sTriCount++];
        RwIm3DVertexSetPos(&out, c[i].x + normal.x * kPush, c[i].y + normal.y * kPush, c[i].z + normal.z * kPush);
        RwIm3DVertexSetRGBA(&out, level, level, level, level);
        RwIm3DVertexSetU(&out, u[i]);
        RwIm3DVertexSetV(&out, v[i]);
    }
}

// Render states of a projection pass: positive strength darkens what is under
// the silhouette, negative brightens it; mode 1 adds by the shadow's alpha.
struct ProjectionStates {
    RwInt32 src, dst, zwrite, cull, fog, vertexAlpha;
    RwRaster* raster;
    // One scope covers one pass with one raster, as the batch is shared. The texture address mode
    // is not read first: the destructor sets it to wrap whatever it was.
    ProjectionStates(float strength, int32_t mode, RwRaster* tex) {
        RwRenderStateGet(rwRENDERSTATESRCBLEND, &src);
        RwRenderStateGet(rwRENDERSTATEDESTBLEND, &dst);
        RwRenderStateGet(rwRENDERSTATEZWRITEENABLE, &zwrite);
        RwRenderStateGet(rwRENDERSTATECULLMODE, &cull);
        RwRenderStateGet(rwRENDERSTATEFOGENABLE, &fog);
        RwRenderStateGet(rwRENDERSTATEVERTEXALPHAENABLE, &vertexAlpha);
        RwRenderStateGet(rwRENDERSTATETEXTURERASTER, &raster);
        // The sign is checked before the mode, so a negative strength ignores mode.
        if (strength < 0.0f) {
            RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(rwBLENDONE));
            RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(rwBLENDONE));
        } else if (mode == 1) {
            RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(rwBLENDSRCALPHA));
            RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(rwBLENDONE));
        } else {
            // The result is dst * (1 - src). White silhouette texels at a vertex level of 76 leave
            // 1 - 76/255, about 70 percent; the black texels around them leave the picture as it
            // was.
            RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(rwBLENDZERO));
            RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(rwBLENDINVSRCCOLOR));
        }
        RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, iv(0));
        RwRenderStateSet(rwRENDERSTATECULLMODE, iv(rwCULLMODECULLNONE));
        RwRenderStateSet(rwRENDERSTATEFOGENABLE, iv(0));
        RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(1));
        RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, iv(rwTEXTUREADDRESSCLAMP));
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, tex);
    }
    ~ProjectionStates() {
        // The queued triangles have to be drawn before the states go back, or they would come out
        // with the wrong blend and texture.
        flushTris();
        RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(src));
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(dst));
        RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, iv(zwrite));
        RwRenderStateSet(rwRENDERSTATECULLMODE, iv(cull));
        RwRenderStateSet(rwRENDERSTATEFOGENABLE, iv(fog));
        RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(vertexAlpha));
        RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, iv(rwTEXTUREADDRESSWRAP));
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
    }
};

uint8_t levelOf(float strength) {
    // Strength 0.3 gives 76.5, cut to 76; a magnitude of 1 or more gives 255. The sign is dropped
    // here because the blend mode carries it.
    const float s = std::fabs(strength) * 255.0f;
    return s >= 255.0f ? 255 : static_cast<uint8_t>(s);
}

xEnv* sceneEnv() { return g_xSceneCur ? g_xSceneCur->env : nullptr; }

// --- cache fill -----------------------------------------------------------

struct Fill {
    xShadowCache* cache;
    float minNormalY;
    // Centre first, then half a radius out along x and z, both ways.
    xVec3 samples[5];
};

void addCacheTriangle(Fill& f, const xVec3 c[3], const xVec3& normal) {
    xShadowCache& k = *f.cache;
    if (k.polyCount >= kShadowCacheTris) return;
    xVec3* t = k.poly[k.polyCount++];
    t[0] = c[0], t[1] = c[1], t[2] = c[2], t[3] = normal;
    // Samples under the triangle seen from above raise their heights.
    for (int s = 0; s < 5; ++s) {
        const xVec3& p = f.samples[s];
        bool inside = true;
        float sign = 0.0f;
        for (int i = 0; i < 3 && inside; ++i) {
            const xVec3& a = c[i];
            const xVec3& b = c[(i + 1) % 3];
            // Tells which side of edge ab the sample is on, in the x-z plane. The first clear sign
            // sets the expected side, so either winding works; values near zero count as on the
            // edge and inside.
            const float e = (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
            if (std::fabs(e) <= 1e-5f) continue;
            if (sign == 0.0f) sign = e;
            else if ((e > 0) != (sign > 0)) inside = false;
        }
        // A nearly vertical plane has no usable height and would divide by almost zero.
        if (!inside || std::fabs(normal.y) < 1e-6f) continue;
        // Solves the triangle's plane for y at the sample. With normal (-0.6, 0.8, 0) and p one
        // unit further in x than c[0], h = c[0].y + 0.6 / 0.8 = c[0].y + 0.75.
        const float h = c[0].y - (normal.x * (p.x - c[0].x) + normal.z * (p.z - c[0].z)) / normal.y;
        if (h > k.height[s]) k.height[s] = h;
    }
}

// Returning null ends the search, which happens once the cache is full; returning the triangle
// goes on to the next.
RpCollisionTriangle* fillWorldCB(RpIntersection*, RpWorldSector*, RpCollisionTriangle* tri, RwReal, void* data) {
    Fill& f = *static_cast<Fill*>(data);
    if (f.cache->polyCount >= kShadowCacheTris) return nullptr;
    if (tri->normal.y < f.minNormalY) return tri;
    const xVec3 c[3] = {toX(*tri->vertices[0]), toX(*tri->vertices[1]), toX(*tri->vertices[2])};
    addCacheTriangle(f, c, toX(tri->normal));
    return f.cache->polyCount >= kShadowCacheTris ? nullptr : tri;
}

struct Receivers {
    Fill* fill;
    xBox box;
};

// Collects entities whose bound meets the receiver box. Zero is returned once the list is full,
// one otherwise. The same record serves three grids in turn, so a list filled by one grid turns
// the later ones away at the top.
int32_t fillEntCB(xEnt* ent, void* data) {
    Receivers& r = *static_cast<Receivers*>(data);
    xShadowCache& k = *r.fill->cache;
    if (k.entCount >= kShadowCacheEnts) return 0;
    if (ent == sFillCaster || !(ent->base.flags & XBASE_RECSHADOW)) return 1;
    // An entity reported more than once is kept a single time, or its shadow would be drawn twice
    // and come out darker.
    for (uint32_t i = 0; i < k.entCount; ++i)
        if (k.ent[i] == ent) return 1;
    const xBound& b = ent->bound;
    bool meets = false;
    if (b.type == k_XBOUNDTYPE_SPHERE) meets = xSphereHitsBox(b.sph, r.box);
    else if (b.type == k_XBOUNDTYPE_BOX)
        meets = !(b.box.box.upper.x < r.box.lower.x || b.box.box.lower.x > r.box.upper.x ||
                  b.box.box.upper.y < r.box.lower.y || b.box.box.lower.y > r.box.upper.y ||
                  b.box.box.upper.z < r.box.lower.z || b.box.box.lower.z > r.box.upper.z);
    else if (b.type == k_XBOUNDTYPE_OBB && b.mat) {
        // The box lies in the entity's own space: placed by its matrix.
        xCollis c = {};
        meets = xBoxHitsObb(&r.box, &b.box.box, b.mat, &c) != 0;
    }
    if (!meets) return 1;
    // Models carry no collision tree of their own here: a receiver takes the
    // shadow on its model's triangles.
    k.ent[k.entCount++] = ent;
    return k.entCount < kShadowCacheEnts ? 1 : 0;
}

// --- manager ----------------------------------------------------------------

const xVec3& modelPos(const xEnt* e) { return e->model->mat[0].pos; }

bool listed(const xEnt* ent) {
    for (int32_t i = 0; i < sMgrCount; ++i)
        if (sMgrList[i].ent == ent) return true;
    return false;
}

// Passing null finds a free slot, which is how xShadowManager_Add uses it.
BlobSlot* blobOf(const xEnt* ent) {
    for (int32_t i = 0; i < sMgrTotal; ++i)
        if (sMgrBlob[i].ent == ent) return &sMgrBlob[i];
    return nullptr;
}

// Fills the gap with the last entry, so a caller walking the list must look at index i again. The
// blob slot is freed first, while the entry still names its entity.
void removeAt(int32_t i) {
    if (BlobSlot* b = blobOf(sMgrList[i].ent)) b->ent = nullptr;
    --sMgrCount;
    sMgrList[i] = sMgrList[sMgrCount];
}

void dropCachesFrom(int32_t first) {
    for (int32_t i = first; i < sMgrCount; ++i) {
        sMgrList[i].cache = nullptr;
        sMgrList[i].cacheReady = 0;
    }
}

void modelRenderCB(void* model) { xModelRender(static_cast<xModelInstance*>(model)); }

float blobSize(const xEnt* ent) {
    if (ent->base.baseType == kBaseTypeBoulder) {
        // A boulder of radius 0.5 gives 1, and from 0.75 up the size stays at 1.5; without a model
        // it is 0.
        const float r = ent->model && ent->model->data ? RpAtomicGetBoundingSphere(ent->model->data)->radius : 0.0f;
        return 2.0f * std::min(r, 0.75f);
    }
    const xBound& b = ent->bound;
    if (b.type == k_XBOUNDTYPE_SPHERE) return b.sph.r;
    const xVec3 e = sub(b.box.box.upper, b.box.box.lower);
    // About half the mean edge: a box of 1 by 2 by 3 gives 0.167 * 6 = 1.002.
    return 0.167f * (e.x + e.y + e.z);
}

// Renders the caster's silhouette from straight above, then projects it onto the cached world
// triangles and after that onto the chosen cached entities. Needs a filled cache and a model with
// a matrix.
void drawShadowed(xShadowMgr& m, int32_t index) {
    xEnt* ent = m.ent;
    xVec3 above = modelPos(ent);
    above.y += 1.0f;
    const xVec3 down = {0, -1, 0};
    // Of this light only the direction lasts: xShadowCameraUpdate moves the camera back along it
    // from the sphere's centre.
    xShadowSetLight(&above, &down, 1.0f);
    xVec3 centre;
    float radius;
    zEntGetShadowParams(ent, &centre, &radius, 1);
    // A substitute shadow model stands in for the first model of the chain, drawn alone.
    RpAtomic* substitute = ent->entShadow ? ent->entShadow->shadowModel : nullptr;
    RpAtomic* savedData = ent->model->data;
    xModelInstance* savedNext = ent->model->next;
    if (substitute) {
        ent->model->data = substitute;
        ent->model->next = nullptr;
    }
    xShadowCameraUpdate(ent->model, modelRenderCB, &centre, radius, 0);
    // The substitute was written into the entity's own model, so both pointers must be put back as
    // soon as the silhouette is done.
    if (substitute) {
        ent->model->data = savedData;
        ent->model->next = savedNext;
    }
    xShadowVertical_DrawCache(m.cache, ShadowStrength, 1.0f, 0, nullptr, nullptr);
    const uint32_t npcFlags = ent->base.baseType == kBaseTypeNPC ? zNPCCommon_EntShadowFlags(ent) : 0;
    // By default the world alone takes the shadow. Index 0 and boulders shade all cached entities,
    // as do NPCs with flag 0x10; flag 0x8 shades just the first one, which xShadow_PickEntForNPC
    // may have moved into slot 0.
    uint32_t receivers = 0;
    if (index == 0 || ent->base.baseType == kBaseTypeBoulder) receivers = m.cache->entCount;
    else if (npcFlags & 0x10) receivers = m.cache->entCount;
    else if (npcFlags & 0x8) receivers = std::min<uint32_t>(1, m.cache->entCount);
    for (uint32_t r = 0; r < receivers; ++r)
        if (xShadowReceiveShadowSetup(m.cache->ent[r])) xShadowReceiveShadow(m.cache->ent[r], 0.3f, 0, nullptr, nullptr);
}

}  // namespace

bool xShadowCameraCreate() {
    int32_t size = 256;
    while (size > 1 && (size > 640 || size > 528)) size /= 2;
    ShadowCamera = RwCameraCreate();
    sShadowCameraFrame = RwFrameCreate();
    // The frame buffer keeps no alpha, so the raster holds colour alone: its
    // texels are opaque and the alpha test lets the whole silhouette through.
    ShadowCameraRaster = RwRasterCreate(size, size, 16, int32_t(rwRASTERTYPECAMERATEXTURE) | int32_t(rwRASTERFORMAT565));
    sShadowZRaster = RwRasterCreate(size, size, 0, rwRASTERTYPEZBUFFER);
    // All four are needed. On failure the pieces that were made are released and the pointers
    // cleared, so a later xShadowInit can try again and the drawing functions see no camera.
    if (!ShadowCamera || !sShadowCameraFrame || !ShadowCameraRaster || !sShadowZRaster) {
        if (ShadowCamera) RwCameraDestroy(ShadowCamera);
        if (sShadowCameraFrame) RwFrameDestroy(sShadowCameraFrame);
        if (ShadowCameraRaster) RwRasterDestroy(ShadowCameraRaster);
        if (sShadowZRaster) RwRasterDestroy(sShadowZRaster);
        ShadowCamera = nullptr, sShadowCameraFrame = nullptr, ShadowCameraRaster = nullptr, sShadowZRaster = nullptr;
        return false;
    }
    RwCameraSetFrame(ShadowCamera, sShadowCameraFrame);
    RwCameraSetRaster(ShadowCamera, ShadowCameraRaster);
    RwCameraSetZRaster(ShadowCamera, sShadowZRaster);
    const RwV2d window = {kViewWindow, kViewWindow};
    RwCameraSetViewWindow(ShadowCamera, &window);
    RwCameraSetProjection(ShadowCamera, rwPERSPECTIVE);
    ShadowRenderRaster = ShadowCameraRaster;
    return true;
}

void xShadowInit() {
    if (ShadowCamera) return;
    if (!xShadowCameraCreate()) return;
    gc_saveraster = RwRasterCreate(256, 256, 32, rwRASTERTYPENORMAL);
    ShadowLight = RpLightCreate(rpLIGHTDIRECTIONAL);
    sShadowLightFrame = RwFrameCreate();
    if (ShadowLight && sShadowLightFrame) {
        const RwRGBAReal white = {1, 1, 1, 1};
        RpLightSetColor(ShadowLight, &white);
        RpLightSetFrame(ShadowLight, sShadowLightFrame);
    }
}

void xShadowSetWorld(RpWorld* world) {
    if (ShadowCamera && world) RpWorldAddCamera(world, ShadowCamera);
    SHADOW_BOTH = 2.0f;
}

void xShadowSetLight(const xVec3* pos, const xVec3* dir, float) {
    if (!sShadowCameraFrame || !pos || !dir) return;
    xMat4x3 m = {};
    lookFrame(&m, *dir);
    m.pos = *pos;
    RwMatrix* f = RwFrameGetMatrix(sShadowCameraFrame);
    std::memcpy(f, &m, sizeof(m));
    RwMatrixOrthoNormalize(f, f);
    // Marks the frame as changed; without it the LTM that Projection reads would stay old.
    RwFrameUpdateObjects(sShadowCameraFrame);
}

// Places the camera D back from the centre along its view direction, renders the caster and leaves
// the result in ShadowRenderRaster. Half the window at distance D is D * 0.00174533, which equals
// the radius: radius 2 puts the camera about 1145.9 away. It also sets gCamPos and
// gShadowObjectRadius, which describe this caster until the next call.
void xShadowCameraUpdate(void* model, void (*renderFn)(void*), xVec3* center, float radius, int32_t noInvert) {
    if (!ShadowCamera || !center || !renderFn) return;
    // Fit the nearly parallel view to the sphere.
    const float D = 572.958f * radius;
    // The far plane goes far out first, so that the near plane never passes it on the way. Growing
    // from radius 1 to 10 moves near to 5719.58, well beyond the old far plane of 573.96; the last
    // call then sets far to 5739.58.
    RwCameraSetFarClipPlane(ShadowCamera, D + rscale * radius + 1e6f);
    RwCameraSetNearClipPlane(ShadowCamera, std::max(D - rscale * radius, 0.001f));
    RwCameraSetFarClipPlane(ShadowCamera, D + rscale * radius);
    RwMatrix* f = RwFrameGetMatrix(sShadowCameraFrame);
    RwV3d at;
    RwV3dNormalize(&at, &f->at);
    f->pos = {center->x - at.x * D, center->y - at.y * D, center->z - at.z * D};
    RwMatrixUpdate(f);
    RwFrameUpdateObjects(sShadowCameraFrame);
    gCamPos = toX(f->pos);
    gShadowObjectRadius = radius;

    RwCamera* previous = RwCameraGetCurrentCamera();
    // Two cameras cannot be between begin and end at once, so the current one is closed here and
    // opened again after the silhouette.
    if (previous) RwCameraEndUpdate(previous);
    // The silhouette is rendered over part of the frame buffer; those pixels are saved now and put
    // back last.
    RwConsoleFrameBufferSave(gc_saveraster, ShadowCameraRaster->originX, ShadowCameraRaster->originY);
    RwCameraBeginUpdate(ShadowCamera);
    RwRGBA clear = {255, 255, 255, 0};
    RwCameraClear(ShadowCamera, &clear, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RwInt32 fog, vertexAlpha, src, dst;
    RwRenderStateGet(rwRENDERSTATEFOGENABLE, &fog);
    RwRenderStateGet(rwRENDERSTATEVERTEXALPHAENABLE, &vertexAlpha);
    RwRenderStateGet(rwRENDERSTATESRCBLEND, &src);
    RwRenderStateGet(rwRENDERSTATEDESTBLEND, &dst);
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, iv(0));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(0));
    const RwRGBA black = {0, 0, 0, 255};
    rwRenderSetFlatColour(&black);  // the caster's silhouette
    renderFn(model);
    rwRenderSetFlatColour(nullptr);
    if (!noInvert) {
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
        // The quad must cover every pixel, whatever depth the caster left.
        RwRenderStateSet(rwRENDERSTATEZTESTENABLE, iv(0));
        RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(1));
        // A white source times (1 - dst) turns the white background black and the black silhouette
        // white. The darkening blend needs it that way round, since black changes nothing there.
        RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(rwBLENDINVDESTCOLOR));
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(rwBLENDZERO));
        const float w = static_cast<float>(RwRasterGetWidth(ShadowCameraRaster));
        Im2DRenderQuad(0, 0, w, w, RwIm2DGetNearScreenZ(), 1.0f, 0);
        RwRenderStateSet(rwRENDERSTATEZTESTENABLE, iv(1));
    }
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, iv(fog));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(vertexAlpha));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(src));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(dst));
    RwCameraEndUpdate(ShadowCamera);
    RwConsoleCameraTextureFlush(ShadowCameraRaster, 0);
    ShadowRenderRaster = ShadowCameraRaster;
    if (previous) RwCameraBeginUpdate(previous);
    RwConsoleFrameBufferRestore(gc_saveraster, ShadowCameraRaster->originX, ShadowCameraRaster->originY);
}

// The strip runs top left, top right, bottom left, bottom right. Texture coordinates go from t to
// t + 1 both ways, so t = 0 shows the texture once.
void Im2DRenderQuad(float x1, float y1, float x2, float y2, float z, float recipZ, float t) {
    const float xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2}, us[4] = {t, t + 1, t, t + 1},
                vs[4] = {t, t, t + 1, t + 1};
    RwIm2DVertex v[4];
    for (int i = 0; i < 4; ++i) {
        RwIm2DVertexSetScreenX(&v[i], xs[i]);
        RwIm2DVertexSetScreenY(&v[i], ys[i]);
        RwIm2DVertexSetScreenZ(&v[i], z);
        RwIm2DVertexSetRecipCameraZ(&v[i], recipZ);
        RwIm2DVertexSetU(&v[i], us[i], recipZ);
        RwIm2DVertexSetV(&v[i], vs[i], recipZ);
        RwIm2DVertexSetIntRGBA(&v[i], 255, 255, 255, 255);
    }
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
}

// Nonzero when the entity is worth a receive pass; callers test this before xShadowReceiveShadow,
// which itself checks neither visibility nor the receive flag.
uint32_t xShadowReceiveShadowSetup(xEnt* ent) {
    if (!ent || !ent->model || !ent->model->data || !ent->model->mat || !xEntIsVisible(ent)) return 0;
    if (!(ent->base.flags & XBASE_RECSHADOW)) return 0;
    return iModelCull(ent->model->data, reinterpret_cast<RwMatrixTag*>(ent->model->mat)) ? 0 : 1;
}

void xShadowReceiveShadow(xEnt* ent, float strength, int32_t mode, const xMat4x3* matrix, RwRaster* raster) {
    if (!ent || !ent->model) return;
    Projection P;
    P.init(matrix, 10.0f);
    ProjectionStates states(strength, mode, raster ? raster : ShadowRenderRaster);
    const uint8_t level = levelOf(strength);
    uint32_t most = 0;
    // One buffer serves the whole chain, so it is sized for the model with the most vertices. Flag
    // 0x40 stops the walk after the first model.
    for (xModelInstance* m = ent->model; m; m = (ent->flags & 0x40) ? nullptr : m->next)
        if (m->data) most = std::max(most, iModelVertCount(m->data));
    if (most == 0) return;
    xVec3* verts = static_cast<xVec3*>(xMemPushTemp(most * sizeof(xVec3)));
    if (!verts) return;  // no temporary memory: this receiver goes without
    for (xModelInstance* m = ent->model; m; m = (ent->flags & 0x40) ? nullptr : m->next) {
        if (!m->data || !m->mat) continue;
        xMat4x3 frame = m->mat[0];
        // A zero x scale means that the matrix is used unscaled.
        if (m->scale.x != 0.0f) {
            xVec3SMul(&frame.right, &frame.right, m->scale.x);
            xVec3SMul(&frame.up, &frame.up, m->scale.y);
            xVec3SMul(&frame.at, &frame.at, m->scale.z);
        }
        const uint32_t n = iModelVertEval(m->data, 0, iModelVertCount(m->data), reinterpret_cast<RwMatrixTag*>(&frame),
                                          nullptr, verts);
        const RpGeometry* g = RpAtomicGetGeometry(m->data);
        if (!g) continue;
        for (const RpTriangle& t : g->triangles) {
            if (t.vertIndex[0] >= n || t.vertIndex[1] >= n || t.vertIndex[2] >= n) continue;
            const xVec3 c[3] = {verts[t.vertIndex[0]], verts[t.vertIndex[1]], verts[t.vertIndex[2]]};
            // The winding decides the normal's side: corners (0,0,0), (0,0,1), (1,0,0) give
            // (0,1,0), which a light from above reaches.
            xVec3 normal = cross(sub(c[1], c[0]), sub(c[2], c[0]));
            xVec3Normalize(&normal, &normal);
            projectTriangle(P, c, normal, level);
        }
    }
    // The corners were copied into the batch, so the buffer can go before the states object
    // flushes it.
    xMemPopTemp(verts);
}

// Rebuilds the cache in place: first the world triangles in a box around the caster, then the
// ground height from their samples, then the entities down to that ground. The last step needs the
// ground height, so the order is fixed.
void xShadowVertical_FillCache(xShadowCache* cache, const xVec3* center, float radius, float depth, float minNormalY) {
    if (!cache || !center) return;
    cache->pos = *center;
    cache->radius = radius;
    cache->entCount = cache->polyCount = 0;
    for (float& h : cache->height) h = -1e38f;
    Fill f = {cache, minNormalY, {}};
    const float h = 0.5f * radius;
    const xVec3 c = *center;
    const xVec3 samples[5] = {c, {c.x + h, c.y, c.z}, {c.x - h, c.y, c.z}, {c.x, c.y, c.z + h}, {c.x, c.y, c.z - h}};
    std::copy(samples, samples + 5, f.samples);
    RpIntersection is;
    is.type = rpINTERSECTBOX;
    is.t.box.sup = {c.x + radius, c.y + radius, c.z + radius};
    // The box reaches depth further down than up: centre y 5, radius 1 and depth 10 span y from -6
    // to 6.
    is.t.box.inf = {c.x - radius, c.y - radius - depth, c.z - radius};
    if (xEnv* env = sceneEnv(); env && env->geom) {
        if (env->geom->jsp) {
            if (env->geom->jsp->collTree) {
                // The filter is a global that also holds the value set by xShadowManager_Render,
                // hence saved and put back.
                const uint8_t saved = xClumpColl_FilterFlags;
                xClumpColl_FilterFlags = kClumpCollTriShadow;  // shadow receivers only
                xClumpColl_ForAllIntersections(env->geom->jsp->collTree, &is, fillWorldCB, &f);
                xClumpColl_FilterFlags = saved;
            }
        } else if (env->geom->world) {
            RpCollisionWorldForAllIntersections(env->geom->world, &is, fillWorldCB, &f);
        }
    }
    // The ground: the median of the five samples.
    float sorted[5];
    std::copy(cache->height, cache->height + 5, sorted);
    std::sort(sorted, sorted + 5);
    // The median keeps a single ledge or hole from deciding: heights 0, 0, 0, 2 and one miss sort
    // to miss, 0, 0, 0, 2 and give 0.
    float g = sorted[2];
    if (g == -1e38f) {
        bool any = false;
        for (float s : sorted) any = any || s != -1e38f;
        if (!any) g = c.y - depth;
    }
    // Holds the ground below the centre even if a triangle above it was sampled, so the receiver
    // box is never upside down.
    g = std::min(g, c.y - 0.001f);
    Receivers r = {&f, {{c.x + radius, c.y + radius, c.z + radius}, {c.x - radius, g - 1.0f, c.z - radius}}};
    xQCData qcd;
    xQuickCullForBox(&xqc_def_ctrl, &qcd, &r.box);
    xVec3 where = c;
    xGridCheckPosition(&colls_grid, &where, &qcd, fillEntCB, &r);
    xGridCheckPosition(&colls_oso_grid, &where, &qcd, fillEntCB, &r);
    xGridCheckPosition(&npcs_grid, &where, &qcd, fillEntCB, &r);
    cache->hasEnts = cache->entCount != 0;
    cache->hasPolys = cache->polyCount != 0;
}

// Projects the stored triangles without a new collision query; the shadow camera must already hold
// this caster's silhouette.
void xShadowVertical_DrawCache(xShadowCache* cache, float strength, float, int32_t mode, const xMat4x3* matrix,
                               RwRaster* raster) {
    if (!cache || !cache->polyCount) return;
    Projection P;
    P.init(matrix, 10.0f);
    ProjectionStates states(strength, mode, raster ? raster : ShadowRenderRaster);
    const uint8_t level = levelOf(strength);
    for (uint32_t i = 0; i < cache->polyCount; ++i) projectTriangle(P, cache->poly[i], cache->poly[i][3], level);
}

// Shadows one entity without a cache: the silhouette is rendered along the light direction set
// before, and the world triangles are looked up on the spot.
void xShadowRender(xEnt* ent, float depth) {
    if (!ent || !ent->model) return;
    xVec3 centre;
    float radius;
    zEntGetShadowParams(ent, &centre, &radius, 1);
    xShadowCameraUpdate(ent->model, modelRenderCB, &centre, radius, 0);
    xShadowRender(&centre, radius, depth);
}

void xShadowRender(xVec3* pos, float radius, float depth) { xShadowRenderWorld(pos, radius, depth); }

namespace {
struct WorldShadow {
    Projection P;
    uint8_t level;
};
RpCollisionTriangle* worldShadowCB(RpIntersection*, RpWorldSector*, RpCollisionTriangle* tri, RwReal, void* data) {
    WorldShadow& w = *static_cast<WorldShadow*>(data);
    const xVec3 c[3] = {toX(*tri->vertices[0]), toX(*tri->vertices[1]), toX(*tri->vertices[2])};
    projectTriangle(w.P, c, toX(tri->normal), w.level);
    return tri;
}
// The world triangles inside a sphere, shadowed with the global strength.
void ShadowRender(xEnv* env, const xVec3* center, float radius, float depth) {
    if (!env || !env->geom) return;
    WorldShadow w;
    w.P.init(nullptr, depth);
    w.level = levelOf(ShadowStrength);
    ProjectionStates states(ShadowStrength, 0, ShadowRenderRaster);
    RpIntersection is;
    is.type = rpINTERSECTSPHERE;
    is.t.sphere.center = toRw(*center);
    is.t.sphere.radius = radius;
    if (env->geom->jsp && env->geom->jsp->collTree)
        xClumpColl_ForAllIntersections(env->geom->jsp->collTree, &is, worldShadowCB, &w);
    else if (env->geom->world)
        RpCollisionWorldForAllIntersections(env->geom->world, &is, worldShadowCB, &w);
}
}  // namespace

// Follows the light from pos to find what it meets first, and shadows the world triangles around
// the hit point when the world counts as met.
void xShadowRenderWorld(xVec3* pos, float radius, float depth) {
    gShadowFlags = 0;
    xEnv* env = sceneEnv();
    if (!pos || !g_xSceneCur) return;
    const xMat4x3 frame = shadowCameraFrame();
    xVec3 axis = frame.at;
    xVec3Normalize(&axis, &axis);
    xRay3 ray = {};
    ray.origin = *pos;
    ray.dir = axis;
    ray.max_t = depth;
    ray.flags = 0xC00;
    xCollis world = {}, ents = {};
    world.dist = ents.dist = k_XCOLLIS_NO_DIST;
    if (env) iRayHitsEnv(&ray, env, &world);
    xRayHitsGrid(&colls_grid, g_xSceneCur, &ray, xRayHitsEnt, nullptr, &ents);
    xRayHitsGrid(&colls_oso_grid, g_xSceneCur, &ray, xRayHitsEnt, nullptr, &ents);
    xRayHitsGrid(&npcs_grid, g_xSceneCur, &ray, xRayHitsEnt, nullptr, &ents);
    const bool hitWorld = (world.flags & 0x1) && world.dist <= 100.0f;
    const bool hitEnt = (ents.flags & 0x1) && ents.dist <= 100.0f;
    // The nearer hit sets its bit, 1 for the world and 2 for an entity; two hits within
    // SHADOW_BOTH set both. World 5 and entity 4 give 3, and the world is shaded; world 8 and
    // entity 4 give 2, and nothing is drawn.
    if (hitWorld && (!hitEnt || world.dist < ents.dist)) gShadowFlags |= 0x1;
    if (hitEnt && (!hitWorld || ents.dist < world.dist)) gShadowFlags |= 0x2;
    if (hitWorld && hitEnt && world.dist > 0 && ents.dist > 0 && std::fabs(world.dist - ents.dist) <= SHADOW_BOTH)
        gShadowFlags |= 0x3;
    if (!(gShadowFlags & 0x1)) return;
    const xVec3 hit = {pos->x + axis.x * world.dist, pos->y + axis.y * world.dist, pos->z + axis.z * world.dist};
    ShadowRender(env, &hit, radius, depth);
}

// Both arrays hold count entries, so each listed caster can have a blob slot of its own. If either
// allocation fails the total becomes 0, and xShadowManager_Add then accepts nobody.
void xShadowManager_Init(int32_t count) {
    sMgrTotal = count > 0 ? count : 0;
    sMgrCount = 0;
    sMgrList = sMgrTotal ? static_cast<xShadowMgr*>(xMemAlloc(gActiveHeap, sizeof(xShadowMgr) * sMgrTotal, 0)) : nullptr;
    sMgrBlob = sMgrTotal ? static_cast<BlobSlot*>(xMemAlloc(gActiveHeap, sizeof(BlobSlot) * sMgrTotal, 0)) : nullptr;
    if (!sMgrList || !sMgrBlob) sMgrTotal = 0;
    std::memset(sCacheList, 0, sizeof(sCacheList));
}

void xShadowManager_Reset() {
    sMgrCount = 0;
    // xShadowManager_Add finds free slots by this null, so it has to be in place before casters
    // are added.
    for (int32_t i = 0; i < sMgrTotal; ++i) sMgrBlob[i].ent = nullptr;
}

void xShadowManager_Add(xEnt* ent) {
    if (!ent || sMgrCount >= sMgrTotal || listed(ent)) return;
    // Priority 1000 puts a newcomer ahead of casters whose cache was filled lately.
    sMgrList[sMgrCount++] = {ent, nullptr, 1000, 0};
    if (BlobSlot* b = blobOf(nullptr)) {
        b->ent = ent;
        xShadowSimple_CacheInit(&b->cache, ent, 80);
    }
}

void xShadow_ListAdd(xEnt* ent) { xShadowManager_Add(ent); }

void xShadowManager_Remove(xEnt* ent) {
    dropCachesFrom(kFirstShadowed);
    for (int32_t i = 0; i < sMgrCount;)
        if (sMgrList[i].ent == ent) removeAt(i);
        else ++i;
}

// Order for qsort: players and boulders first, then by distance to the current camera. It reads
// the model's matrix, so entries without one must be gone by then; without a camera, casters of
// the same group count as equal.
int CmpShadowMgr(const void* a, const void* b) {
    const xShadowMgr& x = *static_cast<const xShadowMgr*>(a);
    const xShadowMgr& y = *static_cast<const xShadowMgr*>(b);
    auto first = [](const xEnt* e) { return e->base.baseType == kBaseTypePlayer || e->base.baseType == kBaseTypeBoulder; };
    if (first(x.ent) != first(y.ent)) return first(x.ent) ? -1 : 1;
    RwCamera* cam = RwCameraGetCurrentCamera();
    if (!cam || !RwCameraGetFrame(cam)) return 0;
    const xVec3 eye = toX(RwFrameGetLTM(RwCameraGetFrame(cam))->pos);
    const float dx = xVec3Dist2(&eye, &modelPos(x.ent)), dy = xVec3Dist2(&eye, &modelPos(y.ent));
    return dx < dy ? -1 : dx > dy ? 1 : 0;
}

void xShadow_PickEntForNPC(xShadowMgr* entry) {
    if (!entry || !entry->cache || entry->cache->entCount < 2) return;
    if (!(zNPCCommon_EntShadowFlags(entry->ent) & 0x8)) return;
    xShadowCache& k = *entry->cache;
    int32_t pick = -1;
    for (uint32_t i = 0; i < k.entCount; ++i) {
        xEnt* r = k.ent[i];
        if (!r->model || !r->model->data || !r->model->mat) continue;
        xRay3 ray = {};
        ray.origin = modelPos(r);
        ray.dir = {0, -1, 0};
        ray.max_t = 21.7f;
        ray.flags = 0xC00;
        xCollis c = {};
        c.dist = k_XCOLLIS_NO_DIST;
        xRayHitsEnt(g_xSceneCur, &ray, nullptr, r, &c);
        if ((c.flags & 0x1) && c.dist <= 21.7f) pick = static_cast<int32_t>(i);
    }
    // Slot 0 is the one that drawShadowed uses for flag 0x8. A pick of 0 is in place already, and
    // -1 means that none was found.
    if (pick > 0) std::swap(k.ent[0], k.ent[pick]);
}

void xShadowManager_Render() {
    if (!sMgrList || !ShadowCamera) return;
    const uint8_t savedFilter = xClumpColl_FilterFlags;
    xClumpColl_FilterFlags |= 0x20;
    dropCachesFrom(kFirstShadowed);
    // Hidden or modelless casters leave the list altogether, not just for this frame; they come
    // back through xShadowManager_Add.
    for (int32_t i = 0; i < sMgrCount;) {
        xEnt* e = sMgrList[i].ent;
        if (!xEntIsVisible(e) || !e->model || (e->model->flags & 0x400) || !e->model->mat) removeAt(i);
        else ++i;
    }
    std::qsort(sMgrList, static_cast<size_t>(sMgrCount), sizeof(xShadowMgr), CmpShadowMgr);
    const int32_t shadowed = std::min(sMgrCount, kFirstShadowed);
    for (int32_t i = 0; i < shadowed; ++i) {
        if (sMgrList[i].cache) continue;
        for (xShadowCache& c : sCacheList) {
            bool used = false;
            // Just the first six are asked. A caster sorted out of them may still point to a cache
            // handed on here; the dropCachesFrom call after the loop cuts that pointer.
            for (int32_t j = 0; j < shadowed && !used; ++j) used = sMgrList[j].cache == &c;
            if (used) continue;
            sMgrList[i].cache = &c;
            sMgrList[i].priority = 1000;
            sMgrList[i].cacheReady = 0;
            c.entCount = c.polyCount = 0;
            break;
        }
    }
    dropCachesFrom(kFirstShadowed);
    int32_t refill = -1;
    for (int32_t i = 0; i < shadowed; ++i) {
        // Priority counts the frames since the last fill and the largest wins, so at most one
        // cache is rebuilt per frame. Six casters with filled caches each get their turn every six
        // frames; a newcomer, now at 1001, goes before them.
        ++sMgrList[i].priority;
        if (sMgrList[i].cache && (refill < 0 || sMgrList[i].priority > sMgrList[refill].priority)) refill = i;
    }
    if (refill >= 0) {
        xShadowMgr& m = sMgrList[refill];
        xVec3 centre;
        float radius;
        zEntGetShadowParams(m.ent, &centre, &radius, 0);
        // Sets how far down to search: the entity's own dst_cast when positive, otherwise 10.
        const float depth = m.ent->entShadow && m.ent->entShadow->dst_cast > 0.0f ? m.ent->entShadow->dst_cast : 10.0f;
        // Keeps the caster from receiving its own shadow; cleared again straight after the fill.
        sFillCaster = m.ent;
        xShadowVertical_FillCache(m.cache, &centre, radius, depth, kCacheMinNormalY);
        sFillCaster = nullptr;
        m.priority = 0;
        m.cacheReady = 1;
        if (m.ent->base.baseType == kBaseTypeNPC) xShadow_PickEntForNPC(&m);
    }
    for (int32_t i = 0; i < sMgrCount; ++i) {
        xShadowMgr& m = sMgrList[i];
        xEnt* e = m.ent;
        xVec3 below = modelPos(e);
        below.y -= 10.0f;
        int outside = 0;
        const uint32_t culled =
            iModelCullPlusShadow(e->model->data, reinterpret_cast<RwMatrixTag*>(e->model->mat), &below, &outside);
        // Being culled is not enough to skip a caster: outside must be set too, since a model off
        // screen can still throw a shadow into view.
        if (culled && outside) continue;
        // This also covers newcomers among the first six, which show a blob until their cache is
        // first filled.
        if (!m.cache || !m.cacheReady) {
            if (BlobSlot* b = blobOf(e)) xShadowSimple_Add(&b->cache, e, blobSize(e), 1.0f);
        }
        else drawShadowed(m, i);
    }
    xClumpColl_FilterFlags = savedFilter;
}
