/*
 * Tests points, spheres and rays against simple shapes, and grows bounding spheres and boxes
 * around points. A test writes just the xIsect fields it works out; the others keep what the
 * caller had there. The ray tests fill in missing limits, find where the line enters and leaves
 * the shape, and share one routine to judge two crossings. A bound starts from one point with an
 * InitBoundVec call and is then widened by the matching BoundVec call.
 */
#include "platform/math/iMath3.h"

#include <algorithm>

namespace {
constexpr uint32_t kRayMinGiven = 0x400;
constexpr uint32_t kRayMaxGiven = 0x800;

void applyRayDefaults(const xRay3* ray)
{
    // The ray is the caller's; the defaults are stored into it by contract.
    xRay3* r = const_cast<xRay3*>(ray);
    // The flags stay clear, so a limit written without its flag is overwritten at every test. The
    // defaults 0 and 1 span the segment from origin to origin + dir.
    if (!(r->flags & kRayMinGiven))
        r->min_t = 0.0f;
    if (!(r->flags & kRayMaxGiven))
        r->max_t = 1.0f;
}

// Shared by the ray tests once they have their entry and exit parameters.
void rayResultTwoRoots(float t0, float t1, const xRay3* ray, xIsect* isx)
{
    // Needs t0 <= t1. With min_t 0, crossings -1 and 2 mean the ray starts inside: dist is 2 and
    // both measures are -1. Crossings -3 and -1 lie behind the start, a miss. max_t matters just
    // for an entry at or after min_t.
    if (t0 < ray->min_t)
    {
        isx->dist = t1;
        if (t1 < ray->min_t)
        {
            isx->penned = 1.0f;
            isx->contained = 1.0f;
        }
        else
        {
            isx->penned = -1.0f;
            isx->contained = -1.0f;
        }
        return;
    }
    isx->dist = t0;
    isx->contained = 1.0f;
    isx->penned = (t0 <= ray->max_t) ? -1.0f : 1.0f;
}

// Region code of the interval [lo, hi] against the box's [blo, bhi].
int axisRegion(float lo, float hi, float blo, float bhi)
{
    // A code whose remainder by 3 is 2 means the two are apart; touching ends still count as
    // meeting. Otherwise 0 covers the box side, 3 lies within it, 1 and 4 stick out below and
    // above. For example, [1, 3] against [2, 6] gives 1.
    if (hi < blo)
        return 2;
    if (lo > bhi)
        return 5;
    if (lo <= blo && hi >= bhi)
        return 0;
    if (lo >= blo && hi <= bhi)
        return 3;
    return lo < blo ? 1 : 4;
}

// Returns the signed step from v to the nearest point of [lo, hi]: v = 1 against [3, 5] gives 2
// with region 0, v = 9 gives -4 with region 2.
float nearestOnAxis(float v, float lo, float hi, int* region)
{
    if (v < lo)
    {
        *region = 0;
        return lo - v;
    }
    if (v > hi)
    {
        *region = 2;
        return hi - v;
    }
    *region = 1;
    return 0.0f;
}

// Liang-Barsky slab clip; false when the ray misses the slab.
bool clipPlane(float d, float n, float* tNear, float* tFar)
{
    // Keeps the t for which d * t >= n. A positive d sets a lower bound: d = 2, n = 4 raises tNear
    // from 0 to 2. A negative d sets an upper bound on tFar. With d zero the ray runs parallel,
    // and the sign of n alone decides.
    if (d > 0.0f)
    {
        if (n > d * *tFar)
            return false;
        if (n > d * *tNear)
            *tNear = n / d;
        return true;
    }
    if (d < 0.0f)
    {
        if (n > d * *tNear)
            return false;
        if (n > d * *tFar)
            *tFar = n / d;
        return true;
    }
    return n <= 0.0f;
}

// The box is centred on the origin with half sides e, so each axis gives two limits: o + t * d >=
// -e and o + t * d <= e.
bool clipBox(const xVec3& o, const xVec3& d, const xVec3& e, float* tNear, float* tFar)
{
    return clipPlane(d.x, -o.x - e.x, tNear, tFar) && clipPlane(-d.x, o.x - e.x, tNear, tFar) &&
           clipPlane(d.y, -o.y - e.y, tNear, tFar) && clipPlane(-d.y, o.y - e.y, tNear, tFar) &&
           clipPlane(d.z, -o.z - e.z, tNear, tFar) && clipPlane(-d.z, o.z - e.z, tNear, tFar);
}
} // namespace

