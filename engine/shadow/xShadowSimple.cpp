/*
 * Finds the ground under entities, lays a textured quad on it and draws the quads of a frame
 * together. xShadowSimple_Add, called for an entity each frame, fits the quad to the remembered
 * triangle, then either batches it in sBatch or holds its cache in sCollQueue.
 * xShadowSimple_Render searches afresh for the held ones, batches them too, draws the batch and
 * empties both. A search casts a vertical line at the world first, then at the entities above the
 * world hit. xShadowSimple_Init has to run before the rest: it finds the fallback texture and
 * writes the vertex data that later steps leave alone.
 */
#include "engine/shadow/xShadowSimple.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xClumpColl.h"
#include "engine/collision/xJSP.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/game_services.h"
#include "engine/grid/xGrid.h"
#include "engine/model/xModel.h"
#include "engine/package/xpkrformat.h"
#include "engine/scene/xScene.h"
#include "engine/util/xString.h"
#include "sdk/rw/rw.h"

// Kept in falling priority with empty slots last, so xShadowSimple_Add can stop at the first empty
// one.
xShadowSimpleQueue sCollQueue[kShadowSimpleQueue];

namespace {

constexpr float kMinNormalY = 0.0871557f;  // the sine of 5 degrees: ground at most 85 degrees steep
constexpr float kSearchDepth = 10.0f;
// Mark in a model's shadowCache that its texture has not been looked up; xShadowSimple_CacheInit
// searches the tables only while it is there.
constexpr uint32_t kUnsetShadowCache = 0xDEADBEEF;

RwIm3DVertex sBatch[kShadowSimpleMax * 6];
// One raster a shadow, indexed by first vertex / 6: the shadow starting at vertex 18 has entry 3.
RwRaster* sBatchRaster[kShadowSimpleMax];
int32_t sBatchCount = 0;  // vertices
RwRaster* sDefaultRaster = nullptr;

void* iv(intptr_t v) { return reinterpret_cast<void*>(v); }
// Reads big-endian on any machine: bytes 00 00 01 02 give 258.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

xVec3 toX(const RwV3d& v) { return {v.x, v.y, v.z}; }

// Vector and point through a model's world matrix, and a point back.
xVec3 rotate(const xMat4x3& m, const xVec3& v) {
    return {v.x * m.right.x + v.y * m.up.x + v.z * m.at.x, v.x * m.right.y + v.y * m.up.y + v.z * m.at.y,
            v.x * m.right.z + v.y * m.up.z + v.z * m.at.z};
}
xVec3 toWorld(const xMat4x3& m, const xVec3& p) {
    const xVec3 r = rotate(m, p);
    return {r.x + m.pos.x, r.y + m.pos.y, r.z + m.pos.z};
}
// Undoes toWorld for a matrix whose axes are at right angles. Dividing by the squared length takes
// the scale out: with a right axis of length 2, an offset of 4 along it gives 8 / 4 = 2 model
// units. An axis of zero length gets the divisor 1, which avoids a division by zero.
xVec3 toModel(const xMat4x3& m, const xVec3& p) {
    const xVec3 d = {p.x - m.pos.x, p.y - m.pos.y, p.z - m.pos.z};
    auto dot = [](const xVec3& a, const xVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto len2 = [&](const xVec3& a) { return dot(a, a) > 0 ? dot(a, a) : 1.0f; };
    return {dot(d, m.right) / len2(m.right), dot(d, m.up) / len2(m.up), dot(d, m.at) / len2(m.at)};
}

// The guarded slope divisor of a normal's y.
float slopeDivisor(float ny) { return ny > 0.00001f ? ny : ny > 0.0f ? 0.00001f : -0.00001f; }

// State of one search, handed to the callbacks as their data pointer. bestWorld and bestEnt are
// fractions of the line, 0 at its start and 1 at its end. They are separate because the line is
// shortened between the two walks, after which the same fraction means another height.
struct Search {
    xShadowSimpleCache* cache;
    RwLine line;
    float bestWorld = kShadowNoGround;
    float bestEnt = kShadowNoGround;
    xEnt* ent = nullptr;     // the entity being walked
    bool entImproved = false;
};

RpCollisionTriangle* shadowRayCB(RpIntersection*, RpWorldSector*, RpCollisionTriangle* tri, RwReal ratio, void* data) {
    Search& s = *static_cast<Search*>(data);
    // The smallest ratio is the highest hit, so the order of the triangles does not matter. Walls
    // and ceilings fail the normal test and never become ground.
    if (ratio < s.bestWorld && tri->normal.y >= kMinNormalY) {
        s.bestWorld = ratio;
        for (int i = 0; i < 3; ++i) s.cache->corners[i] = toX(*tri->vertices[i]);
        s.cache->groundNormal = toX(tri->normal);
    }
    // A null return would end the walk before a nearer triangle had been seen.
    return tri;
}

RpCollisionTriangle* shadowRayModelCB(RpIntersection*, RpWorldSector*, RpCollisionTriangle* tri, RwReal ratio,
                                      void* data) {
    Search& s = *static_cast<Search*>(data);
    if (ratio < s.bestEnt && tri->normal.y >= kMinNormalY) {
        s.bestEnt = ratio;
        s.entImproved = true;
        // Kept in the entity's model space, so the shadow can follow it.
        const xMat4x3& m = s.ent->model->mat[0];
        for (int i = 0; i < 3; ++i) s.cache->corners[i] = toModel(m, toX(*tri->vertices[i]));
        const xVec3 n = toX(tri->normal);
        // The dot products turn the normal by the inverse of rotate. A uniform scale changes only
        // its length, which xVec3Normalize removes once the normal is back in world space.
        const xVec3 local = {n.x * m.right.x + n.y * m.right.y + n.z * m.right.z,
                             n.x * m.up.x + n.y * m.up.y + n.z * m.up.z, n.x * m.at.x + n.y * m.at.y + n.z * m.at.z};
        s.cache->groundNormal = local;
    }
    return tri;
}

// A totem's top as ground: three points on the box top around the start, in the totem's frame.
void totemGround(Search& s, xEnt* ent) {
    if (ent->bound.type != k_XBOUNDTYPE_BOX && ent->bound.type != k_XBOUNDTYPE_OBB) return;
    const xBox& b = ent->bound.box.box;
    const float top = b.upper.y;
    const RwV3d& a = s.line.start;
    const RwV3d& e = s.line.end;
    if (e.y == a.y) return;
    // Fraction of the line at which it meets the top: from 5.1 down to 0.1, a top at 2.1 gives -3
    // / -5 = 0.6. It is comparable with the ratios of the triangle hits, so totems and models
    // compete for the same bestEnt. The line is vertical, so testing x and z at its start is
    // enough.
    const float t = (top - a.y) / (e.y - a.y);
    if (!(t < s.bestEnt) || !(top > e.y) || !(a.x > b.lower.x && a.x < b.upper.x && a.z > b.lower.z && a.z < b.upper.z))
        return;
    s.bestEnt = t;
    s.entImproved = true;
    const xMat4x3& m = ent->model->mat[0];
    const xVec3 pts[3] = {{a.x + 0.25f, top, a.z}, {a.x - 0.25f, top, a.z + 0.25f}, {a.x - 0.25f, top, a.z - 0.25f}};
    for (int i = 0; i < 3; ++i) {
        const xVec3 d = {pts[i].x - m.pos.x, pts[i].y - m.pos.y, pts[i].z - m.pos.z};
        s.cache->corners[i] = {d.x * m.right.x + d.y * m.right.y + d.z * m.right.z,
                               d.x * m.up.x + d.y * m.up.y + d.z * m.up.z, d.x * m.at.x + d.y * m.at.y + d.z * m.at.z};
    }
    s.cache->groundNormal = {0, 1, 0};
}

int32_t shadowRayEntCB(xEnt* ent, void* data) {
    Search& s = *static_cast<Search*>(data);
    if (!(ent->base.flags & XBASE_RECSHADOW) || !ent->model || !ent->model->data || !ent->model->mat) return 1;
    // The triangle callback gets only the Search, so the entity whose matrix it needs is passed
    // here, and entImproved is cleared to tell this entity's hits from earlier ones.
    s.ent = ent;
    s.entImproved = false;
    if ((s.cache->flags & 0x8) && ent->collType == XENT_COLLTYPE_NPC) {
        const uint32_t type = zNPCCommon_EntSelfType(ent);
        if ((type >> 8) == 0x4E5454) {  // "NTT": a totem
            totemGround(s, ent);
            if (s.entImproved) s.cache->groundEnt = ent;
            return 1;
        }
    }
    // The remembered triangle follows its entity through mat[0] alone, which cannot describe a
    // surface moved by several bones.
    if (ent->model->boneCount > 1) return 1;
    RpAtomic* atomic = ent->model->data;
    if (RwFrame* f = RpAtomicGetFrame(atomic)) {
        // The intersection test places the atomic by its frame, while the entity's current place
        // is in model->mat, so the frame has to be brought up to date first.
        RwFrameTransform(f, reinterpret_cast<const RwMatrix*>(ent->model->mat), rwCOMBINEREPLACE);
        RwFrameUpdateObjects(f);
    }
    RpIntersection is;
    is.type = rpINTERSECTLINE;
    is.t.line = s.line;
    RpAtomicForAllIntersections(atomic, &is, shadowRayModelCB, &s);
    // Set only when this entity's hit has just replaced the corners and normal, so that groundEnt
    // names the entity whose space they are in.
    if (s.entImproved) s.cache->groundEnt = ent;
    return 1;
}

void walkWorld(Search& s) {
    xEnv* env = g_xSceneCur ? g_xSceneCur->env : nullptr;
    if (!env || !env->geom) return;
    RpIntersection is;
    is.type = rpINTERSECTLINE;
    is.t.line = s.line;
    // A jsp takes precedence: when there is one, the world is not searched, even if the jsp has no
    // collision tree.
    if (env->geom->jsp) {
        if (env->geom->jsp->collTree) xClumpColl_ForAllIntersections(env->geom->jsp->collTree, &is, shadowRayCB, &s);
    } else if (env->geom->world) {
        RpCollisionWorldForAllIntersections(env->geom->world, &is, shadowRayCB, &s);
    }
}

void walkEntities(Search& s) {
    xLine3 ln = {{s.line.start.x, s.line.start.y, s.line.start.z}, {s.line.end.x, s.line.end.y, s.line.end.z}};
    xQCData qcd;
    xQuickCullForLine(&xqc_def_ctrl, &qcd, &ln);
    xVec3 start = ln.p1;
    xGridCheckPosition(&colls_grid, &start, &qcd, shadowRayEntCB, &s);
    xGridCheckPosition(&colls_oso_grid, &start, &qcd, shadowRayEntCB, &s);
    // The Search carries its best hit from grid to grid, so the nearest one wins over all of them.
    if (s.cache->flags & 0x8) xGridCheckPosition(&npcs_grid, &start, &qcd, shadowRayEntCB, &s);
}

// Searches the ground for the entity with its own receiver flag off, so that
// it never receives its own shadow.
void searchFor(xShadowSimpleCache* cache, xEnt* ent, const xVec3& p) {
    const uint16_t saved = ent->base.flags;
    ent->base.flags &= static_cast<uint16_t>(~XBASE_RECSHADOW);
    xVec3 pos = p;
    xShadowSimple_SceneCollide(cache, &pos, kSearchDepth);
    // Puts the whole flags word back, so an entity that was no receiver before does not become
    // one.
    ent->base.flags = saved;
    cache->lastPos = p;
}

const xVec3& positionOf(const xEnt* ent) { return ent->model->mat[0].pos; }

void placeAndBatch(xShadowSimpleCache* cache, xEnt* ent, float size, float widthFactor) {
    xShadowSimple_CalcCorners(cache, ent, size, widthFactor);
    xShadowSimple_AddVerts(cache);
}

}  // namespace

void xShadowSimple_Init() {
    std::memset(sCollQueue, 0, sizeof(sCollQueue));
    RwTexture* tex = static_cast<RwTexture*>(xSTFindAsset(xStrHash("shadow_round"), nullptr));
    sDefaultRaster = tex ? RwTextureGetRaster(tex) : nullptr;
    std::memset(sBatch, 0, sizeof(sBatch));
    std::memset(sBatchRaster, 0, sizeof(sBatchRaster));
    sBatchCount = 0;
    // Texture coordinates for corners 0, 1, 2, 1, 2, 3, the order xShadowSimple_AddVerts writes.
    // Corners 1 and 2 occur twice and have the same coordinates both times. They are set once
    // here, since batching changes only position and colour.
    static const float kU[6] = {0, 1, 0, 1, 0, 1}, kV[6] = {0, 0, 1, 0, 1, 1};
    for (int i = 0; i < kShadowSimpleMax * 6; ++i) {
        RwIm3DVertexSetNormal(&sBatch[i], 0, 1, 0);
        RwIm3DVertexSetU(&sBatch[i], kU[i % 6]);
        RwIm3DVertexSetV(&sBatch[i], kV[i % 6]);
    }
}

void xShadowSimple_CacheInit(xShadowSimpleCache* cache, xEnt* ent, uint8_t alpha) {
    std::memset(cache, 0, sizeof(*cache));
    cache->worldHeight = cache->height = kShadowNoGround;
    cache->flags = 0x4;
    cache->alpha = alpha;
    xModelInstance* model = ent ? ent->model : nullptr;
    if (!model || model->shadowCache != kUnsetShadowCache) return;
    RwRaster* texture = nullptr;
    uint16_t flags = 0;
    const uint32_t shdw = xPkrCode("SHDW");
    bool done = false;
    for (int32_t t = 0, tables = xSTAssetCountByType(shdw); t < tables && !done; ++t) {
        uint32_t size = 0;
        const uint8_t* data = static_cast<const uint8_t*>(xSTFindAssetByType(shdw, t, &size));
        if (!data || size < 4) continue;
        // A table is a count followed by 12-byte entries: model, texture, flags. The count is
        // capped by what the data can hold, so 40 bytes allow at most (40 - 4) / 12 = 3 entries.
        const uint32_t count = std::min<uint32_t>(be32(data), (size - 4) / 12);
        for (uint32_t e = 0; e < count && !done; ++e) {
            const uint8_t* entry = data + 4 + 12 * e;
            if (be32(entry) != model->modelID) continue;
            RwTexture* tex = static_cast<RwTexture*>(xSTFindAsset(be32(entry + 4), nullptr));
            if (!tex) {
                done = true;  // a missing texture counts as none and brings no flags
                break;
            }
            flags = static_cast<uint16_t>(be32(entry + 8));
            texture = RwTextureGetRaster(tex);
            // A texture without a raster leaves done false, and the search goes on to later
            // entries.
            if (texture) done = true;
        }
    }
    if (!texture) texture = sDefaultRaster;
    cache->raster = texture;
    // Added to the flags already there, so the pending first search is kept.
    cache->flags |= flags;
    // Replaces the unset mark even when no raster was found, so the tables are not searched again
    // for this model.
    model->shadowCache = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(texture));
}

