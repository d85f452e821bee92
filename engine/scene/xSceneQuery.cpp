/*
 * Casts rays against the entities in the grids and the world geometry, keeping the nearest hit.
 * xRayHitsGrid walks the cells along the ray and hands each entity to a callback, which compares
 * it with the shared xCollis; rayHitsSceneWith runs that over three grids and then the
 * environment. xRayHitsSceneFlags takes another route: it boxes the ray, lets xGridCheckBound
 * visit the cells under the box, and filters entities by mask. In both, dist must start at
 * k_XCOLLIS_NO_DIST, as each hit is judged against the best one so far.
 */
#include "engine/scene/xSceneQuery.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/entity/xEnt.h"
#include "engine/grid/xGrid.h"
#include "engine/scene/xScene.h"
#include "platform/collision/iCollideEnv.h"
#include "platform/collision/iCollideModel.h"

namespace {
constexpr uint8_t kBaseTypeBoulder = 47;
constexpr uint8_t kCollLevelTriangles = 5;
constexpr uint8_t kSelectStatDyn = XENT_COLLTYPE_STAT | XENT_COLLTYPE_DYN;
constexpr uint8_t kSelectWorld = 0x20;
constexpr float kInf = std::numeric_limits<float>::infinity();

void raySegment(const xRay3& r, xVec3& start, xVec3& run)
{
    bool hasMin = r.flags & XRAY3_USE_MIN;
    bool hasMax = r.flags & XRAY3_USE_MAX;
    // With min_t = 2 and max_t = 10 the segment starts 2 along dir and runs 8 further. Without a
    // maximum it is one length of dir.
    start = hasMin ? r.origin + r.dir * r.min_t : r.origin;
    if (hasMax)
        run = r.dir * (hasMin ? r.max_t - r.min_t : r.max_t);
    else
        run = r.dir;
}

xCollis emptyCollis(uint32_t flags)
{
    xCollis c = {};
    c.flags = flags;
    // The largest distance to beat, so a result that was never hit loses to a real one.
    c.dist = k_XCOLLIS_NO_DIST;
    return c;
}

void walkList(xGridBound** head, xScene* sc, xRay3* ray, xRayEntCallback cb, xQCData* qcd, void* data)
{
    xGridIterator it;
    for (xGridBound* b = xGridIterFirstCell(head, it); b; b = xGridIterNextCell(it)) {
        xEnt* ent = static_cast<xEnt*>(b->data);
        // Without cull data (the shadow's ray gives none) every entity is offered.
        if (!qcd || xQuickCullIsects(&ent->bound.qcd, qcd)) cb(sc, ray, qcd, ent, data);
    }
}

// The bound test shared by both grid-walk callbacks; true when the bound is
// hit nearer than the result, with its distance in dist.
bool boundHitNearer(const xRay3* ray, xQCData* qcd, const xEnt* ent, const xCollis* result, float& dist)
{
    if (ent->chkby == 0) return false;
    if (qcd && !xQuickCullIsects(qcd, &ent->bound.qcd)) return false;
    xCollis c = emptyCollis(0);
    xRayHitsBound(ray, &ent->bound, &c);
    // Written as a negated "nearer", so a NaN distance is refused too, and at equal distance the
    // earlier entity stays.
    if (!(c.flags & k_HIT_IT) || !(c.dist < result->dist)) return false;
    dist = c.dist;
    return true;
}

void takeEnt(xCollis* result, xEnt* ent, float dist)
{
    result->dist = dist;
    result->id = ent->base.id;
    result->object = &ent->base;
    result->model = ent->model;
}

void rayHitsSceneWith(xScene* sc, xRay3* ray, xCollis* coll, xRayEntCallback cb)
{
    // The callbacks receive coll as their data pointer and measure against this distance, so it is
    // reset before the first grid.
    coll->dist = k_XCOLLIS_NO_DIST;
    xQCData qcd;
    xQuickCullForRay(&qcd, ray);
    xRayHitsGrid(&colls_grid, sc, ray, cb, &qcd, coll);
    xRayHitsGrid(&colls_oso_grid, sc, ray, cb, &qcd, coll);
    xRayHitsGrid(&npcs_grid, sc, ray, cb, &qcd, coll);
    if (sc->env) {
        xCollis world = emptyCollis(0);
        // The world must be strictly nearer, so an entity at the same distance keeps the hit.
        if (iRayHitsEnv(ray, sc->env, &world) && world.dist < coll->dist) {
            coll->dist = world.dist;
            coll->id = world.id;
            coll->object = nullptr;
            coll->model = nullptr;
        }
    }
    // Only k_HIT_IT is changed here; the caller's other flag bits stay.
    if (coll->dist < k_XCOLLIS_NO_DIST)
        coll->flags |= k_HIT_IT;
    else
        coll->flags &= ~k_HIT_IT;
}

struct FlagsQuery {
    xRay3* ray;
    xCollis* result;
    uint8_t chkby;
    uint8_t select;
};

// Always returns 1: a hit doesn't end the walk, because a nearer entity may still follow.
int32_t cb_ray_hits_ent(xEnt* ent, void* data)
{
    FlagsQuery& q = *static_cast<FlagsQuery*>(data);
    if (!(ent->chkby & q.chkby) || !(ent->collType & q.select)) return 1;
    // The result's flags also carry what the caller asked for; the hit bit of an earlier entity is
    // removed so that it can't pass for a hit on this one.
    uint32_t request = q.result->flags & ~k_HIT_IT;
    xCollis c = emptyCollis(request);
    xRayHitsBound(q.ray, &ent->bound, &c);
    if (!(c.flags & k_HIT_IT) || c.dist > q.result->dist) return 1;
    // For these entities the bound is only a first filter. The ray may enter the bound and miss
    // the model, and a triangle hit can lie farther off than the bound, so its distance is
    // compared anew.
    if (ent->collLev == kCollLevelTriangles) {
        if (!ent->model) return 1;
        xCollis tri = emptyCollis(request);
        if (!iRayHitsModel(q.ray, ent->model, &tri) || tri.dist > q.result->dist) return 1;
        c = tri;
    }
    *q.result = c;
    q.result->id = ent->base.id;
    q.result->object = &ent->base;
    q.result->model = ent->model;
    return 1;
}

// The row's (or column's) extent; the border ones also hold what lies
// outside the grid, so they reach on outwards.
void cellExtent(float origin, float size, int32_t i, int32_t count, float& lo, float& hi)
{
    // With origin 0, size 10 and 4 cells, index 2 spans 20 to 30, index 0 runs from minus infinity
    // to 10, and index 3 from 30 to infinity.
    lo = i == 0 ? -kInf : origin + i * size;
    hi = i == count - 1 ? kInf : origin + (i + 1) * size;
}
}  // namespace