void iMath3Init()
{
}

void iSphereIsectVec(const xSphere* s, const xVec3* v, xIsect* isx)
{
    isx->norm = *v - s->center;
    isx->dist = isx->norm.length();
    isx->penned = isx->dist - s->r;
}

void iSphereIsectSphere(const xSphere* s1, const xSphere* s2, xIsect* isx)
{
    isx->norm = s2->center - s1->center;
    isx->dist = isx->norm.length();
    // Negative when the spheres overlap, while contained is negative when the second centre lies
    // in the first sphere. Radii 2 and 1 with centres 2.5 apart give penned -0.5 and contained
    // 0.5.
    isx->penned = isx->dist - s2->r - s1->r;
    isx->contained = isx->dist - s1->r;
}

void iSphereIsectRay(const xSphere* s, const xRay3* ray, xIsect* isx)
{
    applyRayDefaults(ray);
    isx->norm = ray->origin - s->center;
    // Coefficients of |norm + t * dir|^2 = r^2, whose roots are the crossings. dir need not be
    // unit length; t counts in multiples of it.
    float a = ray->dir.length2();
    float b = 2.0f * isx->norm.dot(ray->dir);
    float c = isx->norm.length2() - s->r * s->r;
    float t0 = 0.0f;
    float t1 = 0.0f;
    int n = xMathSolveQuadratic(a, b, c, &t0, &t1);
    if (n == 0)
    {
        isx->penned = 1.0f;
        isx->contained = 1.0f;
        return;
    }
    if (n == 1)
    {
        isx->dist = t0;
        isx->penned = (t0 >= ray->min_t && t0 <= ray->max_t) ? -1.0f : 1.0f;
        isx->contained = 1.0f;
        return;
    }
    rayResultTwoRoots(t0, t1, ray, isx);
}

void iSphereInitBoundVec(xSphere* s, const xVec3* v)
{
    s->center = *v;
    s->r = 0.00001f;
}

void iSphereBoundVec(xSphere* out, const xSphere* in, const xVec3* v)
{
    xIsect isx;
    iSphereIsectVec(in, v, &isx);
    if (isx.penned <= 0.0f)
    {
        *out = *in;
        return;
    }
    xSphere grown;
    // The new sphere spans from the old far side to the point. With radius 2 and the point 6 away,
    // the centre moves 2 towards it and the radius becomes 4.
    grown.center = in->center + isx.norm * ((isx.dist - in->r) / (2.0f * isx.dist));
    grown.r = 0.5f * (isx.dist + in->r);
    *out = grown;
}

void iCylinderIsectVec(const xCylinder* c, const xVec3* v, xIsect* isx)
{
    float dx = v->x - c->center.x;
    float dz = v->z - c->center.z;
    bool inside = v->y >= c->center.y - c->h && v->y <= c->center.y + c->h && dx * dx + dz * dz <= c->r * c->r;
    isx->penned = inside ? -1.0f : 1.0f;
}

void iBoxIsectVec(const xBox* b, const xVec3* v, xIsect* isx)
{
    bool inside = v->x >= b->lower.x && v->x <= b->upper.x && v->y >= b->lower.y && v->y <= b->upper.y &&
                  v->z >= b->lower.z && v->z <= b->upper.z;
    isx->penned = inside ? -1.0f : 1.0f;
}

