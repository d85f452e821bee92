/*
 * Finds where a moving sphere first touches a triangle, sphere, box, the world, a model or the
 * entities in the collision grids. xSweptSpherePrepare must come first, as it builds the matrices
 * that bring each shape into the sweep's frame. An accepted contact lowers nearest, so several
 * tests can run on one record and the closest contact remains. Scene calls walk grids whose
 * callback picks a model, sphere or box test per entity. File-level variables carry context to the
 * callbacks, so sweeps must not overlap on different threads. xSweptSphereGetResults turns the
 * local contact into world space.
 */
#include "engine/collision/xSweptSphere.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/collision/xClumpColl.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xJSP.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/env/xEnv.h"
#include "engine/grid/xGrid.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/scene/xSceneQuery.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/world/rpcollis.h"
#include "sdk/rw/world/rpcollis_tree.h"

namespace {
// Shared by one scene-level call and its callbacks.
xEnt* sMover = nullptr;
uint8_t sTypeMask = 0;
bool sSkipMoving = false;
// Raised by the triangle callbacks and cleared when a world or model test begins. A grid walk runs
// model tests, which clear it again, so entity hits are kept in a flag of their own.
int32_t sSweptSphereHitFound = 0;
int32_t sSweptSphereEntFound = 0;
const xClumpCollBSPTree* sTree = nullptr;
RpGeometry* sGeometry = nullptr;

// invFrame takes world points, except during xSweptSphereToModel, which swaps in a matrix that
// takes model points; the triangle test works unchanged for both.
xVec3 toSweep(const xSweptSphere& s, const xVec3& p)
{
    xVec3 o;
    xMat4x3Toworld(&o, &s.invFrame, &p);
    return o;
}

float rsqrt(float x) { return 1.0f / std::sqrt(x); }

// The edge and corner steps over a polygon's corners in sweep space.
int32_t edgesAndCorners(xSweptSphere* s, const xVec3* c, int n, const xVec3& normal)
{
    float r = s->radius;
    float r2 = r * r;
    int bestEdge = -1;
    int bestCorner = -1;
    float bestFraction = 0.0f;
    // Corner i is tested with the edge that starts at it. Both continue statements skip the corner
    // as well: if the edge's whole line stays r or more from the axis, or is first touched no
    // sooner than nearest, its corner cannot do better.
    for (int i = 0; i < n; ++i) {
        const xVec3& P = c[i];
        xVec3 e = c[(i + 1) % n] - P;
        float L = e.x * e.x + e.y * e.y;
        // An edge along the sweep (or one the sweep's frame cannot see) leaves
        // only its corner to test.
        if (L >= 0.001f) {
            // Seen along the sweep, the edge's line passes the axis at squared distance h2. With P
            // = (0.5, -1, 5) and e = (0, 2, 0), cr is -1, L is 4 and h2 is 0.25.
            float cr = P.y * e.x - P.x * e.y;
            float h2 = cr * cr / L;
            if (h2 >= r2) continue;
            // w is the sweep direction with its part along the edge removed, so it is
            // perpendicular to the edge. Contact comes when the centre is still sqrt(r2 - h2)
            // short of the line along w: in the example with r = 1, t = 5 - 0.866 = 4.134.
            xVec3 w = {-e.x * e.z, -e.y * e.z, L};
            float wl = w.length();
            if (wl >= 0.000001f && w.z / wl >= 0.000001f) {
                w *= 1.0f / wl;
                float t = (w.dot(P) - std::sqrt(r2 - h2)) / w.z;
                if (t >= s->nearest) continue;
                if (t > -r) {
                    float u = (xVec3{0.0f, 0.0f, t} - P).dot(e);
                    float e2 = e.length2();
                    if (u > 0.0f && u < e2) {
                        s->nearest = t;
                        bestEdge = i;
                        bestCorner = -1;
                        bestFraction = u / e2;
                    }
                }
            }
        }
        // The corner is touched when the centre is sqrt(k) before it. For r = 1 and P = (0.6, 0,
        // 5), k = 0.64 and z = 4.2.
        float k = r2 - P.x * P.x - P.y * P.y;
        if (k > 0.0f) {
            float z = P.z - std::sqrt(k);
            if (z > -r && z < s->nearest) {
                s->nearest = z;
                bestCorner = i;
                bestEdge = -1;
            }
        }
    }
    if (bestCorner >= 0) {
        s->localContact = c[bestCorner];
    } else if (bestEdge >= 0) {
        const xVec3& P = c[bestEdge];
        s->localContact = P + (c[(bestEdge + 1) % n] - P) * bestFraction;
    } else {
        return 0;
    }
    s->localPolyNormal = normal;
    return 1;
}

// A triangle in sweep space (corners already through the sweep's inverse frame).
int32_t sweepTriangle(xSweptSphere* s, const xVec3& a, const xVec3& b, const xVec3& c)
{
    float r = s->radius;
    if ((a.x <= -r && b.x <= -r && c.x <= -r) || (a.x >= r && b.x >= r && c.x >= r) ||
        (a.y <= -r && b.y <= -r && c.y <= -r) || (a.y >= r && b.y >= r && c.y >= r) ||
        (a.z <= 0.0f && b.z <= 0.0f && c.z <= 0.0f))
        return 0;
    float zfar = s->nearest + r;
    if (a.z >= zfar && b.z >= zfar && c.z >= zfar) return 0;
    xVec3 n = (b - a).cross(c - a);
    n *= rsqrt(n.length2());
    // A triangle with no area has a zero cross product; scaling it by the infinite rsqrt(0) gives
    // NaN, which is caught here.
    if (std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z)) return 0;
    // Signed distances to the plane from the centre at the start and at nearest. If both are r or
    // more on the same side, the sphere never reaches the plane.
    float d1 = a.dot(n);
    float d2 = d1 - n.z * s->nearest;
    if ((d1 >= r && d2 >= r) || (d1 <= -r && d2 <= -r)) return 0;