void get_grid_index(const xGrid* grid, float x, float z, int32_t& gx, int32_t& gz)
{
    xGridGetCell(const_cast<xGrid*>(grid), x, 0.0f, z, gx, gz);
}

void xBoxFromLine(xBox& box, const xLine3& line)
{
    box.upper = {std::max(line.p1.x, line.p2.x), std::max(line.p1.y, line.p2.y), std::max(line.p1.z, line.p2.z)};
    box.lower = {std::min(line.p1.x, line.p2.x), std::min(line.p1.y, line.p2.y), std::min(line.p1.z, line.p2.z)};
}

void xBoxFromRay(xBox& box, const xRay3& ray)
{
    xVec3 start, run;
    raySegment(ray, start, run);
    xBoxFromLine(box, xLine3{start, start + run});
}

void xRayHitsGrid(xGrid* grid, xScene* sc, xRay3* ray, xRayEntCallback cb, xQCData* qcd, void* data)
{
    // Both limits are switched on in the caller's ray and stay on after the call, so min_t and
    // max_t must hold real values.
    ray->flags |= XRAY3_USE_MIN | XRAY3_USE_MAX;
    if (grid->cells && grid->nx && grid->nz) {
        xVec3 start, run;
        raySegment(*ray, start, run);
        xVec3 end = start + run;
        // A direction (nearly) in x alone still gets a slope.
        if (std::fabs(run.z) <= 0.00001f) run.z = run.z >= 0.0f ? 0.00001f : -0.00001f;

        int32_t sx, sz, ex, ez;
        get_grid_index(grid, start.x, start.z, sx, sz);
        get_grid_index(grid, end.x, end.z, ex, ez);
        int32_t step = run.z > 0.0f ? 1 : -1;
        // With 10-unit rows from 0 and a ray going up in z from 21, the start lies 1 past row 2's
        // lower edge, less than the 2.5 margin, so row 1 is walked too. In a border row the outer
        // edge is infinitely far, so the range can't leave the grid.
        float qz = 0.25f * grid->csizez;
        float qx = 0.25f * grid->csizex;
        // Grow the row range where an end lies within a quarter cell of its outer edge.
        float lo, hi;
        cellExtent(grid->minz, grid->csizez, sz, grid->nz, lo, hi);
        if (step > 0 ? start.z - lo < qz && sz > 0 : hi - start.z < qz && sz < grid->nz - 1) sz -= step;
        cellExtent(grid->minz, grid->csizez, ez, grid->nz, lo, hi);
        if (step > 0 ? hi - end.z < qz && ez < grid->nz - 1 : end.z - lo < qz && ez > 0) ez += step;
        if ((ez - sz) * step < 0) ez = sz;  // a non-number segment: one row, never a runaway walk

        for (int32_t row = sz;; row += step) {
            cellExtent(grid->minz, grid->csizez, row, grid->nz, lo, hi);
            // Fractions of the run at which it crosses the row's two z edges. From z = 21 with
            // run.z = 20, the row from 20 to 30 gives 0 and 0.45, so only the x covered in that
            // part is searched. The clamp also turns the infinite border edges into the segment's
            // ends, and an added row shrinks to the end point.
            float t0 = std::clamp((lo - start.z) / run.z, 0.0f, 1.0f);
            float t1 = std::clamp((hi - start.z) / run.z, 0.0f, 1.0f);
            float x0 = start.x + run.x * t0;
            float x1 = start.x + run.x * t1;
            // The ray may run towards smaller x, so the two crossings are sorted before they
            // become a column range.
            float xlo = std::min(x0, x1);
            float xhi = std::max(x0, x1);
            int32_t c0, c1, unused;
            get_grid_index(grid, xlo, 0.0f, c0, unused);
            get_grid_index(grid, xhi, 0.0f, c1, unused);
            float clo, chi;
            cellExtent(grid->minx, grid->csizex, c0, grid->nx, clo, chi);
            // The same quarter-cell margin as for the rows, now on both sides in x.
            if (xlo - clo < qx && c0 > 0) --c0;
            cellExtent(grid->minx, grid->csizex, c1, grid->nx, clo, chi);
            if (chi - xhi < qx && c1 < grid->nx - 1) ++c1;
            for (int32_t col = c0; col <= c1; ++col)
                walkList(&grid->cells[row * grid->nx + col], sc, ray, cb, qcd, data);
            if (row == ez) break;
        }
    }
    // The `other` list belongs to no cell, so it is walked for every ray, even when the grid has
    // no cells.
    walkList(&grid->other, sc, ray, cb, qcd, data);
}