void iBoxVecDist(const xBox* b, const xVec3* v, xIsect* isx)
{
    int ix;
    int iy;
    int iz;
    xVec3 n;
    n.x = nearestOnAxis(v->x, b->lower.x, b->upper.x, &ix);
    n.y = nearestOnAxis(v->y, b->lower.y, b->upper.y, &iy);
    n.z = nearestOnAxis(v->z, b->lower.z, b->upper.z, &iz);
    // A base-3 number from 0 to 26, with 13 for a point inside on all axes. Below on x, inside on
    // y and above on z gives 0 + 3 + 2 = 5, an edge region.
    uint32_t region = uint32_t(9 * ix + 3 * iy + iz);
    if (region == 13)
        return;
    int outside = (ix != 1) + (iy != 1) + (iz != 1);
    uint32_t kind = outside == 3 ? kBoxRegionCorner : outside == 2 ? kBoxRegionEdge : kBoxRegionFace;
    // Bits 0 to 23 survive, which iBoxIsectSphere relies on for its axis codes. Kind bits are
    // added without clearing old ones, so flags should arrive without them.
    isx->flags = (isx->flags & ~0x1F000000u) | (region << 24) | kind;
    isx->norm = n;
    isx->dist = n.length();
}

void iBoxIsectRay(const xBox* b, const xRay3* ray, xIsect* isx)
{
    applyRayDefaults(ray);
    xVec3 centre = (b->upper + b->lower) * 0.5f;
    xVec3 e = b->upper - centre;
    xVec3 o = ray->origin - centre;
    // The clip runs over the whole line, not the ray's limits, so that an entry behind the start
    // can still be told from one ahead.
    float tNear = -1e38f;
    float tFar = 1e38f;
    if (!clipBox(o, ray->dir, e, &tNear, &tFar))
    {
        isx->penned = 1.0f;
        isx->contained = 1.0f;
        return;
    }
    rayResultTwoRoots(tNear, tFar, ray, isx);
}

void iBoxIsectSphere(const xBox* b, const xSphere* s, xIsect* isx)
{
    const xVec3& c = s->center;
    int cx = axisRegion(c.x - s->r, c.x + s->r, b->lower.x, b->upper.x);
    int cy = axisRegion(c.y - s->r, c.y + s->r, b->lower.y, b->upper.y);
    int cz = axisRegion(c.z - s->r, c.z + s->r, b->lower.z, b->upper.z);
    if (cx % 3 == 2 || cy % 3 == 2 || cz % 3 == 2)
    {
        isx->penned = 1.0f;
        return;
    }
    iBoxIsectVec(b, &c, isx);
    if (isx->penned <= 0.0f)
    {
        isx->norm = c - (b->upper + b->lower) * 0.5f;
        isx->dist = isx->norm.length();
        isx->contained = -1.0f;
        return;
    }
    // Stored before iBoxVecDist, which adds its region bits on top.
    isx->flags = uint32_t(cx) | uint32_t(cy) << 4 | uint32_t(cz) << 8;
    iBoxVecDist(b, &c, isx);
    // Overlap on all three axes is not yet a hit: a radius 1 sphere centred 0.8 beyond two faces
    // is about 1.13 from the edge, so penned is about 0.13.
    isx->penned = isx->dist - s->r;
    isx->contained = 1.0f;
}

void iBoxInitBoundVec(xBox* b, const xVec3* v)
{
    b->upper = *v;
    b->lower = *v;
}

void iBoxBoundVec(xBox* out, const xBox* in, const xVec3* v)
{
    // Built in a local, so out may be in.
    xBox r;
    r.lower = xVec3{std::min(v->x, in->lower.x), std::min(v->y, in->lower.y), std::min(v->z, in->lower.z)};
    r.upper = xVec3{std::max(v->x, in->upper.x), std::max(v->y, in->upper.y), std::max(v->z, in->upper.z)};
    *out = r;
}

float xVec2Dist(float x1, float y1, float x2, float y2)
{
    float dx = x1 - x2;
    float dy = y1 - y2;
    return xsqrt(dx * dx + dy * dy);
}

float xVec2Dot(const xVec2* a, const xVec2* b)
{
    return a->dot(*b);
}

void xVec2Init(xVec2* v, float x, float y)
{
    v->assign(x, y);
}
