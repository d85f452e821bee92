/*
 * Finds the triangles of an atomic's geometry that meet a world-space primitive. The primitive is
 * taken into model space once through the inverse of the frame's matrix, so the vertices are
 * tested as stored. An AtomicWalk carries both forms of the primitive and the callback to
 * visitTriangle, which is reached either through the leaves of the geometry's collision tree or by
 * a plain loop over the triangles. A null from the callback ends either route.
 */
#include <algorithm>
#include <vector>
#include <cmath>

#include "sdk/rw/rp_clump.h"
#include "sdk/rw/world/rpcollis.h"
#include "sdk/rw/world/rpcollis_tree.h"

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
        // Model space is smaller by the frame's scale, so a radius of 3 under a scale of 2 becomes
        // 1.5. A single factor fits only a uniformly scaled frame.
        local->t.sphere.radius = scale > 0 ? world.t.sphere.radius / scale : world.t.sphere.radius;
        return true;
    case rpINTERSECTBOX: {
        // The first braces are sup, the second inf. Both start inside out so that the first corner
        // replaces them.
        RwBBox b = {{-1e38f, -1e38f, -1e38f}, {1e38f, 1e38f, 1e38f}};
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i choose the corner: 5 takes sup.x, inf.y and sup.z. The box
            // around the eight moved corners can be larger than the original: one reaching from -1
            // to 1, turned 45 degrees about z, reaches about 1.41 in x and y, so triangles just
            // outside the caller's box may be reported.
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

namespace {
struct AtomicWalk {
    RpIntersection* world;  // as the caller gave it
    RpIntersection local;   // in the atomic's model space
    RpGeometry* geometry;
    RpIntersectionCallBackGeometryTriangle cb;
    void* data;
};

// One triangle against the model-space primitive; false once the callback stopped.
bool visitTriangle(AtomicWalk& w, RwUInt32 i)
{
    RwV3d* verts = RpMorphTargetGetVertices(&w.geometry->morphTargets[0]);
    // Without vertices the count is 0, so each triangle fails the index check below and the null
    // pointer is not used.
    const size_t numVerts = verts ? size_t(std::max(w.geometry->numVertices, 0)) : 0;
    // True here means carry on: a triangle that cannot be tested is skipped without ending the
    // walk.
    if (i >= w.geometry->triangles.size()) return true;
    const RpTriangle& t = w.geometry->triangles[i];
    if (t.vertIndex[0] >= numVerts || t.vertIndex[1] >= numVerts || t.vertIndex[2] >= numVerts)
        return true;
    RpCollisionTriangle tri;
    for (int k = 0; k < 3; ++k) tri.vertices[k] = &verts[t.vertIndex[k]];
    RwReal distance = 0;
    bool meets = false;
    const RpIntersection& local = w.local;
    if (local.type == rpINTERSECTLINE) {
        meets = RpCollisionLineHitsTriangle(&local.t.line, tri.vertices[0], tri.vertices[1], tri.vertices[2], &distance);
        tri.normal = RpCollisionTriangleNormal(tri.vertices[0], tri.vertices[1], tri.vertices[2]);
    } else if (local.type == rpINTERSECTSPHERE) {
        meets = RpCollisionSphereHitsTriangle(&local.t.sphere, tri.vertices[0], tri.vertices[1], tri.vertices[2],
                                              &tri.normal, &distance);
        // Turned into a share of the radius, as the world walk does. Distance and radius are both
        // in model units, so the frame's scale cancels out.
        distance = local.t.sphere.radius > 0 ? distance / local.t.sphere.radius : 0.0f;
    } else {
        meets = RpCollisionBoxHitsTriangle(&local.t.box, tri.vertices[0], tri.vertices[1], tri.vertices[2]);
        tri.normal = RpCollisionTriangleNormal(tri.vertices[0], tri.vertices[1], tri.vertices[2]);
    }
    if (!meets) return true;
    tri.point = *tri.vertices[0];
    tri.index = RwInt32(i);
    // The callback gets the caller's world-space primitive, while the triangle's normal, point and
    // vertices are in model space.
    return w.cb(w.world, &tri, distance, w.data) != nullptr;
}

int visitLeaf(RwInt32 numPolygons, RwInt32 triOffset, void* data)
{
    AtomicWalk& w = *static_cast<AtomicWalk*>(data);
    const RpCollisionData* cd = w.geometry->collisionData;
    for (RwInt32 k = 0; k < numPolygons; ++k) {
        // A leaf names a run of triangleMap entries, and those hold the triangle numbers. An
        // offset below zero turns into a huge unsigned value and is stopped by the bound check.
        RwUInt32 entry = RwUInt32(triOffset + k);
        if (entry >= cd->numTriangles) break;
        // Zero tells the tree walk to stop, as the callback has asked.
        if (!visitTriangle(w, cd->triangleMap[entry])) return 0;
    }
    return 1;
}

// The leaves of the geometry's collision tree the primitive can reach.
void walkTree(AtomicWalk& w)
{
    RpCollBSPTree* tree = w.geometry->collisionData->tree;
    const RpIntersection& local = w.local;
    if (local.type == rpINTERSECTLINE) {
        RpV3dGradient grad;
        RpV3dGradientFromLine(&grad, &local.t.line);
        _rpCollBSPTreeForAllLineLeafNodeIntersections(tree, &local.t.line, &grad, visitLeaf, &w);
        return;
    }
    RwBBox box = local.t.box;
    // The tree walk takes only lines and boxes, so a sphere goes in as its enclosing box. Leaves
    // near the corners may be reached needlessly; visitTriangle still applies the exact sphere
    // test.
    if (local.type == rpINTERSECTSPHERE) {
        const RwSphere& s = local.t.sphere;
        box = {{s.center.x + s.radius, s.center.y + s.radius, s.center.z + s.radius},
               {s.center.x - s.radius, s.center.y - s.radius, s.center.z - s.radius}};
    }
    _rpCollBSPTreeForAllBoxLeafNodeIntersections(tree, &box, visitLeaf, &w);
}
}  // namespace

RpAtomic* RpAtomicForAllIntersections(RpAtomic* atomic, RpIntersection* intersection,
                                      RpIntersectionCallBackGeometryTriangle callBack, void* data)
{
    if (!atomic || !intersection || !callBack) return nullptr;
    RpGeometry* g = atomic->geometry;
    if (!g || g->morphTargets.empty()) return nullptr;
    RwMatrix inverse;
    // An atomic without a frame keeps this identity and the scale of 1, so its model space is
    // taken as world space.
    RwMatrixSetIdentity(&inverse);
    RwReal scale = 1.0f;
    if (RwFrame* frame = RpAtomicGetFrame(atomic)) {
        const RwMatrix* ltm = RwFrameGetLTM(frame);
        RwMatrixInvert(&inverse, ltm);
        // Measured on the frame's matrix, not on the inverse, which is why toLocal divides by it.
        scale = RwV3dLength(&ltm->right);
    }
    AtomicWalk w = {intersection, {}, g, callBack, data};
    if (!toLocal(*intersection, inverse, scale, &w.local)) return nullptr;
    // The collision plug-in's tree, when the geometry has one, narrows the
    // triangles to those of the leaves the primitive reaches.
    if (g->collisionData && g->collisionData->tree) {
        walkTree(w);
        return atomic;
    }
    for (size_t i = 0; i < g->triangles.size(); ++i)
        if (!visitTriangle(w, RwUInt32(i))) break;
    return atomic;
}
