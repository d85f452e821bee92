/*
 * Tests spheres, boxes, oriented boxes, capsules, vertical cylinders and rays for contact, and
 * sorts contacts into direction slots. The record forms take an xCollis whose request bits select
 * the vectors to fill, and end in hit or miss, which set or clear k_HIT_IT. The bool forms answer
 * yes or no and write no record. The tests between two oriented boxes look for a separating axis
 * through separatedOn. Scale in a matrix matters: xSphereHitsOBB_nu and Mgc_BoxBoxTest move it
 * into the box, while xSphereHitsOBB and xOBBHitsOBB use the matrix as it is.
 */
#include "engine/collision/xCollide.h"

#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/math/xMath3Geom.h"
#include "platform/collision/iCollide.h"
#include "platform/math/iMath3.h"

namespace {
constexpr uint32_t kWantsDirection = k_HIT_CALC_NORMAL | k_HIT_CALC_TOHIT | k_HIT_CALC_HDNG;

// toward points from the query to what it hit; the normal is the reverse of the heading. toward
// need not be unit length.
void fillHeadingAndNormal(xCollis* coll, const xVec3& toward)
{
    if (!(coll->flags & (k_HIT_CALC_NORMAL | k_HIT_CALC_HDNG)))
        return;
    xVec3 heading;
    xVec3Normalize(&heading, &toward);
    if (coll->flags & k_HIT_CALC_HDNG)
        coll->heading = heading;
    if (coll->flags & k_HIT_CALC_NORMAL)
        coll->normal = -heading;
}

// Clears the hit bit alone, so the caller's request bits survive for the next test with this
// record.
uint32_t miss(xCollis* coll)
{
    coll->flags &= ~k_HIT_IT;
    return 0;
}

uint32_t hit(xCollis* coll)
{
    coll->flags |= k_HIT_IT;
    return 1;
}

// Separation along l between boxes of unit axes a, b with half extents ea, eb.
bool separatedOn(const xVec3& l, const xVec3& d, const xVec3* a, const xVec3& ea, const xVec3* b, const xVec3& eb)
{
    // Each sum is a box's half width along l. l need not be unit length, since both sides of the
    // comparison grow with it, and a zero l gives 0 > 0, which counts as not separated.
    float ra = ea.x * std::fabs(a[0].dot(l)) + ea.y * std::fabs(a[1].dot(l)) + ea.z * std::fabs(a[2].dot(l));
    float rb = eb.x * std::fabs(b[0].dot(l)) + eb.y * std::fabs(b[1].dot(l)) + eb.z * std::fabs(b[2].dot(l));
    return std::fabs(d.dot(l)) > ra + rb;
}
} // namespace

bool (*xCollideStandOnQuery)(const xCollis* coll) = nullptr;

void xCollideNormalizeRows(xMat4x3* m, xVec3* scale)
{
    xVec3* rows[3] = {&m->right, &m->up, &m->at};
    float* out[3] = {&scale->x, &scale->y, &scale->z};
    for (int i = 0; i < 3; ++i)
    {
        // Both tolerances apply to the squared length, so a row shorter than about 0.0032 counts
        // as vanished. A row (0, 2, 0) has s = 4, becomes (0, 1, 0) and reports length 2.
        float s = rows[i]->length2();
        if (std::fabs(s - 1.0f) <= 0.00001f)
        {
            *out[i] = 1.0f;
        }
        else if (std::fabs(s) <= 0.00001f)
        {
            *rows[i] = g_Y3;
            *out[i] = 0.0f;
        }
        else
        {
            float len = std::sqrt(s);
            *rows[i] *= 1.0f / len;
            *out[i] = len;
        }
    }
}

void xCollideInit(xScene* sc)
{
    iCollideInit(sc);
}

void xCollideFastInit(xScene* sc)
{
    iCollideFastInit(sc);
}

uint32_t xSphereHitsSphere(const xSphere* a, const xSphere* b, xCollis* coll)
{
    xIsect isx = {};
    iSphereIsectSphere(b, a, &isx);
    if (isx.penned > 0.0f)
        return miss(coll);
    if (isx.contained <= 0.0f)
        coll->flags |= k_HIT_INSIDE;
    float len = isx.dist;
    // penned is not positive here, so dist is at most a's radius. With a radius of 2 and penned at
    // -0.5, dist is 1.5 and the push out is 0.5 long, along norm and opposite to toHit.
    coll->dist = a->r + isx.penned;
    xVec3 toHit = g_O3;
    // Coincident centres give no direction, so the vectors stay zero and the division by len is
    // avoided.
    if (len != 0.0f)
        toHit = isx.norm * (-coll->dist / len);
    if ((coll->flags & kWantsDirection) && (coll->flags & k_HIT_CALC_TOHIT))
        coll->toHit = toHit;
    if (coll->flags & k_HIT_CALC_DEPEN)
        coll->depen = len != 0.0f ? isx.norm * (-isx.penned / len) : g_O3;
    fillHeadingAndNormal(coll, toHit);
    return hit(coll);
}