    if (std::fabs(n.z) > 0.001f) {
        // First touch of the plane. With n = (0, 0, -1), d1 = -5 and r = 1, t = 5 - 1 = 4 and p =
        // (0, 0, 5). No edge or corner can be touched before the plane, so a t at or past nearest
        // ends the test.
        float t = d1 / n.z - std::fabs(r / n.z);
        if (t >= s->nearest || t <= -r) return 0;
        xVec3 p = n.z >= 0.0f ? xVec3{0.0f, 0.0f, t} + n * r : xVec3{0.0f, 0.0f, t} - n * r;
        // Project onto the plane that drops the normal's largest component.
        float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        auto uv = [&](const xVec3& v) -> std::pair<float, float> {
            if (ax > ay && ax > az) return {v.y, v.z};
            if (ay > az) return {v.x, v.z};
            return {v.x, v.y};
        };
        auto [au, av] = uv(a);
        auto [bu, bv] = uv(b);
        auto [cu, cv] = uv(c);
        auto [pu, pv] = uv(p);
        // Each value tells which side of an edge p lies on. Equal signs mean inside, and testing
        // both signs accepts either winding; the tolerance keeps contacts on the outline.
        float e0 = (bu - au) * (pv - av) - (bv - av) * (pu - au);
        float e1 = (cu - bu) * (pv - bv) - (cv - bv) * (pu - bu);
        float e2 = (au - cu) * (pv - cv) - (av - cv) * (pu - cu);
        if ((e0 >= -0.00001f && e1 >= -0.00001f && e2 >= -0.00001f) ||
            (e0 <= 0.00001f && e1 <= 0.00001f && e2 <= 0.00001f)) {
            s->nearest = t;
            s->localContact = p;
            s->localPolyNormal = n;
            return 1;
        }
    }
    xVec3 corners[3] = {a, b, c};
    return edgesAndCorners(s, corners, 3, n);
}

// A world triangle met by the sweep's box.
RpCollisionTriangle* SweptSphereHitsEnvCB(RpIntersection*, RpWorldSector* sector, RpCollisionTriangle* tri,
                                          RwReal, void* data)
{
    xSweptSphere* s = static_cast<xSweptSphere*>(data);
    xVec3* v[3];
    for (int k = 0; k < 3; ++k) v[k] = reinterpret_cast<xVec3*>(tri->vertices[k]);
    if (xSweptSphereToTriangle(s, v[0], v[1], v[2])) {
        s->materialId = sector && tri->index >= 0 && tri->index < sector->numPolygons
                            ? sector->polygons[tri->index].matIndex
                            : 0;
        // This contact is nearer than any entity hit recorded before, so that entity must no
        // longer be reported.
        s->hitObject = nullptr;
        s->hitModel = nullptr;
        sSweptSphereHitFound = 1;
    }
    // A null return would end the RenderWare iteration, yet a later triangle may be nearer.
    return tri;
}

