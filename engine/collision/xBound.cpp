/*
 * Answers overlap, ray and point queries for bounds by switching on their type and handing the
 * work to the matching sphere, box or oriented box routine. Results come back through the caller's
 * xCollis, with k_HIT_IT as the verdict. xBoundUpdate has to run after a bound's shape or matrix
 * changes, because the centre and the quick-cull data that other functions here read are derived
 * there.
 */
#include "engine/collision/xBound.h"

#include <cmath>

#include "engine/collision/xCollide.h"
#include "engine/math/xMath3Geom.h"
#include "platform/math/iMath3.h"

namespace {
// Touches the hit bit alone, so the caller's other flags survive.
void setHit(xCollis* c, bool hit)
{
    if (hit)
        c->flags |= k_HIT_IT;
    else
        c->flags &= ~k_HIT_IT;
}
} // namespace

// Serves boxes too, since their centre shares the sphere centre's storage; for those it is as
// fresh as the last xBoundUpdate.
xVec3* xBoundCenter(xBound* b)
{
    return &b->sph.center;
}

const xVec3* xBoundCenter(const xBound* b)
{
    return &b->sph.center;
}

// The centre is set before the quick-cull data is built from the bound. A box from (0,0,0) to
// (2,4,6) gets centre (1,2,3); for an oriented box that midpoint is then carried into the world by
// its matrix.
void xBoundUpdate(xBound* b)
{
    if (b->type == k_XBOUNDTYPE_BOX)
    {
        b->box.center = (b->box.box.lower + b->box.box.upper) * 0.5f;
    }
    else if (b->type == k_XBOUNDTYPE_OBB && b->mat)
    {
        xVec3 mid = (b->box.box.lower + b->box.box.upper) * 0.5f;
        xMat4x3Toworld(&b->box.center, b->mat, &mid);
    }
    if (b->type != k_XBOUNDTYPE_NONE)
        xQuickCullForBound(&b->qcd, b);
}

// Gives an axis-aligned world box. An empty bound, or an oriented one without a matrix, leaves the
// output untouched, so the caller must have set it beforehand.
void xBoundGetBox(xBox& box, const xBound& b)
{
    switch (b.type)
    {
    case k_XBOUNDTYPE_SPHERE:
        xBoxFromSphere(&box, &b.sph);
        break;
    case k_XBOUNDTYPE_BOX:
        box = b.box.box;
        break;
    case k_XBOUNDTYPE_OBB:
        if (b.mat)
            xBoxInitBoundOBB(&box, &b.box.box, b.mat);
        break;
    default:
        break;
    }
}

void xBoundGetSphere(xSphere& sph, const xBound& b)
{
    switch (b.type)
    {
    case k_XBOUNDTYPE_SPHERE:
        sph = b.sph;
        break;
    case k_XBOUNDTYPE_BOX:
        sph.center = b.box.center;
        // Half the diagonal, measured from the stored centre to a corner.
        sph.r = (b.box.box.upper - b.box.center).length();
        break;
    case k_XBOUNDTYPE_OBB:
        if (b.mat)
        {
            xVec3 h = (b.box.box.upper - b.box.box.lower) * 0.5f;
            sph.center = b.box.center;
            // The half extents are scaled by the lengths of the matrix rows, which are taken to be
            // perpendicular. Half extents (1,2,2) with rows of length 2 give sqrt(4 + 16 + 16) =
            // 6.
            sph.r = std::sqrt(h.x * h.x * b.mat->right.length2() + h.y * h.y * b.mat->up.length2() +
                              h.z * h.z * b.mat->at.length2());
        }
        break;
    default:
        break;
    }
}