uint32_t xSphereHitsBox(const xSphere* a, const xBox* b, xCollis* coll)
{
    xIsect isx = {};
    iBoxIsectSphere(b, a, &isx);
    if (isx.penned > 0.0f)
        return miss(coll);
    if (isx.contained <= 0.0f)
        coll->flags |= k_HIT_INSIDE;
    coll->dist = isx.dist;
    // Here norm is used as it comes, whereas the sphere test above negates it. As penned is not
    // positive, depen points against norm.
    if (coll->flags & k_HIT_CALC_TOHIT)
        coll->toHit = isx.norm;
    if (coll->flags & k_HIT_CALC_DEPEN)
        coll->depen = isx.dist != 0.0f ? isx.norm * (isx.penned / isx.dist) : g_O3;
    fillHeadingAndNormal(coll, isx.norm);
    return hit(coll);
}

// The arguments change places, so the vectors are those of the sphere's query, not the box's.
uint32_t xBoxHitsSphere(const xBox* a, const xSphere* b, xCollis* coll)
{
    return xSphereHitsBox(b, a, coll);
}

// Takes a matrix with scale. The scale goes into the box, so the sphere stays round and keeps its
// radius: a row of length 2 turns an extent of 1 into 2. The vectors are then rotated back out of
// the box's frame, while dist needs no change.
uint32_t xSphereHitsOBB_nu(const xSphere* s, const xBox* b, const xMat4x3* m, xCollis* coll)
{
    xMat4x3 frame = *m;
    xVec3 scale;
    xCollideNormalizeRows(&frame, &scale);
    xBox scaled;
    xVec3ScaleC(&scaled.upper, &b->upper, scale.x, scale.y, scale.z);
    xVec3ScaleC(&scaled.lower, &b->lower, scale.x, scale.y, scale.z);
    xSphere local;
    xMat4x3Tolocal(&local.center, &frame, &s->center);
    local.r = s->r;
    if (!xSphereHitsBox(&local, &scaled, coll))
        return 0;
    if (coll->flags & k_HIT_CALC_NORMAL)
        xMat3x3RMulVec(&coll->normal, &frame, &coll->normal);
    if (coll->flags & k_HIT_CALC_DEPEN)
        xMat3x3RMulVec(&coll->depen, &frame, &coll->depen);
    if (coll->flags & k_HIT_CALC_TOHIT)
        xMat3x3RMulVec(&coll->toHit, &frame, &coll->toHit);
    if (coll->flags & k_HIT_CALC_HDNG)
        xMat3x3RMulVec(&coll->heading, &frame, &coll->heading);
    return 1;
}

// Reports contact only; no distance or vector is written, whatever the request bits say.
uint32_t xBoxHitsObb(const xBox* a, const xBox* b, const xMat4x3* mat, xCollis* coll)
{
    if (Mgc_BoxBoxTest(a, &g_I3, b, mat))
        return hit(coll);
    return miss(coll);
}

bool xSphereHitsSphere(const xVec3& c1, float r1, const xVec3& c2, float r2)
{
    float r = r1 + r2;
    return xVec3Dist2(&c1, &c2) <= r * r;
}

bool xSphereHitsSphere(const xSphere& a, const xSphere& b)
{
    return xSphereHitsSphere(a.center, a.r, b.center, b.r);
}

// Compares the cube around the sphere with the box, so it can report contact near a corner the
// sphere does not reach. For a box up to (1,1,1), a sphere of radius 1 at (1.9,1.9,1.9) counts as
// a hit.
bool xSphereHitsBox(const xVec3& c, float r, const xBox& box)
{
    return c.x + r >= box.lower.x && c.x - r <= box.upper.x && c.y + r >= box.lower.y && c.y - r <= box.upper.y &&
           c.z + r >= box.lower.z && c.z - r <= box.upper.z;
}

bool xSphereHitsBox(const xSphere& s, const xBox& box)
{
    return xSphereHitsBox(s.center, s.r, box);
}

// The radius is used unchanged in the box's frame, so the rows of mat are taken to be unit length.
bool xSphereHitsOBB(const xVec3& c, float r, const xBox& box, const xMat4x3& mat)
{
    xVec3 local;
    xMat4x3Tolocal(&local, &mat, &c);
    return xSphereHitsBox(local, r, box);
}