void xRayHitsEnt(xScene*, xRay3* ray, xQCData* qcd, xEnt* ent, void* data)
{
    xCollis* result = static_cast<xCollis*>(data);
    float dist;
    if (boundHitNearer(ray, qcd, ent, result, dist)) takeEnt(result, ent, dist);
}

void xRayHitsTikiLandableEnt(xScene*, xRay3* ray, xQCData* qcd, xEnt* ent, void* data)
{
    // NPCs and base type 47 are refused before any ray test, so they neither become the result nor
    // hide what lies behind them.
    if (ent->collType == XENT_COLLTYPE_NPC || ent->base.baseType == kBaseTypeBoulder) return;
    xCollis* result = static_cast<xCollis*>(data);
    float dist;
    if (!boundHitNearer(ray, qcd, ent, result, dist)) return;
    // Entities at triangle level must be hit on the model itself, and take that distance; the rest
    // keep the distance to their bound.
    if (ent->collLev == kCollLevelTriangles) {
        xCollis tri = emptyCollis(0);
        if (!ent->model || !iRayHitsModel(ray, ent->model, &tri) || !(tri.dist < result->dist)) return;
        dist = tri.dist;
    }
    takeEnt(result, ent, dist);
}

void xRayHitsScene(xScene* sc, xRay3* ray, xCollis* coll) { rayHitsSceneWith(sc, ray, coll, xRayHitsEnt); }