int32_t SweptSphereLeafNodeCB(xClumpCollBSPTriangle* first, void* data)
{
    xSweptSphere* s = static_cast<xSweptSphere*>(data);
    const xClumpCollBSPTree* tree = sTree;
    // The leaf names only its first triangle; the run goes on until one lacks kClumpCollTriMore. A
    // filtered triangle is not tested, but its flag still counts.
    for (uint32_t i = uint32_t(first - tree->triangles); i < tree->triangleCount; ++i) {
        xClumpCollBSPTriangle* tri = &tree->triangles[i];
        if (tri->flags & xClumpColl_FilterFlags) {
            xVec3* c[3];
            xClumpColl_TriangleCorners(tree, tri, c);
            if (xSweptSphereToTriangle(s, c[0], c[1], c[2])) {
                s->materialId = tri->matIndex;
                s->hitObject = nullptr;
                s->hitModel = nullptr;
                sSweptSphereHitFound = 1;
            }
        }
        if (!(tri->flags & kClumpCollTriMore)) break;
    }
    return 1;
}

// One geometry triangle, its corners from morph target 0.
void sweepGeometryTriangle(xSweptSphere* s, RwUInt32 index)
{
    RpGeometry* g = sGeometry;
    if (index >= g->triangles.size()) return;
    const RwV3d* v = RpMorphTargetGetVertices(&g->morphTargets[0]);
    const size_t numVerts = v ? size_t(std::max(g->numVertices, 0)) : 0;
    const RpTriangle& t = g->triangles[index];
    if (t.vertIndex[0] >= numVerts || t.vertIndex[1] >= numVerts || t.vertIndex[2] >= numVerts) return;
    xVec3 c[3];
    for (int k = 0; k < 3; ++k) c[k] = {v[t.vertIndex[k]].x, v[t.vertIndex[k]].y, v[t.vertIndex[k]].z};
    if (xSweptSphereToTriangle(s, &c[0], &c[1], &c[2])) sSweptSphereHitFound = 1;
}

int SweptSphereModelCB(RwInt32 numPolygons, RwInt32 triOffset, void* data)
{
    xSweptSphere* s = static_cast<xSweptSphere*>(data);
    const RpCollisionData* cd = sGeometry->collisionData;
    for (RwInt32 k = 0; k < numPolygons; ++k) {
        RwUInt32 entry = RwUInt32(triOffset + k);
        if (entry >= cd->numTriangles) break;
        sweepGeometryTriangle(s, cd->triangleMap[entry]);
    }
    return 1;
}

xModelInstance* collisionModel(xEnt* ent) { return ent->collModel ? ent->collModel : ent->model; }

bool movingThisFrame(xEnt* ent)
{
    xModelInstance* cm = collisionModel(ent);
    if (cm && (cm->flags & kModelAnimCollision)) return true;
    if (!ent->frame || !ent->model || !ent->model->mat) return false;
    // The frame's matrix is compared exactly with the one the model still holds, so the slightest
    // difference in these components counts as movement.
    const xMat4x3& f = ent->frame->mat;
    const xMat4x3& m = ent->model->mat[0];
    return f.pos.x != m.pos.x || f.pos.y != m.pos.y || f.pos.z != m.pos.z || f.right.x != m.right.x ||
           f.right.y != m.right.y || f.right.z != m.right.z || f.up.y != m.up.y || f.up.z != m.up.z ||
           f.at.z != m.at.z;
}

