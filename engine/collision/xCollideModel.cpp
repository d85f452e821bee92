/*
 * Finds the triangle of a model nearest to a world-space sphere, working in the model's local
 * space and turning the results back to world space. A contact can also be kept as a triangle
 * index with two ratios: xCollideCalcTri works them out in local space, and xCollisTriHit rebuilds
 * the world point from the corners and matrix it finds when called, so the point follows a model
 * that moves.
 */
#include <cmath>

#include "engine/collision/xCollide.h"
#include "engine/model/xModel.h"
#include "platform/collision/iCollideEnv.h"
#include "platform/collision/iCollideModel.h"
#include "sdk/rw/rp_clump.h"

namespace {
RpCollisionTriangle* sphereHitsModelCB(RpIntersection*, RpCollisionTriangle* tri, RwReal, void* data)
{
    iModelSphere* q = static_cast<iModelSphere*>(data);
    float before = q->coll->dist;
    bool go = iCollideSphereNearestTri(q->center, q->r, tri, q->coll);
    // A changed distance means this triangle became the nearest so far; later misses leave its
    // index in place. A null return ends the walk over the triangles.
    if (q->coll->dist != before || !go)
        q->coll->tri.index = uint32_t(tri->index);
    return go ? tri : nullptr;
}

float axisOf(const xVec3& v, int k)
{
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
}

// The axis of v's largest magnitude; ties go to x, then y.
int dominantAxis(const xVec3& v)
{
    float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

float ratioOn(const xVec3& num, const xVec3& den)
{
    // The vectors passed in are parallel, so one axis is enough, and den's largest loses the least
    // precision.
    int k = dominantAxis(den);
    float d = axisOf(den, k);
    return std::fabs(d) <= 0.00001f ? 0.0f : axisOf(num, k) / d;
}
} // namespace

uint32_t xSphereHitsModel(const xSphere* s, const xModelInstance* model, xCollis* coll)
{
    // The other bits are the caller's requests and are read below, so they must survive.
    coll->flags &= ~k_HIT_IT;
    coll->dist = 1e38f;
    float scale = iModelCollideBegin(model);
    if (scale == 0.0f)
    {
        iModelCollideEnd(model);
        return 0;
    }
    const xMat4x3& m = model->mat[0];
    iModelSphere q;
    xMat4x3Tolocal(&q.center, &m, &s->center);
    // With scale 4 a radius of 2 becomes 0.5 here, and a local distance of 0.25 goes back out as
    // 1.
    q.r = s->r / scale;
    q.coll = coll;
    if (coll->flags & k_HIT_CALC_TRI)
        coll->flags |= k_HIT_CALC_TOHIT;
    RpIntersection is;
    is.type = rpINTERSECTSPHERE;
    is.t.sphere = {{s->center.x, s->center.y, s->center.z}, s->r};
    RpAtomicForAllIntersections(model->data, &is, sphereHitsModelCB, &q);
    if (coll->flags & k_HIT_IT)
    {
        // This must come before toHit is rotated to world space, because q.center and the
        // triangle's corners are local.
        if (coll->flags & k_HIT_CALC_TRI)
            xCollideCalcTri(coll->tri, *model, q.center, coll->toHit);
        if (coll->flags & k_HIT_CALC_TOHIT)
            xMat3x3RMulVec(&coll->toHit, &m, &coll->toHit);
        if (coll->flags & k_HIT_CALC_DEPEN)
            xMat3x3RMulVec(&coll->depen, &m, &coll->depen);
        if (coll->flags & k_HIT_CALC_HDNG)
            xMat3x3RMulVec(&coll->heading, &m, &coll->heading);
        if (coll->flags & k_HIT_CALC_NORMAL)
        {
            xMat3x3RMulVec(&coll->normal, &m, &coll->normal);
            if (std::fabs(coll->normal.length2() - 1.0f) > 0.00001f)
                xVec3Normalize(&coll->normal, &coll->normal);
        }
        coll->dist *= scale;
    }
    iModelCollideEnd(model);
    return coll->flags & k_HIT_IT;
}

void xCollideCalcTri(xCollis::tri_data& tri, const xModelInstance& model, const xVec3& center, const xVec3& toHit)
{
    xVec3 c[3];
    tri.r = 0.0f;
    tri.d = 0.0f;
    if (!iModelTriangleCorners(model, tri.index, c))
        return;
    xVec3 n = (c[1] - c[0]).cross(c[0] - c[2]);
    float along = toHit.dot(n);
    xVec3 P = c[0];
    if (std::fabs(along) > 0.00001f)
        P = center + toHit * (-((center - c[0]).dot(n)) / along);
    xVec3 e = c[2] - c[1];
    xVec3 pc = (P - c[0]).cross(e);
    float len2 = pc.length2();
    xVec3 Q = c[1];
    // Q is where the line from c[0] through P meets the edge c[1]-c[2]. Corners (0,0,0), (4,0,0),
    // (0,4,0) and P (1,1,0) give Q (2,2,0), so r and d are both 0.5.
    if (std::fabs(len2) > 0.00001f)
        Q = c[0] + (P - c[0]) * ((c[1] - c[0]).cross(e).dot(pc) / len2);
    tri.r = ratioOn(P - c[0], Q - c[0]);
    tri.d = ratioOn(Q - c[1], e);
}

xVec3 xCollisTriHit(const xCollis::tri_data& tri, const xModelInstance& model)
{
    xVec3 c[3];
    if (!iModelTriangleCorners(model, tri.index, c) || !model.mat)
        return g_O3;
    for (xVec3& v : c)
        xMat4x3Toworld(&v, &model.mat[0], &v);
    xVec3 A = c[0] + (c[1] - c[0]) * tri.r;
    xVec3 B = c[0] + (c[2] - c[0]) * tri.r;
    xVec3 C = A + (B - A) * tri.d;
    if (std::fabs((C - c[0]).cross(B - A).length2()) <= 0.00001f)
        return c[0];
    return C;
}
