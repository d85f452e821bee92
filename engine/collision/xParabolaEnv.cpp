/*
 * Finds when a parabolic path first meets the environment, and reports that time, not a length, in
 * coll->dist. With a collision tree, a box round the path selects leaf nodes and each triangle's
 * plane is solved for time; without one, the path is cut into chords that are cast as rays. In the
 * tree case the current best time in coll->dist is shared by all the tests and shrinks with each
 * hit, so the order in which leaves arrive doesn't matter.
 */
#include <algorithm>
#include <cmath>

#include "engine/collision/xCollide.h"
#include "engine/collision/xJSP.h"
#include "engine/env/xEnv.h"
#include "engine/math/xMath3Geom.h"
#include "platform/collision/iCollideEnv.h"

namespace {
// State carried through the tree walk. The plane is vertical and contains the whole path, which
// makes it a cheap way to reject triangles.
struct ParabolaQuery
{
    xParabola* path;
    xCollis* coll;
    xClumpCollBSPTree* tree;
    xVec3 planeNormal;
    float planeOffset;
};

bool insideTriangle(const xVec3& p, const xVec3& c0, const xVec3& c1, const xVec3& c2)
{
    xVec3 e0 = c1 - c0;
    xVec3 e1 = c2 - c0;
    xVec3 w = p - c0;
    float d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1);
    float d20 = w.dot(e0), d21 = w.dot(e1);
    float den = d00 * d11 - d01 * d01;
    // Written as a negation so that a non-number is refused along with a zero-area triangle.
    if (!(std::fabs(den) > 0.0f))
        return false;
    float v = (d11 * d20 - d01 * d21) / den;
    float u = (d00 * d21 - d01 * d20) / den;
    // The weights of c1, c2 and c0 must not be negative, so points on an edge count as inside.
    return v >= 0.0f && u >= 0.0f && 1.0f - u - v >= 0.0f;
}

void testRoot(ParabolaQuery* q, float t, const xVec3& n, const xVec3* c[3])
{
    // The start time is included and the end time is not; a hit must also beat the best one so
    // far.
    xParabola* p = q->path;
    if (!(t >= p->minTime && t < p->maxTime && t < q->coll->dist))
        return;
    xVec3 pos;
    xParabolaEvalPos(p, &pos, t);
    if (!insideTriangle(pos, *c[0], *c[1], *c[2]))
        return;
    q->coll->flags |= k_HIT_IT;
    q->coll->dist = t;
    q->coll->normal = n;
}

void testTriangle(ParabolaQuery* q, const xClumpCollBSPTriangle* tri)
{
    xVec3* corners[3];
    xClumpColl_TriangleCorners(q->tree, tri, corners);
    const xVec3* c[3] = {corners[0], corners[1], corners[2]};
    int positive = 0;
    for (const xVec3* v : c)
        positive += q->planeNormal.dot(*v) - q->planeOffset > 0.0f;
    // With all corners on one side of the path's plane, the triangle can't be crossed. A corner
    // exactly on the plane counts with the negative side.
    if (positive == 0 || positive == 3)
        return;
    xVec3 n = (*c[1] - *c[0]).cross(*c[2] - *c[0]);
    float len = std::sqrt(n.length2());
    if (!(len > 0.0f))
        return;
    n *= 1.0f / len;
    xParabola* p = q->path;
    // Putting the path into the plane equation gives a*t^2 + b*t + cc = 0. For a floor at height
    // -15, a start at height 0, upward speed 10 and gravity 10, this is -5t^2 + 10t + 15 = 0, with
    // roots 3 and -1.
    float a = -0.5f * p->gravity * n.y;
    float b = n.dot(p->initVel);
    float cc = n.dot(p->initPos) - n.dot(*c[0]);
    // Without gravity, or against a vertical wall, the equation is linear; if b is tiny too, the
    // path runs along the plane and is skipped.
    if (std::fabs(a) < 0.00001f)
    {
        if (std::fabs(b) > 0.00001f)
            testRoot(q, -cc / b, n, c);
        return;
    }
    float disc = b * b - 4.0f * a * cc;
    if (disc > 0.0f)
    {
        float root = std::sqrt(disc);
        float t0 = (-b - root) / (2.0f * a);
        float t1 = (-b + root) / (2.0f * a);
        // The sign of a decides which root is smaller, hence min and max. The later root still
        // matters when the earlier one misses the triangle or the time range.
        testRoot(q, std::min(t0, t1), n, c);
        testRoot(q, std::max(t0, t1), n, c);
    }
    else if (disc == 0.0f)
    {
        testRoot(q, -b / (2.0f * a), n, c);
    }
}