// The sweep's ray against the entity's bound grown by the radius.
bool broadTest(const xSweptSphere& s, const xEnt* ent, const xRay3& ray)
{
    const xBound& b = ent->bound;
    switch (b.type) {
    case k_XBOUNDTYPE_SPHERE: {
        xSphere grown = {b.sph.center, b.sph.r + s.radius};
        return xRayHitsSphereFast(&ray, &grown);
    }
    case k_XBOUNDTYPE_BOX: {
        xBox grown = b.box.box;
        grown.upper += s.radius;
        grown.lower -= s.radius;
        return xRayHitsBoxFast(&ray, &grown);
    }
    case k_XBOUNDTYPE_OBB: {
        if (!b.mat) return false;
        // The ray is taken into the box's own units, so lengths are divided by the scale, which is
        // read from the right axis and used for all three. At scale 2, a radius of 1 grows the box
        // by 0.5 and a max_t of 10 becomes 5.
        float sc = b.mat->right.length();
        if (!(sc > 0.0f)) return false;
        xMat4x3 unit = *b.mat;
        xMat3x3Normalize(&unit, b.mat);
        unit.pos = b.mat->pos;
        xRay3 local = ray;
        xMat4x3Tolocal(&local.origin, &unit, &ray.origin);
        xMat3x3Tolocal(&local.dir, &unit, &ray.dir);
        local.origin *= 1.0f / sc;
        local.max_t = ray.max_t / sc;
        xBox grown = b.box.box;
        grown.upper += s.radius / sc;
        grown.lower -= s.radius / sc;
        return xRayHitsBoxFast(&local, &grown);
    }
    default:
        return false;
    }
}

struct EntWalk {
    xSweptSphere* sws;
    xRay3 ray;
};

int32_t SweptSphereHitsEntCB(xEnt* ent, void* data)
{
    EntWalk& w = *static_cast<EntWalk*>(data);
    xSweptSphere* s = w.sws;
    if (!xQuickCullIsects(&ent->bound.qcd, &s->cullData) || ent == sMover || !(ent->chkby & sTypeMask)) return 1;
    if (sSkipMoving && movingThisFrame(ent)) return 1;
    bool hit = false;
    if (ent->collLev == k_XENT_COLLLEV_TRIANGLES) {
        xModelInstance* cm = collisionModel(ent);
        if (cm && cm->data && cm->mat && broadTest(*s, ent, w.ray)) {
            bool animated = cm->flags & kModelAnimCollision;
            if (animated) xModelAnimCollApply(*cm);
            hit = xSweptSphereToModel(s, cm->data, reinterpret_cast<RwMatrixTag*>(cm->mat)) != 0;
            if (animated) xModelAnimCollRestore(*cm);
        }
    } else {
        const xBound& b = ent->bound;
        if (b.type == k_XBOUNDTYPE_SPHERE) {
            xSphere sph = b.sph;
            hit = xSweptSphereToSphere(s, &sph) != 0;
        } else if (b.type == k_XBOUNDTYPE_BOX) {
            xBox box = b.box.box;
            hit = xSweptSphereToBox(s, &box, nullptr) != 0;
        } else if (b.type == k_XBOUNDTYPE_OBB && b.mat) {
            xBox box = b.box.box;
            hit = xSweptSphereToBox(s, &box, b.mat) != 0;
        }
    }
    if (hit) {
        // Every test accepts only a contact nearer than the last, so the entity written last is
        // the nearest one.
        s->hitObject = ent;
        // The visible model of the entity touched, also for a bound contact.
        s->hitModel = ent->model;
        sSweptSphereEntFound = 1;
    }
    return 1;
}

void walkGrid(xGrid* grid, xSweptSphere* s)
{
    xBound bound = {};
    bound.type = k_XBOUNDTYPE_BOX;
    bound.box.box = s->bounds;
    bound.box.center = (s->bounds.upper + s->bounds.lower) * 0.5f;
    EntWalk w = {s, {}};
    w.ray.origin = s->start;
    w.ray.dir = (s->end - s->start) * (1.0f / std::max(s->length, 0.00001f));
    w.ray.min_t = 0.0f;
    w.ray.max_t = s->length;
    w.ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
    xGridCheckBound(grid, &bound, &s->cullData, SweptSphereHitsEntCB, &w);
}

enum Grids : uint32_t {
    kWorld = 0x1,
    kStatic = 0x2,
    kOversize = 0x4,
    kNPC = 0x8,
};