void xBoundHitsBound(const xBound* a, const xBound* b, xCollis* c)
{
    // Uses the stored quick-cull data of both bounds, so a bound moved without xBoundUpdate can be
    // rejected wrongly.
    if (!xQuickCullIsects(&a->qcd, &b->qcd))
    {
        c->flags &= ~k_HIT_IT;
        return;
    }
    if (a->type == k_XBOUNDTYPE_SPHERE)
    {
        if (b->type == k_XBOUNDTYPE_SPHERE)
            xSphereHitsSphere(&a->sph, &b->sph, c);
        else if (b->type == k_XBOUNDTYPE_BOX)
            xSphereHitsBox(&a->sph, &b->box.box, c);
        else if (b->type == k_XBOUNDTYPE_OBB && b->mat)
            xSphereHitsOBB_nu(&a->sph, &b->box.box, b->mat, c);
    }
    else if (a->type == k_XBOUNDTYPE_BOX)
    {
        if (b->type == k_XBOUNDTYPE_SPHERE)
            xBoxHitsSphere(&a->box.box, &b->sph, c);
        else if (b->type == k_XBOUNDTYPE_OBB && b->mat)
            xBoxHitsObb(&a->box.box, &b->box.box, b->mat, c);
    }
}

// Reads the shape directly, without the quick cull or the stored box centre.
void xSphereHitsBound(const xSphere* s, const xBound* b, xCollis* c)
{
    if (b->type == k_XBOUNDTYPE_SPHERE)
        xSphereHitsSphere(s, &b->sph, c);
    else if (b->type == k_XBOUNDTYPE_BOX)
        xSphereHitsBox(s, &b->box.box, c);
    else if (b->type == k_XBOUNDTYPE_OBB && b->mat)
        xSphereHitsOBB_nu(s, &b->box.box, b->mat, c);
}

void xRayHitsBound(const xRay3* r, const xBound* b, xCollis* c)
{
    xIsect isx = {};
    // A positive penned means no hit, so a bound that none of the branches handles ends as a miss.
    isx.penned = 1.0f;
    if (b->type == k_XBOUNDTYPE_SPHERE)
        iSphereIsectRay(&b->sph, r, &isx);
    else if (b->type == k_XBOUNDTYPE_OBB && b->mat)
        xBoundOBBIsectRay(&b->box.box, b->mat, r, &isx);
    else if (b->type == k_XBOUNDTYPE_BOX)
        iBoxIsectRay(&b->box.box, r, &isx);
    setHit(c, isx.penned <= 0.0f);
    // On a miss c->dist keeps its earlier value; read it only when k_HIT_IT is set.
    if (isx.penned <= 0.0f)
        c->dist = isx.dist;
}

void xVecHitsBound(const xVec3* v, const xBound* b, xCollis* c)
{
    xIsect isx = {};
    isx.penned = 1.0f;
    if (b->type == k_XBOUNDTYPE_SPHERE)
    {
        iSphereIsectVec(&b->sph, v, &isx);
    }
    else if (b->type == k_XBOUNDTYPE_OBB && b->mat)
    {
        // The point is brought into the box's frame, where the plain box test applies.
        xVec3 local;
        xMat4x3Tolocal(&local, b->mat, v);
        iBoxIsectVec(&b->box.box, &local, &isx);
    }
    else if (b->type == k_XBOUNDTYPE_BOX)
    {
        iBoxIsectVec(&b->box.box, v, &isx);
    }
    setHit(c, isx.penned <= 0.0f);
}

// Moves the scale from the matrix into the box: with rows of length 2, a box from -1 to 1 becomes
// -2 to 2. The frame then only rotates and shifts, so the ray keeps its length and the distance
// found is a world distance.
void xBoundOBBIsectRay(const xBox* box, const xMat4x3* m, const xRay3* ray, xIsect* isx)
{
    xMat4x3 frame = *m;
    xVec3 len;
    xCollideNormalizeRows(&frame, &len);
    xBox scaled;
    xVec3ScaleC(&scaled.upper, &box->upper, len.x, len.y, len.z);
    xVec3ScaleC(&scaled.lower, &box->lower, len.x, len.y, len.z);
    xRay3 local = *ray;
    xMat4x3Tolocal(&local.origin, &frame, &ray->origin);
    xMat3x3Tolocal(&local.dir, &frame, &ray->dir);
    iBoxIsectRay(&scaled, &local, isx);
}

void xBoundSphereHitsOBB(const xSphere* s, const xBox* box, const xMat4x3* m, xCollis* c)
{
    xSphereHitsOBB_nu(s, box, m, c);
}

// Debug drawing draws nothing in the game.
void xBoundDraw(const xBound*)
{
}