void xShadowSimple_SceneCollide(xShadowSimpleCache* cache, xVec3* pos, float depth) {
    cache->worldHeight = cache->height = kShadowNoGround;
    cache->groundEnt = nullptr;
    cache->priority = 0;
    Search s;
    s.cache = cache;
    // Starting 0.1 above the position lets ground level with the entity, or slightly above it,
    // still be hit.
    s.line.start = {pos->x, pos->y + 0.1f, pos->z};
    s.line.end = {pos->x, pos->y - depth, pos->z};
    walkWorld(s);
    if (s.bestWorld != kShadowNoGround) {
        cache->worldHeight = s.line.start.y + s.bestWorld * (s.line.end.y - s.line.start.y);
        // Ending the line at the world hit leaves only entities above it to be found. From y = 5
        // with depth 10 the line runs from 5.1 to -5; a world hit at 0.5 moves the end to 0.05,
        // and an entity hit at 0.2 then lies at 5.1 - 0.2 * 5.05 = 4.09.
        s.line.end.y = cache->worldHeight;
    }
    walkEntities(s);
    if (cache->groundEnt)
        cache->height = s.line.start.y + s.bestEnt * (s.line.end.y - s.line.start.y);
    else
        cache->height = cache->worldHeight;
    // The world's normal is ready for use. An entity's is in model space, and its slope is worked
    // out when the quad is placed.
    if (cache->height != kShadowNoGround && !cache->groundEnt) {
        const xVec3& n = cache->groundNormal;
        // Rise per unit along x on the plane: a normal of (0.6, 0.8, 0) gives -0.75, so 2 units
        // along +x lead 1.5 down.
        cache->slopeX = -n.x / slopeDivisor(n.y);
        cache->slopeZ = -n.z / slopeDivisor(n.y);
    }
}