int32_t sceneCall(xSweptSphere* s, xScene* sc, xEnt* mover, uint8_t mask, uint32_t what)
{
    if (s->length == 0.0f) return 0;
    sSweptSphereEntFound = 0;
    sMover = mover;
    sTypeMask = mask;
    int32_t world = 0;
    // The result is kept in a local because model tests during the grid walks reset
    // sSweptSphereHitFound. A world contact also lowers nearest, so entities beyond it are
    // rejected.
    if ((what & kWorld) && sc && sc->env) world = xSweptSphereToEnv(s, sc->env);
    if (what & kStatic) walkGrid(&colls_grid, s);
    if (what & kOversize) walkGrid(&colls_oso_grid, s);
    if (what & kNPC) walkGrid(&npcs_grid, s);
    sMover = nullptr;
    return (world || sSweptSphereEntFound) ? 1 : 0;
}
}  // namespace

void xSweptSpherePrepare(xSweptSphere* s, xVec3* start, xVec3* end, float radius)
{
    s->start = *start;
    s->end = *end;
    s->radius = radius;
    xVec3 d = *end - *start;
    s->length = d.length();
    // Too short a move has no usable direction, and the negated test also catches NaN. The frame
    // and bounds stay unwritten, so every test first checks for length 0.
    if (!(s->length >= 0.0001f)) {
        s->length = 0.0f;
        s->nearest = 0.0f;
        return;
    }
    s->frame.at = d * (1.0f / s->length);
    // Both forms are perpendicular to d. For d = (0, 0, 10) the first gives (0, 10, 0), where the
    // second would give a zero vector that cannot be normalized.
    if (std::fabs(d.z) > std::fabs(d.x) && std::fabs(d.z) > std::fabs(d.y))
        s->frame.up = {0.0f, d.z, -d.y};
    else
        s->frame.up = {-d.y, d.x, 0.0f};
    s->frame.up *= 1.0f / s->frame.up.length();
    s->frame.right = s->frame.up.cross(s->frame.at);
    s->frame.pos = *start;
    s->frame.flags = 0;
    s->frame.pad1 = s->frame.pad2 = s->frame.pad3 = 0;
    xMat4x3OrthoInv(&s->invFrame, &s->frame);
    // Tests accept only t below nearest, so contacts at or past the end of the segment are ignored
    // and an unchanged value means no hit.
    s->nearest = s->length;
    s->hitObject = nullptr;
    s->hitModel = nullptr;
    s->bounds.lower = {std::min(start->x, end->x) - radius, std::min(start->y, end->y) - radius,
                       std::min(start->z, end->z) - radius};
    s->bounds.upper = {std::max(start->x, end->x) + radius, std::max(start->y, end->y) + radius,
                       std::max(start->z, end->z) + radius};
    xQuickCullForBox(&s->cullData, &s->bounds);
    xVec3 side = s->bounds.upper - s->bounds.lower;
    s->maxExtent = std::max({side.x, side.y, side.z});
}

int32_t xSweptSphereToTriangle(xSweptSphere* s, xVec3* v0, xVec3* v1, xVec3* v2)
{
    if (s->length == 0.0f) return 0;
    return sweepTriangle(s, toSweep(*s, *v0), toSweep(*s, *v1), toSweep(*s, *v2));
}

int32_t xSweptSphereToSphere(xSweptSphere* s, xSphere* sph)
{
    if (s->length == 0.0f) return 0;
    // Growing the other sphere by the radius reduces this to a point moving along the axis. With
    // radius 1, sph->r 3 and C = (0, 0, 10), R = 4 and t = 6.
    xVec3 C = toSweep(*s, sph->center);
    float R = s->radius + sph->r;
    float k = R * R - C.x * C.x - C.y * C.y;
    if (!(k > 0.0f)) return 0;
    float t = C.z - std::sqrt(k);
    if (t >= s->nearest || t <= -s->radius) return 0;
    s->nearest = t;
    // The contact lies the fraction f of the way from centre to centre: in the example f = 0.25
    // and z = 6 * 0.75 + 10 * 0.25 = 7.
    float f = s->radius / R;
    s->localContact = {C.x * f, C.y * f, t * (1.0f - f) + C.z * f};
    s->localPolyNormal = {0.0f, 0.0f, 0.0f};
    return 1;
}

