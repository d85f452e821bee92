/*
 * Runs sphere and ray queries against one model's geometry and derives bounding volumes from its
 * vertices. A query opens with iModelCollideBegin, which applies animated collision, copies the
 * model matrix to the middleware frame and returns the scale, and it closes with iModelCollideEnd.
 * The walk gets its sphere or line in world space while contacts are measured in model space, so
 * sizes are divided by the scale on the way in and distances multiplied by it on the way out.
 */
#include "platform/collision/iCollideModel.h"

#include <cmath>

#include "engine/model/xModel.h"
#include "platform/collision/iCollideEnv.h"
#include "platform/math/iMath3.h"
#include "sdk/rw/rp_clump.h"

namespace {
RpCollisionTriangle* sphereHitsModel3CB(RpIntersection*, RpCollisionTriangle* tri, RwReal, void* data)
{
    iModelSphere* q = static_cast<iModelSphere*>(data);
    return iCollideSphereSlotTri(q->center, q->r, tri, uint32_t(tri->index), q->coll) ? tri : nullptr;
}

struct ModelRay
{
    xCollis* coll;
    float L;
    bool backward;
};

RpCollisionTriangle* rayHitsModelCB(RpIntersection*, RpCollisionTriangle* tri, RwReal ratio, void* data)
{
    ModelRay* q = static_cast<ModelRay*>(data);
    float d = (q->backward ? 1.0f - ratio : ratio) * q->L;
    iCollideRayTri(q->coll, d, uint32_t(tri->index), tri, !q->backward);
    return tri;
}

RpGeometry* geometryOf(const xModelInstance* model)
{
    return model && model->data ? model->data->geometry : nullptr;
}

void rotate(xVec3* v, const xMat3x3& m)
{
    xMat3x3RMulVec(v, &m, v);
}
} // namespace

// The length of the right axis stands for all three axes, so the queries expect uniform scaling. A
// result of 0 means the model cannot be tested: no geometry, no matrix, or an axis of zero or
// non-finite length. Call iModelCollideEnd in that case too, since the animated collision may
// already have been applied.
float iModelCollideBegin(const xModelInstance* model)
{
    if (!geometryOf(model) || !model->mat)
        return 0.0f;
    if (model->flags & kModelAnimCollision)
        xModelAnimCollApply(*model);
    // The walk places the atomic by its frame, so the current matrix must be there first.
    if (RwFrame* frame = RpAtomicGetFrame(model->data))
        RwFrameTransform(frame, reinterpret_cast<const RwMatrix*>(&model->mat[0]), rwCOMBINEREPLACE);
    float s = model->mat[0].right.length();
    return std::isfinite(s) && s > 0.0f ? s : 0.0f;
}

void iModelCollideEnd(const xModelInstance* model)
{
    if (model && (model->flags & kModelAnimCollision))
        xModelAnimCollRestore(*model);
}

// Corners come out in model space. Indices are checked one at a time, so on false some corners may
// already be written and the array must not be used. Animated vertices take the place of the first
// morph target, which then need not exist.
bool iModelTriangleCorners(const xModelInstance& model, uint32_t index, xVec3 corners[3])
{
    RpGeometry* g = geometryOf(&model);
    if (!g || index >= g->triangles.size())
        return false;
    const RpTriangle& t = g->triangles[index];
    bool animated = (model.flags & kModelAnimCollision) && model.animCollVerts;
    size_t count = g->morphTargets.empty() || !g->morphTargets[0].verts || g->numVertices < 0 ? 0 : size_t(g->numVertices);
    if (!animated && count == 0)
        return false;
    for (int k = 0; k < 3; ++k)
    {
        RwUInt16 v = t.vertIndex[k];
        if (animated)
        {
            if (v >= size_t(g->numVertices > 0 ? g->numVertices : 0))
                return false;
            corners[k] = model.animCollVerts[v];
        }
        else
        {
            if (v >= count)
                return false;
            const RwV3d& p = g->morphTargets[0].verts[v];
            corners[k] = xVec3{p.x, p.y, p.z};
        }
    }
    return true;
}

uint32_t iSphereHitsModel3(const xSphere* s, const xModelInstance* model, xCollis* colls, uint8_t n, float)
{
    iCollideSlotsBegin(colls, n);
    float scale = iModelCollideBegin(model);
    if (n == 0 || scale == 0.0f)
    {
        iModelCollideEnd(model);
        return 0;
    }
    // xCollideCalcTri below is given toHit, so a request for triangle data has to bring toHit with
    // it.
    for (uint8_t i = 0; i < n; ++i)
        if (colls[i].flags & k_HIT_CALC_TRI)
            colls[i].flags |= k_HIT_CALC_TOHIT;
    const xMat4x3& m = model->mat[0];
    iModelSphere q;
    xMat4x3Tolocal(&q.center, &m, &s->center);
    // With scale 2 a world radius of 3 is 1.5 here, and a distance of 1 found in model space is 2
    // in the world.
    q.r = s->r / scale;
    q.coll = colls;
    RpIntersection is;
    is.type = rpINTERSECTSPHERE;
    is.t.sphere = {{s->center.x, s->center.y, s->center.z}, s->r};
    RpAtomicForAllIntersections(model->data, &is, sphereHitsModel3CB, &q);
    uint8_t count = iCollideSlotsCount();
    if (colls[0].flags & k_HIT_CALC_MASK)
    {
        xMat3x3 unit;
        xMat3x3Normalize(&unit, &m);
        for (uint8_t i = 0; i < count; ++i)
        {
            xCollis& c = colls[i];
            if (!(c.flags & k_HIT_IT))
                continue;
            // Must come before the rotations, since q.center is in model space and toHit has to be
            // in the same space.
            if (c.flags & k_HIT_CALC_TRI)
                xCollideCalcTri(c.tri, *model, q.center, c.toHit);
            // toHit and depen carry lengths, so they go through the scaled matrix; heading and
            // normal are directions and use the normalised one to keep their length.
            rotate(&c.toHit, m);
            rotate(&c.depen, m);
            rotate(&c.heading, unit);
            rotate(&c.normal, unit);
            c.dist *= scale;
        }
    }
    iModelCollideEnd(model);
    return count;
}