void xShadowSimple_CalcCorners(xShadowSimpleCache* cache, xEnt* ent, float size, float widthFactor) {
    if (cache->height == kShadowNoGround || !ent || !ent->model || !ent->model->mat) return;
    const xMat4x3& M = ent->model->mat[0];
    // Turned afresh for each placing, as the ground entity may have rotated since the triangle was
    // found.
    if (cache->groundEnt && cache->groundEnt->model && cache->groundEnt->model->mat) {
        xVec3 n = rotate(cache->groundEnt->model->mat[0], cache->groundNormal);
        xVec3Normalize(&n, &n);
        // The same guard as the re-fit's: a normal lying flat gives no infinite slope.
        cache->slopeX = -n.x / slopeDivisor(n.y);
        cache->slopeZ = -n.z / slopeDivisor(n.y);
    }
    // R and A reach from the centre to two neighbouring corners, their y taken from the slopes so
    // that the quad lies in the ground plane. The corners sit on the axes, so size is half the
    // diagonal: size 1 gives sides of about 1.41 on level ground.
    const float r = size, w = widthFactor, sx = cache->slopeX, sz = cache->slopeZ;
    xVec3 R, A;
    if (cache->flags & 0x1) {
        R = {M.right.x * r * w, sx * M.right.x * r * w + sz * M.right.z * r * w, M.right.z * r * w};
        A = {M.at.x * r, sx * M.at.x * r + sz * M.at.z * r, M.at.z * r};
    } else {
        R = {r * w, sx * r * w, 0};
        A = {0, sz * r, r};
    }
    const xVec3& p = M.pos;
    // Lifted slightly, as a quad at exactly the ground's depth would flicker against it.
    const float h = cache->height + 0.02f;
    cache->quad[0] = {p.x + R.x, h + R.y, p.z + R.z};
    cache->quad[1] = {p.x + A.x, h + A.y, p.z + A.z};
    cache->quad[2] = {p.x - A.x, h - A.y, p.z - A.z};
    cache->quad[3] = {p.x - R.x, h - R.y, p.z - R.z};
}