int32_t xSweptSphereToBox(xSweptSphere* s, xBox* box, xMat4x3* mat)
{
    if (s->length == 0.0f) return 0;
    float r = s->radius;
    xMat4x3 M;
    if (mat)
        xMat4x3Mul(&M, mat, &s->invFrame);
    else
        M = s->invFrame;
    xVec3 size = box->upper - box->lower;
    xVec3 E[3];
    E[0] = M.right * size.x;
    E[1] = M.up * size.y;
    E[2] = M.at * size.z;
    xVec3 O;
    xMat4x3Toworld(&O, &M, &box->lower);
    // Turning round each edge that points back along the sweep leaves the box unchanged but makes
    // O its corner of least z. An edge (0, 0, -2) from z = 10 becomes (0, 0, 2) from z = 8.
    for (xVec3& e : E)
        if (e.z < 0.0f) {
            O += e;
            e = -e;
        }
    int face = -1;
    // Only the faces that meet at O can be met from the front. q is where the axis crosses the
    // plane of face i, which is chosen if that point is inside the other two planes. For a face
    // parallel to the sweep, a positive Ei.dot(O) means the start lies outside it.
    for (int i = 0; i < 3 && face < 0; ++i) {
        const xVec3& Ei = E[i];
        const xVec3& Ej = E[(i + 1) % 3];
        const xVec3& Ek = E[(i + 2) % 3];
        if (Ei.z > 0.00001f) {
            float q = Ei.dot(O) / Ei.z;
            if (q * Ej.z - Ej.dot(O) >= 0.0f && q * Ek.z - Ek.dot(O) >= 0.0f) face = i;
        } else if (Ei.dot(O) > 0.0f) {
            face = i;
        }
    }
    if (face < 0) {
        // Only the corner met first can be touched.
        float k = r * r - O.x * O.x - O.y * O.y;
        if (!(k > 0.0f)) return 0;
        float t = O.z - std::sqrt(k);
        if (t >= s->nearest || t <= -r) return 0;
        s->nearest = t;
        s->localContact = O;
        s->localPolyNormal = -E[0];
        return 1;
    }
    xVec3 N = -E[face];
    N *= 1.0f / N.length();
    const xVec3& F1 = face == 0 ? E[1] : E[0];
    const xVec3& F2 = face == 2 ? E[1] : E[2];
    if (std::fabs(N.z) > 0.001f) {
        float t = N.dot(O) / N.z - std::fabs(r / N.z);
        if (t >= s->nearest) return 0;
        xVec3 Q = {0.0f, 0.0f, t};
        float u1 = (Q - O).dot(F1);
        float u2 = (Q - O).dot(F2);
        if (t > -r && u1 >= 0.0f && u1 <= F1.length2() && u2 >= 0.0f && u2 <= F2.length2()) {
            s->nearest = t;
            s->localContact = Q - N * r;
            s->localPolyNormal = N;
            return 1;
        }
    }
    xVec3 corners[4] = {O, O + F1, O + F1 + F2, O + F2};
    return edgesAndCorners(s, corners, 4, N);
}

int32_t xSweptSphereToEnv(xSweptSphere* s, xEnv* env)
{
    sSweptSphereHitFound = 0;
    if (s->length == 0.0f || !env || !env->geom) return 0;
    iEnv* ie = env->geom;
    // The jsp tree is used whenever there is one. The RenderWare world is queried by the box round
    // the sweep, so its callback still does the exact test.
    if (ie->jsp) {
        xClumpCollBSPTree* tree = ie->jsp->collTree;
        if (!tree) return 0;
        RwLine line = {{s->start.x, s->start.y, s->start.z}, {s->end.x, s->end.y, s->end.z}};
        xClumpCollV3dGradient grad;
        xClumpColl_BuildGradient(&grad, &line);
        sTree = tree;
        xClumpColl_ForAllCapsuleLeafNodeIntersections(tree, &line, s->radius, &grad, SweptSphereLeafNodeCB, s);
        sTree = nullptr;
    } else if (ie->world) {
        RpIntersection is;
        is.type = rpINTERSECTBOX;
        is.t.box = {{s->bounds.upper.x, s->bounds.upper.y, s->bounds.upper.z},
                    {s->bounds.lower.x, s->bounds.lower.y, s->bounds.lower.z}};
        RpCollisionWorldForAllIntersections(ie->world, &is, SweptSphereHitsEnvCB, s);
    }
    return sSweptSphereHitFound;
}

