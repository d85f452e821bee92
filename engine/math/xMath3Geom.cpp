/*
 * Builds axis-aligned boxes around spheres, oriented boxes, capsules, circles and cones, and adds
 * a point-in-box test, a point-to-segment distance and parabola evaluation. The functions share no
 * state and write their results through pointers. A sphere, circle or oriented box becomes a
 * centre plus or minus a per-axis extent, while a cone is the union of the boxes of its two end
 * circles. Circle normals and cone directions must have unit length.
 */
#include "engine/math/xMath3Geom.h"

#include <algorithm>
#include <cmath>

namespace {
xVec3 vmin(const xVec3& a, const xVec3& b)
{
    return xVec3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

xVec3 vmax(const xVec3& a, const xVec3& b)
{
    return xVec3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
} // namespace

bool xPointInBox(const xBox* box, const xVec3* p)
{
    return p->x >= box->lower.x && p->x <= box->upper.x && p->y >= box->lower.y && p->y <= box->upper.y &&
           p->z >= box->lower.z && p->z <= box->upper.z;
}

void xBoxUnion(xBox* o, const xBox* a, const xBox* b)
{
    // The result is complete before it is stored, so o may be the same box as a or b.
    xBox r = {vmax(a->upper, b->upper), vmin(a->lower, b->lower)};
    *o = r;
}

void xBoxFromSphere(xBox* box, const xSphere* sphere)
{
    xVec3 c = sphere->center;
    float r = sphere->r;
    box->upper = c + xVec3::create(r);
    box->lower = c - xVec3::create(r);
}

void xBoxInitBoundOBB(xBox* o, const xBox* box, const xMat4x3* m)
{
    xVec3 c = (box->upper + box->lower) * 0.5f;
    xVec3 h = box->upper - c;
    xVec3 wc;
    xMat4x3Toworld(&wc, m, &c);
    // Each world axis sums the absolute reach of the three half-extents along it. Half-extents of
    // 2 and 1 in x and y, turned 45 degrees about z, reach 0.707 * 2 + 0.707 * 1 = 2.12 in x.
    xVec3 e = {std::fabs(m->right.x * h.x) + std::fabs(m->up.x * h.y) + std::fabs(m->at.x * h.z),
               std::fabs(m->right.y * h.x) + std::fabs(m->up.y * h.y) + std::fabs(m->at.y * h.z),
               std::fabs(m->right.z * h.x) + std::fabs(m->up.z * h.y) + std::fabs(m->at.z * h.z)};
    o->upper = wc + e;
    o->lower = wc - e;
}

void xBoxInitBoundCapsule(xBox* o, const xCapsule* capsule)
{
    xVec3 r = xVec3::create(capsule->r);
    xVec3 lo = vmin(capsule->start, capsule->end) - r;
    xVec3 hi = vmax(capsule->start, capsule->end) + r;
    o->lower = lo;
    o->upper = hi;
}

void xBoxFromCircle(xBox* box, const xVec3* centre, const xVec3* normal, float r)
{
    // For a unit normal, sqrt(1 - n * n) is the sine of its angle to the axis. Normal (0, 0, 1)
    // gives extents (r, r, 0).
    xVec3 e = {r * xsqrt(1.0f - normal->x * normal->x), r * xsqrt(1.0f - normal->y * normal->y),
               r * xsqrt(1.0f - normal->z * normal->z)};
    xVec3 c = *centre;
    box->upper = c + e;
    box->lower = c - e;
}

void xBoxFromCone(xBox* box, const xVec3* centre, const xVec3* dir, float length, float r0, float r1)
{
    xBox near;
    xBox far;
    xVec3 end = *centre + *dir * length;
    xBoxFromCircle(&near, centre, dir, r0);
    xBoxFromCircle(&far, &end, dir, r1);
    xBoxUnion(box, &near, &far);
}

void xLine3VecDist2(const xVec3* a, const xVec3* b, const xVec3* p, xIsect* isect)
{
    xVec3 ab = *b - *a;
    xVec3 ap = *p - *a;
    isect->norm = ap;
    float t = ap.dot(ab);
    // This branch also takes a == b, where t is 0, and so keeps a zero len2 out of the division
    // below.
    if (t <= 0.0f)
    {
        isect->dist = ap.length2();
        return;
    }
    float len2 = ab.length2();
    if (t >= len2)
    {
        isect->norm = *p - *b;
        isect->dist = isect->norm.length2();
        return;
    }
    // Removes the part of ap that runs along the segment. With a at the origin, b = (4, 0, 0) and
    // p = (1, 3, 0), this is 10 - 16 / 16 = 9.
    isect->dist = ap.length2() - t * t / len2;
}

void xParabolaEvalPos(const xParabola* parabola, xVec3* o, float t)
{
    *o = parabola->initPos + parabola->initVel * t;
    o->y -= t * (parabola->gravity * t / 2.0f);
}

void xParabolaEvalVel(const xParabola* parabola, xVec3* o, float t)
{
    *o = parabola->initVel;
    o->y -= parabola->gravity * t;
}