uint32_t iRayHitsModel(const xRay3* r, const xModelInstance* model, xCollis* coll)
{
    bool hasMin = r->flags & XRAY3_USE_MIN;
    xVec3 start;
    xVec3 end;
    float L;
    iCollideRaySegment(r, &start, &end, &L);
    coll->flags &= ~k_HIT_IT;
    coll->dist = 1e38f;
    float scale = iModelCollideBegin(model);
    if (scale == 0.0f)
    {
        iModelCollideEnd(model);
        return 0;
    }
    // The callbacks now give model-space distances, which are scaled back after both passes; min_t
    // is added last because it is already a world length.
    L /= scale;
    if (coll->flags & k_HIT_CALC_TRI)
        coll->flags |= k_HIT_CALC_TOHIT;
    RpIntersection is;
    is.type = rpINTERSECTLINE;
    is.t.line = {{start.x, start.y, start.z}, {end.x, end.y, end.z}};
    ModelRay forward = {coll, L, false};
    RpAtomicForAllIntersections(model->data, &is, rayHitsModelCB, &forward);
    RpIntersection back = is;
    back.t.line = {is.t.line.end, is.t.line.start};
    ModelRay backward = {coll, L, true};
    RpAtomicForAllIntersections(model->data, &back, rayHitsModelCB, &backward);
    if (coll->flags & k_HIT_IT)
    {
        coll->dist *= scale;
        if (hasMin)
            coll->dist += r->min_t;
        if (coll->flags & k_HIT_CALC_TRI)
        {
            xVec3 origin;
            xVec3 toHit;
            xMat4x3Tolocal(&origin, &model->mat[0], &r->origin);
            xMat4x3Tolocal(&toHit, &model->mat[0], &coll->toHit);
            xCollideCalcTri(coll->tri, *model, origin, toHit);
        }
    }
    iModelCollideEnd(model);
    return coll->flags & k_HIT_IT;
}

// Works in model space. Without triangles the atomic's own bounding sphere is taken; without
// geometry or usable vertices o stays as it was, so the caller should set it beforehand.
void iSphereForModel(xSphere* o, const xModelInstance* model)
{
    RpGeometry* g = geometryOf(model);
    if (!g)
        return;
    if (g->triangles.empty())
    {
        const RwSphere* b = RpAtomicGetBoundingSphere(model->data);
        *o = xSphere{{b->center.x, b->center.y, b->center.z}, b->radius};
        return;
    }
    if (g->morphTargets.empty() || !g->morphTargets[0].verts || g->numVertices <= 0)
        return;
    const RwV3d* v = g->morphTargets[0].verts;
    const size_t numVerts = size_t(g->numVertices);
    xVec3 p = {v[0].x, v[0].y, v[0].z};
    iSphereInitBoundVec(o, &p);
    for (size_t i = 1; i < numVerts; ++i)
    {
        p = xVec3{v[i].x, v[i].y, v[i].z};
        iSphereBoundVec(o, o, &p);
    }
}

void iBoxForModelLocal(xBox* o, const xModelInstance* model)
{
    RpGeometry* g = geometryOf(model);
    if (!g)
        return;
    if (g->triangles.empty())
    {
        const RwSphere* b = RpAtomicGetBoundingSphere(model->data);
        xVec3 c = {b->center.x, b->center.y, b->center.z};
        // The box is the cube around the sphere: a centre at y 2 with radius 1 spans y 1 to 3.
        o->upper = c + xVec3::create(b->radius);
        o->lower = c - xVec3::create(b->radius);
        return;
    }
    if (g->morphTargets.empty() || !g->morphTargets[0].verts || g->numVertices <= 0)
        return;
    const RwV3d* v = g->morphTargets[0].verts;
    const size_t numVerts = size_t(g->numVertices);
    xVec3 p = {v[0].x, v[0].y, v[0].z};
    iBoxInitBoundVec(o, &p);
    for (size_t i = 1; i < numVerts; ++i)
    {
        p = xVec3{v[i].x, v[i].y, v[i].z};
        iBoxBoundVec(o, o, &p);
    }
}

// Only the position of the matrix is added; its rotation and scale do not change the box.
void iBoxForModel(xBox* o, const xModelInstance* model)
{
    iBoxForModelLocal(o, model);
    if (model && model->mat)
    {
        o->upper += model->mat[0].pos;
        o->lower += model->mat[0].pos;
    }
}
