/*
 * Tests single triangles against a line, sphere or box, and walks a world's bounding-box tree to
 * report the triangles a primitive meets. The walk drops a node as soon as the primitive misses
 * its box. Triangles of the leaves it reaches go through RpCollisionTriangleMeets, which picks the
 * exact test by primitive type and supplies the normal and distance handed to the callback. No
 * state is kept between calls, and touching counts as meeting throughout.
 */
#include "sdk/rw/world/rpcollis.h"

#include <algorithm>
#include <cmath>

#include "sdk/rw/world/rpworld_internal.h"

namespace {
RwV3d sub(const RwV3d& a, const RwV3d& b)
{
    return RwV3d{a.x - b.x, a.y - b.y, a.z - b.z};
}

RwV3d add(const RwV3d& a, const RwV3d& b)
{
    return RwV3d{a.x + b.x, a.y + b.y, a.z + b.z};
}

RwV3d scale(const RwV3d& a, float s)
{
    return RwV3d{a.x * s, a.y * s, a.z * s};
}

float dot(const RwV3d& a, const RwV3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

RwV3d cross(const RwV3d& a, const RwV3d& b)
{
    return RwV3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Nearest point of triangle abc to p.
RwV3d nearestOnTriangle(const RwV3d& p, const RwV3d& a, const RwV3d& b, const RwV3d& c)
{
    RwV3d ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    // The corners are tried first, then the edges, then the inside. Neither d1 nor d2 being
    // positive means p lies behind a along both edges, so a itself is nearest; the tests for b and
    // c follow the same pattern.
    float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    RwV3d bp = sub(p, b);
    float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // The unscaled weight of corner c: zero or less puts p on or beyond edge ab. With a (0,0,0), b
    // (4,0,0), c (0,4,0) and p (1,-1,0), d1 is 4, d3 is -12 and vc is -64, so the answer is a
    // quarter of the way along ab, at (1,0,0).
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        float den = d1 - d3;
        return den > 0 ? add(a, scale(ab, d1 / den)) : a;
    }
    RwV3d cp = sub(p, c);
    float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        float den = d2 - d6;
        return den > 0 ? add(a, scale(ac, d2 / den)) : a;
    }
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        float den = (d4 - d3) + (d5 - d6);
        return den > 0 ? add(b, scale(sub(c, b), (d4 - d3) / den)) : b;
    }
    float den = va + vb + vc;
    if (!(den > 0)) return a;  // degenerate: fall back to a corner
    float v = vb / den, w = vc / den;
    return add(a, add(scale(ab, v), scale(ac, w)));
}