int32_t xParabolaEnvCB(xClumpCollBSPTriangle* first, void* data)
{
    ParabolaQuery* q = static_cast<ParabolaQuery*>(data);
    // A leaf's triangles lie in a row, each but the last marked with kClumpCollTriMore; the count
    // also bounds the run.
    for (uint32_t i = uint32_t(first - q->tree->triangles); i < q->tree->triangleCount; ++i)
    {
        const xClumpCollBSPTriangle* tri = &q->tree->triangles[i];
        if (tri->flags & xClumpColl_FilterFlags)
            testTriangle(q, tri);
        if (!(tri->flags & kClumpCollTriMore))
            break;
    }
    return 1;
}

// A world without a collision tree: the path in short chords, each a ray
// against the world; the time of the first hit along them.
uint32_t parabolaHitsWorld(xParabola* p, const xEnv* env, xCollis* coll)
{
    constexpr int32_t kChords = 48;
    const float step = (p->maxTime - p->minTime) / float(kChords);
    xVec3 a;
    xParabolaEvalPos(p, &a, p->minTime);
    for (int32_t i = 0; i < kChords; ++i)
    {
        const float t0 = p->minTime + step * float(i);
        xVec3 b;
        xParabolaEvalPos(p, &b, t0 + step);
        const xVec3 d = b - a;
        const float len = std::sqrt(d.length2());
        if (len > 0.00001f)
        {
            xRay3 ray = {};
            ray.origin = a;
            ray.dir = d * (1.0f / len);
            ray.min_t = 0.0f;
            ray.max_t = len;
            ray.flags = XRAY3_USE_MIN | 0x800;
            xCollis hit = {};
            hit.dist = 1e38f;
            if (iRayHitsEnv(&ray, env, &hit) && hit.dist <= len)
            {
                coll->flags |= k_HIT_IT;
                // The hit's share of the chord is taken as the same share of its time: with
                // minTime 0 and step 0.05, halfway along chord 10 gives 0.525.
                coll->dist = t0 + step * (hit.dist / len);
                coll->normal = hit.normal;
                return 1;
            }
        }
        a = b;
    }
    return 0;
}
} // namespace

uint32_t xParabolaHitsEnv(xParabola* p, const xEnv* env, xCollis* coll)
{
    // An empty time range returns before coll is touched, so its old contents remain.
    if (!(p->minTime < p->maxTime))
        return 0;
    coll->flags = 0;
    coll->dist = 1e38f;
    if (!env || !env->geom)
        return 0;
    if (!env->geom->jsp || !env->geom->jsp->collTree)
        return parabolaHitsWorld(p, env, coll);
    xVec3 a;
    xVec3 b;
    xParabolaEvalPos(p, &a, p->minTime);
    xParabolaEvalPos(p, &b, p->maxTime);
    RwBBox box = {{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)},
                  {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}};
    // The two end points bound x and z, which change steadily with time, but height can peak in
    // between. Upward speed 20 with gravity 10 peaks at time 2.
    if (std::fabs(p->gravity) > 0.00001f)
    {
        float apex = p->initVel.y / p->gravity;
        if (apex > p->minTime && apex < p->maxTime)
        {
            xVec3 top;
            xParabolaEvalPos(p, &top, apex);
            box.sup.y = std::max(box.sup.y, top.y);
            box.inf.y = std::min(box.inf.y, top.y);
        }
    }
    ParabolaQuery q = {p, coll, env->geom->jsp->collTree, {1, 0, 0}, 0};
    // This normal is at right angles to the horizontal velocity. A purely vertical path keeps the
    // default, as any vertical plane through it will do.
    if (std::fabs(p->initVel.x) > 0.00001f || std::fabs(p->initVel.z) > 0.00001f)
        q.planeNormal = {-p->initVel.z, 0, p->initVel.x};
    q.planeOffset = q.planeNormal.dot(p->initPos);
    xClumpColl_ForAllBoxLeafNodeIntersections(q.tree, &box, xParabolaEnvCB, &q);
    return (coll->flags & k_HIT_IT) ? 1 : 0;
}