void xShadowSimple_AddVerts(xShadowSimpleCache* cache) {
    // Without ground the quad is stale or was never set, so nothing is batched. Shadows beyond
    // kShadowSimpleMax are left out for the frame.
    if (cache->height == kShadowNoGround || sBatchCount >= kShadowSimpleMax * 6) return;
    static const int kCorner[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        RwIm3DVertex& v = sBatch[sBatchCount + i];
        const xVec3& q = cache->quad[kCorner[i]];
        RwIm3DVertexSetPos(&v, q.x, q.y, q.z);
        RwIm3DVertexSetRGBA(&v, 0, 0, 0, cache->alpha);
    }
    sBatchRaster[sBatchCount / 6] = cache->raster;
    sBatchCount += 6;
}

void xShadowSimple_Add(xShadowSimpleCache* cache, xEnt* ent, float size, float widthFactor) {
    if (!cache || !ent || !ent->model || !ent->model->mat) return;
    const xVec3 p = positionOf(ent);
    // The first search runs at once instead of through the queue, because there is no triangle yet
    // to fit the quad to.
    if (cache->flags & 0x4) {
        cache->flags &= static_cast<uint16_t>(~0x4u);
        searchFor(cache, ent, p);
        if (cache->height != kShadowNoGround) placeAndBatch(cache, ent, size, widthFactor);
        return;
    }
    const bool moved = p.x != cache->lastPos.x || p.y != cache->lastPos.y || p.z != cache->lastPos.z;
    // A still entity is re-fitted too when it stands on another one, since that may have moved
    // beneath it. Without ground there is nothing to fit, but the cache still goes on to compete
    // for a search.
    if (cache->height != kShadowNoGround && (moved || cache->groundEnt)) {
        xVec3 c[3] = {cache->corners[0], cache->corners[1], cache->corners[2]};
        if (cache->groundEnt && cache->groundEnt->model && cache->groundEnt->model->mat) {
            const xMat4x3& gm = cache->groundEnt->model->mat[0];
            for (xVec3& v : c) v = toWorld(gm, v);
            xVec3 n = rotate(gm, cache->groundNormal);
            xVec3Normalize(&n, &n);
            cache->slopeX = -n.x / slopeDivisor(n.y);
            cache->slopeZ = -n.z / slopeDivisor(n.y);
        }
        for (int i = 0; i < 3; ++i) {
            const xVec3& a = c[i];
            const xVec3& b = c[(i + 1) % 3];
            // Sign of the position against edge a-b seen from above, for a triangle wound so that
            // its normal points up. With a = (0, 0) and b = (0, 1) in (x, z) the sum is -p.x, so x
            // = -1 gives 1: outside. The small margin keeps a point on the edge inside.
            if ((a.z - b.z) * (p.x - a.x) + (b.x - a.x) * (p.z - a.z) > 0.00001f) {
                cache->priority += 20;  // off its ground triangle
                break;
            }
        }
        // Height of the triangle's plane below the entity, extended past the edges when it has
        // left the triangle, until a new search finds the real ground.
        cache->height = c[0].y + cache->slopeX * (p.x - c[0].x) + cache->slopeZ * (p.z - c[0].z);
        cache->lastPos = p;
    }
    // The priority grows with each call until a search sets it back to 0, so a waiting shadow
    // gains on the others. One that moves off its triangle gains 26 in a call, one at rest on the
    // world 2.
    cache->priority += moved ? 6 : cache->groundEnt ? 3 : 2;
    for (int i = 0; i < kShadowSimpleQueue; ++i) {
        xShadowSimpleQueue& slot = sCollQueue[i];
        if (!slot.cache) {
            slot = {cache, cache->priority, ent, size, widthFactor};
            return;
        }
        // The shadow in the last slot loses its search and is batched with its old triangle. With
        // priorities 26 and 6 queued, a newcomer of 30 pushes out the 6 and moves the 26 back; one
        // of 9 just takes the place of the 6. Equal priorities leave the earlier one in front.
        if (slot.priority < cache->priority) {
            xShadowSimpleQueue& last = sCollQueue[kShadowSimpleQueue - 1];
            if (last.cache) placeAndBatch(last.cache, last.ent, last.size, last.widthFactor);
            for (int j = kShadowSimpleQueue - 1; j > i; --j) sCollQueue[j] = sCollQueue[j - 1];
            slot = {cache, cache->priority, ent, size, widthFactor};
            return;
        }
    }
    placeAndBatch(cache, ent, size, widthFactor);
}

