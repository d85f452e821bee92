/*
 * Tests spheres and rays against the scene's world and writes contacts into the caller's xCollis
 * records. Each query builds an intersection and hands it to a walk over the tree or the
 * middleware worlds, where a callback measures each triangle the walk offers; a callback that
 * returns null ends that one walk. The callbacks read a query struct and also file-level
 * variables, so one query must finish before the next starts. The exported per-triangle steps hold
 * the rules for keeping or dropping a contact.
 */
#include "platform/collision/iCollideEnv.h"

#include <cmath>

#include "engine/collision/xJSP.h"
#include "engine/env/xEnv.h"

namespace {
constexpr uint8_t kNoSlot = 0xFF;

// Shared by one query and its callbacks.
bool sCollidingJSP = false;
const xClumpCollBSPTree* sTree = nullptr;
uint8_t cbnumcs = 0;
uint8_t cbmaxcs = 0;
// FLOOR is the record index of the contact that lies mostly above or below, OTHER and NEXT2 those
// of the two sideways ones. Records are handed out in order of arrival, so the floor need not be
// record 0.
uint8_t FLOOR = kNoSlot;
uint8_t OTHER = kNoSlot;
uint8_t NEXT2 = kNoSlot;
const xMat3x3* cbmat = nullptr;
xRay3 cbray;
float cbrayLength = 1.0f;

struct SphereQuery
{
    xVec3 center;
    float r;
    xCollis* colls;
};

const xVec3& asVec(const RwV3d& v)
{
    return reinterpret_cast<const xVec3&>(v);
}

RwV3d asRw(const xVec3& v)
{
    return RwV3d{v.x, v.y, v.z};
}

xClumpCollBSPTree* envTree(const xEnv* env)
{
    if (!env || !env->geom || !env->geom->jsp)
        return nullptr;
    return env->geom->jsp->collTree;
}

// tri->index counts into the tree's triangles during a tree walk and into the sector's polygons
// otherwise, so the flag has to be tested first. Without a sector, or with an index outside it,
// the material is 0.
uint32_t materialOf(const RpWorldSector* sector, const RpCollisionTriangle* tri)
{
    if (sCollidingJSP)
        return sTree->triangles[tri->index].matIndex;
    if (sector && tri->index >= 0 && tri->index < sector->numPolygons)
        return sector->polygons[tri->index].matIndex;
    return 0;
}

bool notAFloor(const RpCollisionTriangle* tri)
{
    return sCollidingJSP && (sTree->triangles[tri->index].flags & kClumpCollTriNoFloor);
}

// Visits the middleware worlds even on a tree level, unlike walkEnv. A callback that stopped the
// first walk is still called for the second.
void walkWorlds(const xEnv* env, RpIntersection* is, RpIntersectionCallBackWorldTriangle cb, void* data)
{
    if (!env || !env->geom)
        return;
    if (env->geom->world)
        RpCollisionWorldForAllIntersections(env->geom->world, is, cb, data);
    if (env->geom->collision)
        RpCollisionWorldForAllIntersections(env->geom->collision, is, cb, data);
}

// The tree level's tree when there is one, else the main middleware world.
void walkMain(const xEnv* env, RpIntersection* is, RpIntersectionCallBackWorldTriangle cb, void* data)
{
    if (!env || !env->geom)
        return;
    if (env->geom->jsp)
    {
        xClumpCollBSPTree* tree = envTree(env);
        if (!tree)
            return; // a refused tree: nothing to find
        sCollidingJSP = true;
        sTree = tree;
        xClumpColl_ForAllIntersections(tree, is, cb, data);
        // Reset before another walk starts: with the flag left on, materialOf and notAFloor would
        // look up a sector's triangle number in the tree.
        sCollidingJSP = false;
        sTree = nullptr;
        return;
    }
    if (env->geom->world)
        RpCollisionWorldForAllIntersections(env->geom->world, is, cb, data);
}

// A tree level's tree alone, else the main world and then the collision world.
void walkEnv(const xEnv* env, RpIntersection* is, RpIntersectionCallBackWorldTriangle cb, void* data)
{
    walkMain(env, is, cb, data);
    if (env && env->geom && !env->geom->jsp && env->geom->collision)
        RpCollisionWorldForAllIntersections(env->geom->collision, is, cb, data);
}

RpIntersection sphereIntersection(const xSphere* s)
{
    RpIntersection is;
    is.type = rpINTERSECTSPHERE;
    is.t.sphere.center = asRw(s->center);
    is.t.sphere.radius = s->r;
    return is;
}

// Projects c onto the edge and clamps to its ends. The division waits until t lies strictly
// between 0 and len2, so an edge of zero length returns a and never divides by zero.
void nearestOnSegment(const xVec3& c, const xVec3& a, const xVec3& b, xVec3* q)
{
    xVec3 ab = b - a;
    float t = (c - a).dot(ab);
    float len2 = ab.length2();
    if (t <= 0.0f)
        *q = a;
    else if (t >= len2)
        *q = b;
    else
        *q = a + ab * (t / len2);
}

RpCollisionTriangle* sphereHitsEnvCB(RpIntersection*, RpWorldSector*, RpCollisionTriangle* tri, RwReal, void* data)
{
    SphereQuery* q = static_cast<SphereQuery*>(data);
    return iCollideSphereNearestTri(q->center, q->r, tri, q->colls) ? tri : nullptr;
}

// Writes heading and dist whatever was requested, because later triangles are compared with them.
// The push runs against u: d 0.75 and r 1 move the sphere 0.25 away from the contact.
void fillSlot(xCollis* slot, uint32_t requests, float d, const xVec3& v, const xVec3& u, float r,
              uint32_t material, const RpCollisionTriangle* tri)
{
    slot->dist = d;
    slot->heading = u;
    if (requests & k_HIT_CALC_NORMAL)
        slot->normal = asVec(tri->normal);
    if (requests & k_HIT_CALC_TOHIT)
        slot->toHit = v;
    if (requests & k_HIT_CALC_DEPEN)
        slot->depen = u * (d - r);
    slot->flags |= k_HIT_IT;
    slot->id = material;
    slot->tri.index = uint32_t(tri->index);
}

// Both vectors have length 1, so 0.7071 is the cosine of 45 degrees. The absolute value makes
// opposite directions similar too, as with the two walls of a corridor.
bool similar(const xVec3& u, const xCollis& slot)
{
    return std::fabs(u.dot(slot.heading)) > 0.7071f;
}

bool winsTie(float d, const xCollis& slot, const RpCollisionTriangle* tri)
{
    return d < slot.dist || (std::fabs(d - slot.dist) <= 0.001f && tri->normal.y > slot.normal.y);
}

RpCollisionTriangle* sphereHitsEnv3CB(RpIntersection*, RpWorldSector* sector, RpCollisionTriangle* tri, RwReal,
                                      void* data)
{
    SphereQuery* q = static_cast<SphereQuery*>(data);
    return iCollideSphereSlotTri(q->center, q->r, tri, materialOf(sector, tri), q->colls) ? tri : nullptr;
}

RpCollisionTriangle* sphereHitsEnv4CB(RpIntersection*, RpWorldSector* sector, RpCollisionTriangle* tri, RwReal,
                                      void* data)
{
    SphereQuery* q = static_cast<SphereQuery*>(data);
    xVec3 v;
    float d = properSphereIsectTri(&q->center, q->r, tri, 1e38f, &v);
    if (d == 0.0f || d > q->r || !(d == d))
        return tri;
    bool noFloor = notAFloor(tri);
    xCollis scratch = {};
    scratch.flags = noFloor ? k_HIT_NOT_STANDABLE : 0;
    int32_t idx = xCollideGetCollsIdx(&scratch, &v, cbmat);
    xCollis& slot = q->colls[idx];
    float diff = d - slot.dist;
    // Ties go the other way than in winsTie: within 0.001 the triangle with the lower normal y
    // replaces the record.
    if (!(diff < 0.0f || (diff < 0.001f && slot.normal.y > tri->normal.y)))
        return tri;
    slot.dist = d;
    slot.toHit = v;
    slot.normal = asVec(tri->normal);
    slot.tri.index = uint32_t(tri->index);
    slot.flags |= k_HIT_IT;
    if (noFloor)
        slot.flags |= k_HIT_NOT_STANDABLE;
    slot.id = materialOf(sector, tri);
    return tri;
}

struct RayQuery
{
    xCollis* coll;
    float L;
    bool backward;
};

RpCollisionTriangle* rayHitsEnvCB(RpIntersection*, RpWorldSector* sector, RpCollisionTriangle* tri, RwReal ratio,
                                  void* data)
{
    RayQuery* q = static_cast<RayQuery*>(data);
    // A ratio on the reversed line counts from the far end: with L 10, a ratio of 0.25 means 7.5
    // from the start.
    float d = (q->backward ? 1.0f - ratio : ratio) * q->L;
    if (!q->backward && sCollidingJSP)
    {
        // iCollideRayTri repeats this test, but the standable bit must change only when this
        // triangle is going to be kept.
        if (!(d < q->coll->dist))
            return tri;
        if (notAFloor(tri))
            q->coll->flags |= k_HIT_NOT_STANDABLE;
        else
            q->coll->flags &= ~k_HIT_NOT_STANDABLE;
    }
    iCollideRayTri(q->coll, d, materialOf(sector, tri), tri, !q->backward);
    return tri;
}
} // namespace