bool xSphereHitsOBB(const xSphere& s, const xBox& box, const xMat4x3& mat)
{
    return xSphereHitsOBB(s.center, s.r, box, mat);
}

bool xSphereHitsBound(const xSphere& s, const xBound& b)
{
    switch (b.type)
    {
    case k_XBOUNDTYPE_SPHERE:
        return xSphereHitsSphere(s, b.sph);
    case k_XBOUNDTYPE_BOX:
        return xSphereHitsBox(s, b.box.box);
    case k_XBOUNDTYPE_OBB:
        // An oriented bound without a matrix is never hit.
        return b.mat && xSphereHitsOBB(s, b.box.box, *b.mat);
    default:
        return false;
    }
}

bool xSphereHitsCapsule(const xVec3& center, float r, const xVec3& a, const xVec3& b, float capsuleR)
{
    // Finds where the line through a and b is exactly big away from the centre, as roots of a
    // quadratic in t. From (0,0,0) to (10,0,0) with the centre at (5,3,0) and big = 5, the roots
    // are 0.1 and 0.9.
    float big = r + capsuleR;
    xVec3 ab = b - a;
    xVec3 ca = a - center;
    float qa = ab.length2();
    // A segment without length would make the divisions by qa below divide by zero.
    if (qa == 0.0f)
        return false;
    float qb = 2.0f * ab.dot(ca);
    float qc = ca.length2() - big * big;
    float disc = qb * qb - 4.0f * qa * qc;
    if (disc < 0.0f)
        return false;
    float root = std::sqrt(disc);
    float t0 = (-qb - root) / (2.0f * qa);
    float t1 = (-qb + root) / (2.0f * qa);
    return (t0 >= 0.0f && t0 <= 1.0f) || (t1 >= 0.0f && t1 <= 1.0f);
}

bool xSphereHitsVCylinder(const xVec3& center, float r, const xVec3& p, float radius, float height)
{
    // p is the middle of the top and the cylinder reaches down by height, so a negative dy means
    // that the centre lies above it.
    float dy = p.y - center.y;
    if (dy < -r || dy > height + r)
        return false;
    // Beyond an end, only the sphere's slice at that end's level counts. With r = 5 and the centre
    // 3 above the top, reff is 4.
    float reff = r;
    if (dy < 0.0f)
        reff = std::sqrt(r * r - dy * dy);
    else if (dy > height)
        reff = std::sqrt(std::fmax(0.0f, r * r - (dy - height) * (dy - height)));
    float dx = center.x - p.x;
    float dz = center.z - p.z;
    float reach = reff + radius;
    return dx * dx + dz * dz <= reach * reach;
}

bool xSphereHitsVCircle(const xVec3& center, float r, const xVec3& p, float radius)
{
    float dy = p.y - center.y;
    if (dy < -r || dy > r)
        return false;
    // The slice of the sphere at the circle's level, which leaves a test of two circles in x and
    // z.
    float reff = std::sqrt(std::fmax(0.0f, r * r - dy * dy));
    float dx = center.x - p.x;
    float dz = center.z - p.z;
    float reach = reff + radius;
    return dx * dx + dz * dz <= reach * reach;
}

// Only upper is read, as half extents, and pos is taken as the centre, so both boxes must be
// symmetric about their own origin.
bool xOBBHitsOBB(const xBox& a, const xMat4x3& amat, const xBox& b, const xMat4x3& bmat)
{
    const xVec3 ax[3] = {amat.right, amat.up, amat.at};
    const xVec3 bx[3] = {bmat.right, bmat.up, bmat.at};
    xVec3 d = bmat.pos - amat.pos;
    for (int i = 0; i < 3; ++i)
        if (separatedOn(ax[i], d, ax, a.upper, bx, b.upper))
            return false;
    for (int i = 0; i < 3; ++i)
        if (separatedOn(bx[i], d, ax, a.upper, bx, b.upper))
            return false;
    // With one pair of axes nearly parallel, the face axes already tested decide the matter, and
    // the cross products could be too short to be reliable.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(ax[i].dot(bx[j])) > 0.999f)
                return true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separatedOn(ax[i].cross(bx[j]), d, ax, a.upper, bx, b.upper))
                return false;
    return true;
}