void xShadowSimple_Render() {
    for (xShadowSimpleQueue& slot : sCollQueue) {
        if (!slot.cache) continue;
        if (slot.ent && slot.ent->model && slot.ent->model->mat) {
            // The search resets the priority and may change height and slope, so the quad is
            // placed after it.
            searchFor(slot.cache, slot.ent, positionOf(slot.ent));
            placeAndBatch(slot.cache, slot.ent, slot.size, slot.widthFactor);
        }
        // Cleared even if the entity has lost its model, so no pointer is kept into the next
        // frame.
        slot = {};
    }
    if (sBatchCount == 0) return;
    RwInt32 src, dst, shade, zwrite, vertexAlpha;
    RwRenderStateGet(rwRENDERSTATESRCBLEND, &src);
    RwRenderStateGet(rwRENDERSTATEDESTBLEND, &dst);
    RwRenderStateGet(rwRENDERSTATESHADEMODE, &shade);
    RwRenderStateGet(rwRENDERSTATEZWRITEENABLE, &zwrite);
    RwRenderStateGet(rwRENDERSTATEVERTEXALPHAENABLE, &vertexAlpha);
    RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(rwBLENDINVSRCCOLOR));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(rwBLENDDESTCOLOR));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(1));
    RwRenderStateSet(rwRENDERSTATESHADEMODE, iv(rwSHADEMODEGOURAUD));
    // Without depth writes the flat quads cannot hide what is drawn after them.
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, iv(0));
    // One list per run of shadows that share a texture.
    for (int32_t first = 0; first < sBatchCount;) {
        // Only neighbours are joined: rasters A, A, B, A make three lists.
        RwRaster* raster = sBatchRaster[first / 6];
        int32_t end = first + 6;
        while (end < sBatchCount && sBatchRaster[end / 6] == raster) end += 6;
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
        // RwIm3DEnd may only follow a successful transform, so both calls depend on its result.
        if (RwIm3DTransform(sBatch + first, static_cast<RwUInt32>(end - first), nullptr,
                            rwIM3D_VERTEXUV | rwIM3D_VERTEXRGBA | rwIM3D_VERTEXXYZ)) {
            RwIm3DRenderPrimitive(rwPRIMTYPETRILIST);
            RwIm3DEnd();
        }
        first = end;
    }
    RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(src));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(dst));
    RwRenderStateSet(rwRENDERSTATESHADEMODE, iv(shade));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, iv(zwrite));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(vertexAlpha));
    // Emptied after drawing; otherwise the next frame would add to these shadows until the batch
    // was full.
    sBatchCount = 0;
}

// Leaves out shadows still held in sCollQueue, which are batched only during xShadowSimple_Render,
// and is 0 after it.
int32_t xShadowSimple_BatchedVertices() { return sBatchCount; }