bool iCollideSphereNearestTri(const xVec3& center, float r, const RpCollisionTriangle* tri, xCollis* c)
{
    // A record with no request bits only asks whether something is there, so the first triangle
    // offered counts as a hit without a distance test, and dist is left alone.
    if (c->flags == 0)
    {
        c->flags |= k_HIT_IT;
        return false;
    }
    xVec3 v;
    float d = properSphereIsectTri(&center, r, tri, 1e38f, &v);
    if (d < 0.0f || d == 0.0f || !(d < r) || !(d < c->dist))
        return true;
    c->dist = d;
    if (c->flags & k_HIT_CALC_NORMAL)
        c->normal = asVec(tri->normal);
    if (c->flags & k_HIT_CALC_TOHIT)
        c->toHit = v;
    // For r 1 and d 0.5 the factor is -1.00001, and v, being 0.5 long, becomes a push of 0.500005
    // away from the contact; the small extra carries the sphere just past touching.
    if (c->flags & k_HIT_CALC_DEPEN)
        c->depen = v * (1.0f - r / d - 0.00001f);
    if (c->flags & k_HIT_CALC_HDNG)
        xVec3Normalize(&c->heading, &v);
    c->flags |= k_HIT_IT;
    return true;
}

// Only the hit bit is cleared, so the caller's request bits survive. The counters keep their
// values until the next begin, which is why iCollideSlotsCount can be read after the walk.
void iCollideSlotsBegin(xCollis* colls, uint8_t n)
{
    for (uint8_t i = 0; i < n; ++i)
    {
        colls[i].flags &= ~k_HIT_IT;
        colls[i].dist = 1e38f;
    }
    cbnumcs = 0;
    cbmaxcs = n;
    FLOOR = OTHER = NEXT2 = kNoSlot;
}

