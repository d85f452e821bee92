#include <algorithm>
#include <vector>
#include <cmath>

#include "sdk/rw/rp_clump.h"
#include "sdk/rw/world/rpcollis.h"

namespace {
RwV3d transformPoint(const RwMatrix& m, const RwV3d& p)
{
    return RwV3d{p.x * m.right.x + p.y * m.up.x + p.z * m.at.x + m.pos.x,
                 p.x * m.right.y + p.y * m.up.y + p.z * m.at.y + m.pos.y,
                 p.x * m.right.z + p.y * m.up.z + p.z * m.at.z + m.pos.z};
}

// The primitive in the atomic's model space.
bool toLocal(const RpIntersection& world, const RwMatrix& inverse, RwReal scale, RpIntersection* local)
{
    local->type = world.type;
    switch (world.type) {
    case rpINTERSECTLINE:
        local->t.line = {transformPoint(inverse, world.t.line.start), transformPoint(inverse, world.t.line.end)};
        return true;
    case rpINTERSECTSPHERE:
        local->t.sphere.center = transformPoint(inverse, world.t.sphere.center);
        local->t.sphere.radius = scale > 0 ? world.t.sphere.radius / scale : world.t.sphere.radius;
        return true;
    case rpINTERSECTBOX: {
        RwBBox b = {{-1e38f, -1e38f, -1e38f}, {1e38f, 1e38f, 1e38f}};
        for (int i = 0; i < 8; ++i) {
            RwV3d c = {(i & 1) ? world.t.box.sup.x : world.t.box.inf.x, (i & 2) ? world.t.box.sup.y : world.t.box.inf.y,
                       (i & 4) ? world.t.box.sup.z : world.t.box.inf.z};
            RwV3d p = transformPoint(inverse, c);
            b.sup = {std::max(b.sup.x, p.x), std::max(b.sup.y, p.y), std::max(b.sup.z, p.z)};
            b.inf = {std::min(b.inf.x, p.x), std::min(b.inf.y, p.y), std::min(b.inf.z, p.z)};
        }
        local->t.box = b;
        return true;
    }
    default:
        return false;
    }
}
}  // namespace

RpAtomic* RpAtomicForAllIntersections(RpAtomic* atomic, RpIntersection* intersection,
                                      RpIntersectionCallBackGeometryTriangle callBack, void* data)
{
    if (!atomic || !intersection || !callBack) return nullptr;
    RpGeometry* g = atomic->geometry;
    if (!g || g->morphTargets.empty()) return nullptr;
    RwMatrix inverse;
    RwMatrixSetIdentity(&inverse);
    RwReal scale = 1.0f;
    if (RwFrame* frame = RpAtomicGetFrame(atomic)) {
        const RwMatrix* ltm = RwFrameGetLTM(frame);
        RwMatrixInvert(&inverse, ltm);
        scale = RwV3dLength(&ltm->right);
    }
    RpIntersection local;
    if (!toLocal(*intersection, inverse, scale, &local)) return nullptr;
    RwV3d* verts = g->morphTargets[0].verts;
    const size_t numVerts = verts ? static_cast<size_t>(std::max(g->numVertices, 0)) : 0;
    for (size_t i = 0; i < g->triangles.size(); ++i) {
        const RpTriangle& t = g->triangles[i];
        if (t.vertIndex[0] >= numVerts || t.vertIndex[1] >= numVerts || t.vertIndex[2] >= numVerts)
            continue;
        RpCollisionTriangle tri;
        for (int k = 0; k < 3; ++k) tri.vertices[k] = &verts[t.vertIndex[k]];
        RwReal distance = 0;
        bool meets = false;
        if (local.type == rpINTERSECTLINE) {
            meets = RpCollisionLineHitsTriangle(&local.t.line, tri.vertices[0], tri.vertices[1], tri.vertices[2],
                                                &distance);
            tri.normal = RpCollisionTriangleNormal(tri.vertices[0], tri.vertices[1], tri.vertices[2]);
        } else if (local.type == rpINTERSECTSPHERE) {
            meets = RpCollisionSphereHitsTriangle(&local.t.sphere, tri.vertices[0], tri.vertices[1], tri.vertices[2],
                                                  &tri.normal, &distance);
            distance = local.t.sphere.radius > 0 ? distance / local.t.sphere.radius : 0.0f;
        } else {
            meets = RpCollisionBoxHitsTriangle(&local.t.box, tri.vertices[0], tri.vertices[1], tri.vertices[2]);
            tri.normal = RpCollisionTriangleNormal(tri.vertices[0], tri.vertices[1], tri.vertices[2]);
        }
        if (!meets) continue;
        tri.point = *tri.vertices[0];
        tri.index = RwInt32(i);
        if (!callBack(intersection, &tri, distance, data)) break;
    }
    return atomic;
}