uint32_t Mgc_BoxBoxTest(const xBox* a, const xMat4x3* amat, const xBox* b, const xMat4x3* bmat)
{
    const xBox* boxes[2] = {a, b};
    const xMat4x3* mats[2] = {amat, bmat};
    xVec3 axes[2][3];
    xVec3 ext[2];
    xVec3 centre[2];
    for (int k = 0; k < 2; ++k)
    {
        // Half extents and midpoint let the box lie off its own origin. The midpoint goes through
        // the full matrix, scale included, before the axes are made unit length.
        ext[k] = (boxes[k]->upper - boxes[k]->lower) * 0.5f;
        xVec3 mid = (boxes[k]->upper + boxes[k]->lower) * 0.5f;
        xMat4x3Toworld(&centre[k], mats[k], &mid);
        const xVec3 rows[3] = {mats[k]->right, mats[k]->up, mats[k]->at};
        float* e[3] = {&ext[k].x, &ext[k].y, &ext[k].z};
        for (int i = 0; i < 3; ++i)
        {
            axes[k][i] = rows[i];
            float s = rows[i].length2();
            if (std::fabs(s - 1.0f) > 0.000001f && s > 0.00001f)
            {
                float len = std::sqrt(s);
                // Length taken from the axis goes into the extent, as e points into ext. A
                // vanishing row is left alone, since dividing by its length would blow up.
                axes[k][i] *= 1.0f / len;
                *e[i] *= len;
            }
        }
    }
    xVec3 d = centre[1] - centre[0];
    for (int i = 0; i < 3; ++i)
        if (separatedOn(axes[0][i], d, axes[0], ext[0], axes[1], ext[1]))
            return 0;
    for (int i = 0; i < 3; ++i)
        if (separatedOn(axes[1][i], d, axes[0], ext[0], axes[1], ext[1]))
            return 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separatedOn(axes[0][i].cross(axes[1][j]), d, axes[0], ext[0], axes[1], ext[1]))
                return 0;
    return 1;
}

bool xRayHitsSphereFast(const xRay3* r, const xSphere* s)
{
    xVec3 d = r->origin - s->center;
    float c = d.length2() - s->r * s->r;
    if (c <= 0.0f)
        return true;
    // The same as comparing the distance between origin and centre with max_t + r, without a root.
    // With r = 1 and max_t = 3 the bound is 15, which means a distance over 4. dir must be unit
    // length.
    if ((r->flags & XRAY3_USE_MAX) && c > r->max_t * (r->max_t + 2.0f * s->r))
        return false;
    float b = d.dot(r->dir);
    if (b >= 0.0f)
        return false;
    // Holds when the ray's line passes within the radius of the centre.
    return b * b >= c;
}

bool xRayHitsBoxFast(const xRay3* r, const xBox* b)
{
    xIsect isx = {};
    iBoxIsectRay(b, r, &isx);
    return isx.penned <= 0.0f || isx.contained <= 0.0f;
}

// Directions steeper than 45 degrees go to the ceiling or floor. A steep downward contact that
// cannot be stood on falls through to the side slots.
int32_t xCollideGetCollsIdx(const xCollis* coll, const xVec3* dir, const xMat3x3* frame)
{
    if (dir->y * dir->y > dir->x * dir->x + dir->z * dir->z)
    {
        if (dir->y >= 0.0f)
            return k_XCOLLIS_CEILING;
        if (!(coll->flags & k_HIT_NOT_STANDABLE) && (!xCollideStandOnQuery || xCollideStandOnQuery(coll)))
            return k_XCOLLIS_FLOOR;
    }
    // The larger share along right or at picks the side, and ties go to front or back. Straight
    // down gives 0 for both, hence the back slot.
    float h = frame->right.x * dir->x + frame->right.z * dir->z;
    float f = frame->at.x * dir->x + frame->at.z * dir->z;
    if (h > 0.0f)
    {
        if (f > 0.0f)
            return h > f ? k_XCOLLIS_RIGHT : k_XCOLLIS_FRONT;
        return h > -f ? k_XCOLLIS_RIGHT : k_XCOLLIS_BACK;
    }
    if (f > 0.0f)
        return h >= -f ? k_XCOLLIS_FRONT : k_XCOLLIS_LEFT;
    return h >= f ? k_XCOLLIS_BACK : k_XCOLLIS_LEFT;
}

// Moves the start of the path to time t without changing its shape. Both values are read before p
// is overwritten, and a range of 0 to 2 moved by 0.5 becomes -0.5 to 1.5.
void xParabolaRecenter(xParabola* p, float t)
{
    xVec3 pos;
    xVec3 vel;
    xParabolaEvalPos(p, &pos, t);
    xParabolaEvalVel(p, &vel, t);
    p->initPos = pos;
    p->initVel = vel;
    p->minTime -= t;
    p->maxTime -= t;
}