uint8_t iCollideSlotsCount()
{
    return cbnumcs;
}

bool iCollideSphereSlotTri(const xVec3& center, float r, const RpCollisionTriangle* tri, uint32_t material,
                           xCollis* colls)
{
    // Full: the caller has no record left, whichever world this triangle is in.
    if (cbnumcs >= cbmaxcs)
        return false;
    uint32_t requests = colls[0].flags;
    xVec3 v;
    float d = properSphereIsectTri(&center, r, tri, 1e38f, &v);
    if (d == 0.0f || d > r || !(d == d))
        return true;
    // True when the contact lies within 45 degrees of straight up or down; floors and ceilings
    // then compete for the one FLOOR record. A contact below replaces one above at any distance,
    // while one above never replaces one below.
    if (v.y * v.y > v.x * v.x + v.z * v.z)
    {
        xVec3 u = v * (1.0f / d);
        if (FLOOR == kNoSlot)
        {
            FLOOR = cbnumcs++;
        }
        else if (v.y < 0.0f)
        {
            const xCollis& f = colls[FLOOR];
            if (!(f.heading.y > 0.0f || winsTie(d, f, tri)))
                return true;
        }
        else
        {
            const xCollis& f = colls[FLOOR];
            if (f.heading.y <= 0.0f || !winsTie(d, f, tri))
                return true;
        }
        fillSlot(&colls[FLOOR], requests, d, v, u, r, material, tri);
    }
    else
    {
        xVec3 u = v * (1.0f / d);
        uint8_t target = kNoSlot;
        if (OTHER == kNoSlot)
        {
            target = OTHER = cbnumcs++;
        }
        else if (NEXT2 == kNoSlot)
        {
            if (similar(u, colls[OTHER]))
            {
                if (!(d < colls[OTHER].dist))
                    return true;
                target = OTHER;
            }
            else
            {
                target = NEXT2 = cbnumcs++;
                fillSlot(&colls[target], requests, d, v, u, r, material, tri);
                if (d < colls[OTHER].dist)
                {
                    uint8_t t = OTHER;
                    OTHER = NEXT2;
                    NEXT2 = t;
                }
                target = kNoSlot;
            }
        }
        else
        {
            if (d > colls[NEXT2].dist)
                return true;
            bool simNear = similar(u, colls[OTHER]);
            if (d < colls[OTHER].dist)
            {
                // The new contact is nearer than OTHER and resembles both walls, so it stands in
                // for both and a record comes free. With OTHER 0, NEXT2 1 and FLOOR 2, record 2
                // moves to 1, FLOOR becomes 1 and the count drops to 2. OTHER keeps the lower
                // index, so the move cannot touch it.
                if (simNear && similar(u, colls[NEXT2]))
                {
                    uint8_t low = OTHER < NEXT2 ? OTHER : NEXT2;
                    uint8_t freed = OTHER < NEXT2 ? NEXT2 : OTHER;
                    OTHER = low;
                    NEXT2 = kNoSlot;
                    cbnumcs--;
                    // Keep the filled slots packed: the last one (maybe the
                    // floor) moves into the freed slot before it is cleared.
                    if (freed != cbnumcs)
                    {
                        colls[freed] = colls[cbnumcs];
                        if (FLOOR == cbnumcs)
                            FLOOR = freed;
                    }
                    colls[cbnumcs].flags &= ~k_HIT_IT;
                    colls[cbnumcs].dist = 1e38f;
                    target = OTHER;
                }
                else
                {
                    target = simNear ? OTHER : NEXT2;
                }
            }
            else
            {
                if (simNear)
                    return true;
                target = NEXT2;
            }
        }
        if (target != kNoSlot)
            fillSlot(&colls[target], requests, d, v, u, r, material, tri);
    }
    return cbnumcs < cbmaxcs;
}