void xRayHitsTikiLandableScene(xScene* sc, xRay3* ray, xCollis* coll)
{
    rayHitsSceneWith(sc, ray, coll, xRayHitsTikiLandableEnt);
}

void xRayHitsSceneFlags(xScene* sc, xRay3* ray, xCollis* coll, uint8_t chkby, uint8_t select)
{
    coll->dist = k_XCOLLIS_NO_DIST;
    // A hit bit left from an earlier query is cleared, while the caller's other flags are kept and
    // passed on to the tests as the request.
    coll->flags = (coll->flags & ~k_HIT_IT) | k_HIT_0x100;
    xBound bound = {};
    bound.type = k_XBOUNDTYPE_BOX;
    // The box around the whole segment chooses the cells; the ray's own cull data then thins out
    // the entities in them.
    xBoxFromRay(bound.box.box, *ray);
    bound.box.center = (bound.box.box.upper + bound.box.box.lower) * 0.5f;
    xQCData qcd;
    xQuickCullForRay(&qcd, ray);

    // Points at the caller's coll, so a hit in one grid already limits the tests in the next.
    FlagsQuery q = {ray, coll, chkby, select};
    if (select & kSelectStatDyn) {
        xGridCheckBound(&colls_grid, &bound, &qcd, cb_ray_hits_ent, &q);
        xGridCheckBound(&colls_oso_grid, &bound, &qcd, cb_ray_hits_ent, &q);
    }
    if (select & XENT_COLLTYPE_NPC) xGridCheckBound(&npcs_grid, &bound, &qcd, cb_ray_hits_ent, &q);
    if ((select & kSelectWorld) && sc->env) {
        // Starts from the request bits without the hit bit, since coll may hold an entity hit by
        // now.
        xCollis world = emptyCollis(coll->flags & ~k_HIT_IT);
        if (iRayHitsEnv(ray, sc->env, &world) && world.dist < coll->dist) {
            *coll = world;
            coll->object = nullptr;
            coll->model = nullptr;
        }
    }
}

void xGridCheckBound(xGrid* grid, const xBound* bound, const xQCData* qcd, int32_t (*test)(xEnt*, void*),
                     void* data)
{
    // The list outside the cells goes first, and a zero from any list ends the whole check, not
    // just that cell.
    if (!xGridCheckList(&grid->other, qcd, test, data)) return;
    if (!grid->cells || !grid->nx || !grid->nz) return;
    xBox box = {*xBoundCenter(bound), *xBoundCenter(bound)};  // a bound of no shape: its centre
    xBoundGetBox(box, *bound);
    float qx = 0.25f * grid->csizex;
    float qz = 0.25f * grid->csizez;
    int32_t x0, z0, x1, z1;
    // Widened by a quarter cell on each side: with 10-unit cells from 0, a box from 21 to 33
    // becomes 18.5 to 35.5 and covers columns 1 to 3.
    get_grid_index(grid, box.lower.x - qx, box.lower.z - qz, x0, z0);
    get_grid_index(grid, box.upper.x + qx, box.upper.z + qz, x1, z1);
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x)
            if (!xGridCheckList(&grid->cells[z * grid->nx + x], qcd, test, data)) return;
}