bool lineHitsBox(const RwLine& l, const RwBBox& b)
{
    // t0 to t1 is the part of the segment inside the slabs handled so far. Starting from 0 to 1
    // keeps hits beyond either end out.
    float t0 = 0.0f, t1 = 1.0f;
    const float s[3] = {l.start.x, l.start.y, l.start.z};
    const float d[3] = {l.end.x - l.start.x, l.end.y - l.start.y, l.end.z - l.start.z};
    const float lo[3] = {b.inf.x, b.inf.y, b.inf.z};
    const float hi[3] = {b.sup.x, b.sup.y, b.sup.z};
    for (int k = 0; k < 3; ++k) {
        // A line parallel to this slab has no crossing to divide for; it is either within the slab
        // over its whole length or outside it.
        if (d[k] == 0.0f) {
            if (s[k] < lo[k] || s[k] > hi[k]) return false;
            continue;
        }
        float inv = 1.0f / d[k];
        // For a start at 0, an end at 10 and a slab from 2 to 4, these are 0.2 and 0.4. A line
        // running the other way gets them reversed, hence the swap.
        float ta = (lo[k] - s[k]) * inv, tb = (hi[k] - s[k]) * inv;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

bool sphereHitsBox(const RwSphere& s, const RwBBox& b)
{
    // How far the centre lies outside the box on this axis, or 0 when it is between the two faces.
    float dx = std::max({b.inf.x - s.center.x, 0.0f, s.center.x - b.sup.x});
    float dy = std::max({b.inf.y - s.center.y, 0.0f, s.center.y - b.sup.y});
    float dz = std::max({b.inf.z - s.center.z, 0.0f, s.center.z - b.sup.z});
    return dx * dx + dy * dy + dz * dz <= s.radius * s.radius;
}

bool boxesMeet(const RwBBox& a, const RwBBox& b)
{
    return a.inf.x <= b.sup.x && a.sup.x >= b.inf.x && a.inf.y <= b.sup.y && a.sup.y >= b.inf.y &&
           a.inf.z <= b.sup.z && a.sup.z >= b.inf.z;
}

bool nodeMeets(const RpIntersection* is, const RwBBox& box)
{
    switch (is->type) {
    case rpINTERSECTLINE: return lineHitsBox(is->t.line, box);
    case rpINTERSECTSPHERE: return sphereHitsBox(is->t.sphere, box);
    case rpINTERSECTBOX: return boxesMeet(is->t.box, box);
    default: return false;
    }
}

}  // namespace

// Whether the triangle meets the primitive, and the distance handed on.
bool RpCollisionTriangleMeets(const RpIntersection* is, RwV3d* v[3], RwV3d* normal, RwReal* distance)
{
    switch (is->type) {
    case rpINTERSECTLINE:
        *normal = RpCollisionTriangleNormal(v[0], v[1], v[2]);
        return RpCollisionLineHitsTriangle(&is->t.line, v[0], v[1], v[2], distance);
    case rpINTERSECTSPHERE: {
        // The plane is no farther from the centre than the nearest triangle point, so the ratio
        // stays within 0 to 1 apart from rounding: a centre 1 off the plane with radius 2 gives
        // 0.5. A zero radius gives 0 instead of a division by zero.
        RwReal planeDist = 0;
        if (!RpCollisionSphereHitsTriangle(&is->t.sphere, v[0], v[1], v[2], normal, &planeDist)) return false;
        *distance = is->t.sphere.radius > 0 ? planeDist / is->t.sphere.radius : 0.0f;
        return true;
    }
    case rpINTERSECTBOX:
        *normal = RpCollisionTriangleNormal(v[0], v[1], v[2]);
        *distance = 0;
        return RpCollisionBoxHitsTriangle(&is->t.box, v[0], v[1], v[2]);
    default: return false;
    }
}


RwV3d RpCollisionTriangleNormal(const RwV3d* v0, const RwV3d* v1, const RwV3d* v2)
{
    RwV3d n = cross(sub(*v1, *v0), sub(*v2, *v0));
    float len2 = dot(n, n);
    // Besides flat triangles this catches a squared length that overflowed or is not a number,
    // which the scaling below could not turn into a unit vector.
    if (!(len2 > 0.0f) || !std::isfinite(len2)) return RwV3d{0, 1, 0};
    return scale(n, 1.0f / std::sqrt(len2));
}

RwBool RpCollisionLineHitsTriangle(const RwLine* line, const RwV3d* v0, const RwV3d* v1, const RwV3d* v2,
                                   RwReal* ratio)
{
    RwV3d e1 = sub(*v1, *v0), e2 = sub(*v2, *v0);
    RwV3d dir = sub(line->end, line->start);
    RwV3d p = cross(dir, e2);
    float det = dot(e1, p);
    // Front faces only (the line runs against the normal); degenerate
    // triangles and zero-length lines give det 0 and are missed.
    if (!(det > 1e-12f)) return 0;
    // u, v and w stay multiplied by det, so only a hit pays for a division. For corners (0,0,0),
    // (1,0,0), (0,1,0) and a line from (0.25,0.25,1) to (0.25,0.25,-1), det is 2, u and v are 0.5
    // and w is 1, giving a ratio of 0.5.
    RwV3d t = sub(line->start, *v0);
    float u = dot(t, p);
    if (u < 0 || u > det) return 0;
    RwV3d q = cross(t, e1);
    float v = dot(dir, q);
    if (v < 0 || u + v > det) return 0;
    float w = dot(e2, q);
    if (w < 0 || w > det) return 0;
    *ratio = w / det;
    return 1;
}

RwBool RpCollisionSphereHitsTriangle(const RwSphere* sphere, const RwV3d* v0, const RwV3d* v1, const RwV3d* v2,
                                     RwV3d* normal, RwReal* distance)
{
    RwV3d q = nearestOnTriangle(sphere->center, *v0, *v1, *v2);
    RwV3d d = sub(q, sphere->center);
    if (!(dot(d, d) <= sphere->radius * sphere->radius)) return 0;  // also refuses non-numbers
    *normal = RpCollisionTriangleNormal(v0, v1, v2);
    *distance = std::fabs(dot(*normal, sub(sphere->center, *v0)));
    return 1;
}

RwBool RpCollisionBoxHitsTriangle(const RwBBox* box, const RwV3d* v0, const RwV3d* v1, const RwV3d* v2)
{
    // Separating axis test with the box centre as origin, so the box projects onto an axis as -r
    // to r and one comparison per side is enough.
    RwV3d c = scale(add(box->sup, box->inf), 0.5f);
    RwV3d h = scale(sub(box->sup, box->inf), 0.5f);
    RwV3d t[3] = {sub(*v0, c), sub(*v1, c), sub(*v2, c)};
    RwV3d edges[3] = {sub(t[1], t[0]), sub(t[2], t[1]), sub(t[0], t[2])};
    const RwV3d unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    RwV3d axes[13];
    int n = 0;
    for (const RwV3d& u : unit) axes[n++] = u;
    axes[n++] = cross(edges[0], edges[1]);
    for (const RwV3d& u : unit)
        for (const RwV3d& e : edges) axes[n++] = cross(u, e);
    for (int i = 0; i < n; ++i) {
        const RwV3d& a = axes[i];
        // An edge parallel to a box axis, or a flat triangle, gives a cross product near zero. It
        // cannot separate anything, and rounding noise in it could fake a gap.
        if (dot(a, a) <= 1e-20f) continue;
        float p0 = dot(t[0], a), p1 = dot(t[1], a), p2 = dot(t[2], a);
        float r = h.x * std::fabs(a.x) + h.y * std::fabs(a.y) + h.z * std::fabs(a.z);
        if (std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r) return 0;
    }
    return 1;
}

RpWorld* RpCollisionWorldForAllIntersections(RpWorld* world, RpIntersection* intersection,
                                             RpIntersectionCallBackWorldTriangle callBack, void* data)
{
    if (!world || !intersection || !callBack) return nullptr;
    // Checked before the empty-world return, so an unsupported type gives null even when there is
    // nothing to walk.
    if (intersection->type != rpINTERSECTLINE && intersection->type != rpINTERSECTSPHERE &&
        intersection->type != rpINTERSECTBOX)
        return nullptr;
    if (world->nodes.empty()) return world;
    // Each branch takes one entry off and puts two on, so a level adds one pending node at most.
    // The size holds while the tree is no deeper than kRpWorldTreeMaxDepth.
    RwInt32 stack[kRpWorldTreeMaxDepth + 2];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const RpWorldTreeNode& node = world->nodes[size_t(stack[--top])];
        if (!nodeMeets(intersection, node.box)) continue;
        // A count of zero marks a branch. The right child goes on first so that the left one is
        // walked first.
        if (node.count == 0) {
            stack[top++] = node.right;
            stack[top++] = node.left;
            continue;
        }
        for (RwInt32 i = node.first; i < node.first + node.count; ++i) {
            RwInt32 index = world->order[size_t(i)];
            const RpPolygon& poly = world->polygons[size_t(index)];
            // Lives only for this pass of the loop: a callback that wants to keep the triangle
            // must copy it. The vertex pointers lead into the world's own array.
            RpCollisionTriangle tri;
            for (int k = 0; k < 3; ++k) tri.vertices[k] = &world->vertices[poly.vertIndex[k]];
            RwReal distance = 0;
            if (!RpCollisionTriangleMeets(intersection, tri.vertices, &tri.normal, &distance)) continue;
            tri.point = *tri.vertices[0];
            tri.index = index;
            // Ends the whole walk, not just this leaf. The world is still returned, so the caller
            // cannot tell a stopped walk from a finished one by the result.
            if (!callBack(intersection, &world->sector, &tri, distance, data)) return world;
        }
    }
    return world;
}