// With min_t 2 and max_t 10 the segment starts 2 along dir, spans 8, and L is 8. A hit at ratio
// 0.25 is then 2 from the start, and the caller adds min_t to get 4 from the origin. These are
// true lengths only when dir has length 1.
void iCollideRaySegment(const xRay3* r, xVec3* start, xVec3* end, float* L)
{
    bool hasMin = r->flags & XRAY3_USE_MIN;
    bool hasMax = r->flags & XRAY3_USE_MAX;
    *start = hasMin ? r->origin + r->dir * r->min_t : r->origin;
    *end = *start + (hasMax ? r->dir * (hasMin ? r->max_t - r->min_t : r->max_t) : r->dir);
    *L = (hasMax ? r->max_t : 1.0f) - (hasMin ? r->min_t : 0.0f);
}

void iCollideRayTri(xCollis* c, float d, uint32_t material, const RpCollisionTriangle* tri, bool withNormal)
{
    if (!(d < c->dist))
        return;
    c->id = material;
    c->dist = d;
    c->flags |= k_HIT_IT;
    c->tri.index = uint32_t(tri->index);
    if (withNormal && (c->flags & k_HIT_CALC_NORMAL))
        c->normal = asVec(tri->normal);
}

// Expects p in the triangle's plane. It drops the axis where the normal is largest, so the
// flattened triangle does not collapse to a line, then counts edges crossed on one side of p; an
// odd count means inside. For corners (0,0), (4,0), (0,4) and p (1,1), only the slanted edge
// counts, crossing at 3.
bool PointWithinTriangle(const xVec3* p, const RpCollisionTriangle* tri)
{
    const RwV3d& n = tri->normal;
    float an[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    int scan;
    int other;
    if (an[2] > an[1] && an[2] > an[0])
    {
        scan = 1;
        other = 0;
    }
    else if (an[1] > an[0])
    {
        scan = 2;
        other = 0;
    }
    else
    {
        scan = 1;
        other = 2;
    }
    auto at = [](const RwV3d& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
    float ps = scan == 0 ? p->x : scan == 1 ? p->y : p->z;
    float po = other == 0 ? p->x : other == 1 ? p->y : p->z;
    bool inside = false;
    for (int i = 0, j = 2; i < 3; j = i++)
    {
        const RwV3d& vi = *tri->vertices[i];
        const RwV3d& vj = *tri->vertices[j];
        float si = at(vi, scan), sj = at(vj, scan);
        float lo = si < sj ? si : sj;
        float hi = si < sj ? sj : si;
        // The half-open range counts a corner shared by two edges once and skips edges with si
        // equal to sj, so the division is never by zero.
        if (ps >= lo && ps < hi)
        {
            float cross = at(vj, other) + (ps - sj) * (at(vi, other) - at(vj, other)) / (si - sj);
            if (po < cross)
                inside = !inside;
        }
    }
    return inside;
}

// Tries the plane first, then the three edges. The normal must have length 1 for s to be the
// signed distance to the plane. A foot inside the triangle returns its distance even beyond
// radius, so callers compare the result themselves. When dist_in comes back, contact holds only
// the offset to the plane.
float properSphereIsectTri(const xVec3* center, float radius, const RpCollisionTriangle* tri, float dist_in,
                           xVec3* contact)
{
    const xVec3& n = asVec(tri->normal);
    float s = n.dot(asVec(tri->point)) - n.dot(*center);
    *contact = n * s;
    xVec3 foot = *center + n * s;
    if (PointWithinTriangle(&foot, tri))
        return std::fabs(s);
    // Kept in double because the 1e38f that the callers pass would overflow a float when squared.
    double best = double(dist_in) * double(dist_in);
    bool improved = false;
    for (int i = 0; i < 3; ++i)
    {
        xVec3 q;
        nearestOnSegment(*center, asVec(*tri->vertices[i]), asVec(*tri->vertices[(i + 1) % 3]), &q);
        float d2 = (q - *center).length2();
        if (d2 < best && d2 < radius * radius)
        {
            best = d2;
            *contact = q - *center;
            improved = true;
        }
    }
    return improved ? std::sqrt(float(best)) : dist_in;
}

uint32_t iSphereHitsEnv(const xSphere* s, const xEnv* env, xCollis* coll)
{
    coll->flags &= ~k_HIT_IT;
    coll->dist = 1e38f;
    SphereQuery q = {s->center, s->r, coll};
    RpIntersection is = sphereIntersection(s);
    walkEnv(env, &is, sphereHitsEnvCB, &q);
    return coll->flags & k_HIT_IT;
}

uint32_t iSphereHitsEnv3(const xSphere* s, const xEnv* env, xCollis* colls, uint8_t n, float)
{
    iCollideSlotsBegin(colls, n);
    if (n == 0)
        return 0;
    SphereQuery q = {s->center, s->r, colls};
    RpIntersection is = sphereIntersection(s);
    walkEnv(env, &is, sphereHitsEnv3CB, &q);
    return cbnumcs;
}

// The six records are not reset here: a new contact is measured against the dist already in its
// slot, so the caller must set dist and clear the hit bits first.
uint32_t iSphereHitsEnv4(const xSphere* s, const xEnv* env, const xMat3x3* frame, xCollis* colls)
{
    cbmat = frame;
    SphereQuery q = {s->center, s->r, colls};
    RpIntersection is = sphereIntersection(s);
    walkMain(env, &is, sphereHitsEnv4CB, &q);
    // Marks the main hits so that the pass after the collision world can tell the two apart, which
    // needs material numbers below 0x10000. Material 5 becomes 0x10005 and then 5 again, while a
    // new collision hit on material 7 ends as 0x10007.
    for (int i = 0; i < 6; ++i)
        if (colls[i].flags & k_HIT_IT)
            colls[i].id += 0x10000;
    if (env && env->geom && env->geom->collision)
    {
        RpCollisionWorldForAllIntersections(env->geom->collision, &is, sphereHitsEnv4CB, &q);
        for (int i = 0; i < 6; ++i)
            if (colls[i].flags & k_HIT_IT)
                colls[i].id = colls[i].id < 0x10000 ? colls[i].id + 0x10000 : colls[i].id - 0x10000;
    }
    uint32_t count = 0;
    for (int i = 0; i < 6; ++i)
    {
        xCollis& c = colls[i];
        if (!(c.flags & k_HIT_IT))
            continue;
        ++count;
        c.heading = c.dist > 0.0f ? c.toHit * (1.0f / c.dist) : g_Y3;
        c.depen = c.heading * std::fmin(0.0f, c.dist - s->r);
        // Turns the normal towards the sphere's centre, whichever side of the triangle was hit.
        if (c.normal.dot(c.heading) > 0.0f)
            c.normal = -c.normal;
    }
    cbmat = nullptr;
    return count;
}

uint32_t iRayHitsEnv(const xRay3* r, const xEnv* env, xCollis* coll)
{
    bool hasMin = r->flags & XRAY3_USE_MIN;
    xVec3 start;
    xVec3 end;
    float L;
    iCollideRaySegment(r, &start, &end, &L);
    cbray = *r;
    cbrayLength = L;
    coll->flags &= ~k_HIT_IT;
    coll->dist = 1e38f;
    RpIntersection is;
    is.type = rpINTERSECTLINE;
    is.t.line.start = asRw(start);
    is.t.line.end = asRw(end);
    RayQuery forward = {coll, L, false};
    walkEnv(env, &is, rayHitsEnvCB, &forward);
    // The reverse line finds the triangles facing away from the ray.
    RpIntersection back;
    back.type = rpINTERSECTLINE;
    back.t.line.start = is.t.line.end;
    back.t.line.end = is.t.line.start;
    RayQuery backward = {coll, L, true};
    walkWorlds(env, &back, rayHitsEnvCB, &backward);
    // Distances so far count from the segment's start; this makes them count from the ray's
    // origin.
    if ((coll->flags & k_HIT_IT) && hasMin)
        coll->dist += r->min_t;
    return coll->flags & k_HIT_IT;
}