int32_t xSweptSphereToModel(xSweptSphere* s, RpAtomic* model, RwMatrixTag* mat)
{
    if (s->length == 0.0f) return 0;
    sSweptSphereHitFound = 0;
    RpGeometry* g = model ? model->geometry : nullptr;
    if (!g || g->morphTargets.empty() || !mat) return 0;
    const xMat4x3& m = *reinterpret_cast<const xMat4x3*>(mat);
    // Putting the model matrix in front of invFrame takes model-space corners straight into the
    // sweep's frame, where the contact also comes out. The saved matrix must be put back before
    // another test uses the record.
    xMat4x3 saved = s->invFrame;
    xMat4x3Mul(&s->invFrame, &m, &saved);
    RpGeometry* outer = sGeometry;
    sGeometry = g;
    if (g->collisionData && g->collisionData->tree) {
        // The tree is walked in model space, so the segment and radius are taken there too; at
        // scale 2 a radius of 1 becomes 0.5.
        float sc = m.right.length();
        if (sc > 0.0f) {
            xVec3 a, b;
            xMat4x3Tolocal(&a, &m, &s->start);
            xMat4x3Tolocal(&b, &m, &s->end);
            RwLine line = {{a.x, a.y, a.z}, {b.x, b.y, b.z}};
            RpV3dGradient grad;
            RpV3dGradientFromLine(&grad, &line);
            _rpCollBSPTreeForAllCapsuleLeafNodeIntersections(g->collisionData->tree, &line, s->radius / sc, &grad,
                                                             SweptSphereModelCB, s);
        }
    } else {
        for (size_t i = 0; i < g->triangles.size(); ++i) sweepGeometryTriangle(s, RwUInt32(i));
    }
    sGeometry = outer;
    s->invFrame = saved;
    return sSweptSphereHitFound;
}

int32_t xSweptSphereToScene(xSweptSphere* s, xScene* sc, xEnt* mover, uint8_t mask)
{
    return sceneCall(s, sc, mover, mask, kWorld | kStatic | kOversize | kNPC);
}

int32_t xSweptSphereToStatDyn(xSweptSphere* s, xScene* sc, xEnt* mover, uint8_t mask)
{
    return sceneCall(s, sc, mover, mask, kStatic | kOversize);
}

int32_t xSweptSphereToNPC(xSweptSphere* s, xScene* sc, xEnt* mover, uint8_t mask)
{
    return sceneCall(s, sc, mover, mask, kNPC);
}

int32_t xSweptSphereToNonMoving(xSweptSphere* s, xScene* sc, xEnt* mover, uint8_t mask)
{
    sSkipMoving = true;
    int32_t r = sceneCall(s, sc, mover, mask, kWorld | kStatic | kOversize);
    sSkipMoving = false;
    return r;
}

void xSweptSphereGetResults(xSweptSphere* s)
{
    s->hitFound = 0;
    // On a miss only hitFound is written, so the other hit fields must not be read.
    if (s->length == 0.0f || s->nearest == s->length) return;
    s->hitFound = 1;
    s->hitCentre = s->start + s->frame.at * s->nearest;
    xMat4x3Toworld(&s->hitPoint, &s->frame, &s->localContact);
    xMat3x3RMulVec(&s->hitPolyNormal, &s->frame, &s->localPolyNormal);
    s->hitNormal = s->hitCentre - s->hitPoint;
    s->hitNormal *= 1.0f / s->hitNormal.length();
    // The tangent lies in the contact plane and is flipped to point forward: at = (0, 0, 1) with
    // normal (0, 0.6, -0.8) gives (0, 0.8, 0.6). In a head-on hit the two are parallel and m
    // vanishes, so the frame's up axis stands in.
    xVec3 m = s->frame.at.cross(s->hitNormal);
    if (m.length2() < 0.0000001f) m = s->frame.up.cross(s->hitNormal);
    s->hitTangent = m.cross(s->hitNormal);
    s->hitTangent *= 1.0f / s->hitTangent.length();
    if (s->hitTangent.dot(s->frame.at) < 0.0f) s->hitTangent = -s->hitTangent;
}
