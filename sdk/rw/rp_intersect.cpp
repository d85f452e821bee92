/*
 * Reports an atomic's triangles that meet a primitive, in world space, although the search itself
 * runs in model space. The public function fixes the atomic's world matrix in a small context
 * record and starts the model-space walk; an adapter converts each hit and forwards it to the
 * caller's callback.
 */
#include "sdk/rw/rp_intersect.h"

namespace {
struct WorldWalk {
    RpIntersectionCallBackAtomic cb;
    void* data;
    RwMatrix ltm;
};

RwV3d toWorld(const RwMatrix& m, const RwV3d& p)
{
    return RwV3d{p.x * m.right.x + p.y * m.up.x + p.z * m.at.x + m.pos.x,
                 p.x * m.right.y + p.y * m.up.y + p.z * m.at.y + m.pos.y,
                 p.x * m.right.z + p.y * m.up.z + p.z * m.at.z + m.pos.z};
}

// The model-space triangle handed on in world space.
RpCollisionTriangle* worldTriangle(RpIntersection* is, RpCollisionTriangle* tri, RwReal distance, void* data)
{
    WorldWalk& w = *static_cast<WorldWalk*>(data);
    // The reported vertices point into this local array, so a callback must copy the corners it
    // wants to keep.
    RwV3d corners[3];
    RpCollisionTriangle out;
    for (int k = 0; k < 3; ++k) {
        corners[k] = toWorld(w.ltm, *tri->vertices[k]);
        out.vertices[k] = &corners[k];
    }
    // The normal is worked out from the transformed corners, so it fits the world-space triangle
    // even under a scaling matrix.
    out.normal = RpCollisionTriangleNormal(out.vertices[0], out.vertices[1], out.vertices[2]);
    out.point = corners[0];
    out.index = tri->index;
    // Turns the caller's null into a null for the inner walk, which ends it.
    return w.cb(is, nullptr, &out, distance, w.data) ? tri : nullptr;
}
}  // namespace

RpAtomic* RpAtomicForAllIntersections(RpAtomic* atomic, RpIntersection* intersection,
                                      RpIntersectionCallBackAtomic callBack, void* data) {
    if (!atomic || !intersection || !callBack) return nullptr;
    if (intersection->type != rpINTERSECTLINE && intersection->type != rpINTERSECTSPHERE &&
        intersection->type != rpINTERSECTBOX)
        return nullptr;
    RpGeometry* g = atomic->geometry;
    // Nothing to test counts as a completed walk without hits, not as an error.
    if (!g || g->morphTargets.empty()) return atomic;
    WorldWalk w = {callBack, data, {}};
    if (RwFrame* frame = RpAtomicGetFrame(atomic))
        w.ltm = *RwFrameGetLTM(frame);
    else
        RwMatrixSetIdentity(&w.ltm);
    // The walk in model space (through the geometry's collision tree when it
    // has one); each triangle met is handed on in world space.
    RpIntersectionCallBackGeometryTriangle inner = worldTriangle;
    RpAtomicForAllIntersections(atomic, intersection, inner, &w);
    return atomic;
}
