#include "sdk/rw/rp_intersect.h"

#include <algorithm>
#include <vector>

RpAtomic* RpAtomicForAllIntersections(RpAtomic* atomic, RpIntersection* intersection,
                                      RpIntersectionCallBackAtomic callBack, void* data) {
    if (!atomic || !intersection || !callBack) return nullptr;
    if (intersection->type != rpINTERSECTLINE && intersection->type != rpINTERSECTSPHERE &&
        intersection->type != rpINTERSECTBOX)
        return nullptr;
    RpGeometry* g = atomic->geometry;
    if (!g || g->morphTargets.empty()) return atomic;
    const RwV3d* local = g->morphTargets[0].verts;
    std::vector<RwV3d> world(local ? static_cast<size_t>(std::max(g->numVertices, 0)) : 0);
    RwMatrix id;
    const RwMatrix* ltm = atomic->object.parent ? RwFrameGetLTM(atomic->object.parent) : RwMatrixSetIdentity(&id);
    if (local) RwV3dTransformPoints(world.data(), local, static_cast<RwInt32>(world.size()), ltm);
    for (size_t i = 0; i < g->triangles.size(); ++i) {
        const RpTriangle& t = g->triangles[i];
        if (t.vertIndex[0] >= world.size() || t.vertIndex[1] >= world.size() || t.vertIndex[2] >= world.size()) continue;
        RpCollisionTriangle tri;
        for (int k = 0; k < 3; ++k) tri.vertices[k] = &world[t.vertIndex[k]];
        RwReal distance = 0;
        if (!RpCollisionTriangleMeets(intersection, tri.vertices, &tri.normal, &distance)) continue;
        tri.point = *tri.vertices[0];
        tri.index = static_cast<RwInt32>(i);
        if (!callBack(intersection, nullptr, &tri, distance, data)) break;
    }
    return atomic;
}
