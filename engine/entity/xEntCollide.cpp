/*
 * Moves entities under the scene's forces and then pushes them out of what they touch. A collision
 * pass clears the entity's contact record, lets the checks append contacts as ranges of slots,
 * picks one floor or ceiling from them and leaves the rest to the wall push, so these steps must
 * run in that order. Stacked props use the same physics but find their support with a ray cast
 * straight down; landing switches their gravity off, and losing the support switches it on again.
 */
#include "engine/entity/xEntCollide.h"

#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/grid/xGrid.h"
#include "engine/model/xModel.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/game_services.h"
#include "platform/collision/iCollideEnv.h"
#include "platform/collision/iCollideModel.h"

namespace {
// The checks fill slots from 6 upwards; slot 0 receives the chosen floor and slot 1 the chosen
// ceiling. Entity contacts stop at slot 15, which leaves at least three slots for the world,
// checked last.
constexpr uint8_t kSlots = 18;
constexpr uint8_t kFirstContact = 6;
constexpr uint8_t kEntitySlots = 15;
constexpr uint8_t kBaseDestructObj = 27;
constexpr uint8_t kBaseBoulder = 47;
constexpr float kQuarterPi = 0.7853982f;

// One limit shared by all entities. The cosine must change with the angle, since the floor search
// compares normal.y with the cosine: at 30 degrees a normal.y above about 0.866 counts as
// standable.
float nsn_angle = 0.5235988f;
float nsn_cos = std::cos(0.5235988f);

// The radius the response measures contacts against.
float responseRadius(const xEnt* ent)
{
    return ent->bound.type == k_XBOUNDTYPE_SPHERE ? ent->bound.sph.r : 0.7f;
}

xEnt* contactEnt(const xCollis& c) { return reinterpret_cast<xEnt*>(c.object); }

// Whether an entity contact pushes the entity.
bool pushes(xEnt* ent, xEnt* other, xScene* sc, float dt, xCollis* c, bool withMask)
{
    xEntCollis* rec = ent->collis;
    // An entity's own query replaces both mask tests. The floor and ceiling searches pass
    // withMask; the wall pass does not, as it has already chosen its ranges by penMask.
    if (rec->depenQuery) return rec->depenQuery(ent, other, sc, dt, c) != 0;
    if (withMask && !(rec->penMask & other->collType)) return false;
    return (other->penby & ent->collType) != 0;
}

void pushOut(xEnt* ent, xCollis& c, bool keepVertical)
{
    // Walls push sideways only. With keepVertical a purely vertical push survives: (0, 0.2, 0) is
    // kept, while (0.1, 0.2, 0) becomes (0.1, 0, 0). The change is written into the contact
    // itself.
    if (!keepVertical || c.depen.x != 0.0f || c.depen.z != 0.0f) c.depen.y = 0.0f;
    xEntAddToPos(ent, &c.depen);
}

void wallRange(xEnt* ent, xScene* sc, float dt, uint8_t start, uint8_t end, bool entities, bool keepVertical)
{
    xEntCollis* rec = ent->collis;
    float r = responseRadius(ent);
    for (uint8_t i = start; i < end && i < kSlots; ++i) {
        xCollis& c = rec->colls[i];
        // A contact already used as floor or ceiling must not push a second time.
        if ((c.flags & k_XENTCOLL_USED) || !(c.dist < r)) continue;
        if (entities && (!c.object || !pushes(ent, contactEnt(c), sc, dt, &c, false))) continue;
        pushOut(ent, c, keepVertical);
    }
}

void searchList(xGridBound** head, xEnt* ent, xScene* sc, xSceneEntCallback cb)
{
    xGridIterator it;
    for (xGridBound* b = xGridIterFirstCell(head, it); b; b = xGridIterNextCell(it)) {
        xEnt* other = static_cast<xEnt*>(b->data);
        // The callback's result is ignored, so a full record does not end the walk; the standard
        // callback just returns early for the remaining members.
        if (xQuickCullIsects(&other->bound.qcd, &ent->bound.qcd)) cb(other, sc, ent);
    }
}

void searchList(xEnt* ent, xScene* sc, xSceneEntCallback cb,
                void (*walk)(xScene*, xSceneEntCallback, void*), uint8_t& start, uint8_t& end)
{
    // start and end refer to fields of the record, so the contacts this walk adds become the
    // half-open range from start to end.
    start = ent->collis->count;
    walk(sc, cb, ent);
    end = ent->collis->count;
}
}  // namespace

void xEntSetNostepNormAngle(float angle)
{
    nsn_angle = angle;
    nsn_cos = std::cos(angle);
}

void xEntApplyPhysics(xEnt* ent, xScene* sc, float dt)
{
    xEntFrame* f = ent->frame;
    if (!f) return;
    // Each force needs both the entity's pflags bit and the matching switch in the scene.
    if ((ent->pflags & XENT_PHYS_GRAVITY) && (sc->physicsFlags & 0x1)) f->vel.y += sc->gravity * dt;
    if ((ent->pflags & XENT_PHYS_DRAG) && (sc->physicsFlags & 0x2)) f->vel *= 1.0f - sc->drag * dt;
    if ((ent->pflags & XENT_PHYS_FRICTION) && (sc->physicsFlags & 0x4)) f->vel *= 1.0f - sc->damping * dt;

    // The mean of the old and new velocity times dt, which is exact under constant acceleration:
    // from 0 to -0.2 with dt 0.02 gives -0.002.
    xVec3 d = (f->vel + f->oldvel) * (0.5f * dt);
    if (d.y < 0.0f) {
        // A falling entity moves at most this far per frame on each axis.
        float limit = 0.63f * 30.0f * dt;
        // x and z are limited as one length, so the direction is kept. At dt 1/60 the limit is
        // 0.315, and a horizontal move of 0.63 is halved. The test on h avoids a division by zero.
        float h = std::sqrt(d.x * d.x + d.z * d.z);
        float hf = h > 0.00001f ? limit / h : 0.0f;
        float vf = limit / std::fabs(d.y);
        if (hf < 1.0f) {
            d.x *= hf;
            d.z *= hf;
        }
        if (vf < 1.0f) d.y *= vf;
    }
    xEntAddToPos(ent, &d);
}

void xEntCollide(xEnt* ent, xScene* sc, float dt)
{
    if (!ent->model || !ent->collis || !ent->frame) return;
    uint8_t mask = ent->collis->checkMask;
    // The static, dynamic, NPC and world bits together: 0x02 + 0x04 + 0x08 + 0x20. Without any of
    // them the record is left untouched.
    constexpr uint8_t kAny = 0x2E;
    if (mask & kAny) xEntBeginCollide(ent, sc, dt);
    if (mask & XENT_COLLTYPE_NPC) xEntCollCheckNPCsByGrid(ent, sc, xEntCollCheckOneEntNoDepen);
    if (mask & (XENT_COLLTYPE_STAT | XENT_COLLTYPE_DYN)) xEntCollCheckByGrid(ent, sc, xEntCollCheckOneEntNoDepen);
    if (mask & k_XENTCOLL_WORLD) xEntCollCheckEnv(ent, sc);
    if (!(mask & kAny)) return;
    // Only one of the two runs. Zero vertical speed counts as falling, so a resting entity keeps
    // finding its floor. The walls come afterwards because they skip the contact marked here.
    if (ent->frame->vel.y <= 0.0f)
        xEntCollideFloor(ent, sc, dt);
    else
        xEntCollideCeiling(ent, sc, dt);
    xEntCollideWalls(ent, sc, dt);
    xEntEndCollide(ent, sc, dt);
}

void xEntBeginCollide(xEnt* ent, xScene*, float)
{
    // The bound must follow the frame first, since the checks below read the bound and not the
    // frame.
    if (ent->bupdate && ent->frame) ent->bupdate(ent, &ent->frame->mat.pos);
    xEntCollis* c = ent->collis;
    for (xCollis& s : c->colls) {
        s.flags = k_HIT_CALC_MASK;
        s.object = nullptr;
        s.model = nullptr;
        // The floor and ceiling searches start from the distance in slots 0 and 1, so a real
        // contact has to beat this value.
        s.dist = k_XCOLLIS_NO_DIST;
    }
    c->count = kFirstContact;
    // Equal start and end mean an empty range, so the wall pass skips whatever is not checked this
    // time.
    c->envStart = c->envEnd = c->npcStart = c->npcEnd = kFirstContact;
    c->dynStart = c->dynEnd = c->statStart = c->statEnd = kFirstContact;
}

void xEntEndCollide(xEnt* ent, xScene* sc, float dt)
{
    if (ent->collis->postCollide) ent->collis->postCollide(ent, sc, dt, ent->collis);
}

void xEntCollCheckEnv(xEnt* ent, xScene* sc)
{
    xEntCollis* c = ent->collis;
    c->envStart = c->count;
    if (c->count < kSlots && sc->env) {
        c->colls[c->count].flags = k_HIT_CALC_MASK;
        // The world is tested against a sphere made from the bound, whatever the bound's type.
        xSphere s;
        xBoundGetSphere(s, ent->bound);
        c->count = uint8_t(c->count +
                           iSphereHitsEnv3(&s, sc->env, &c->colls[c->count], uint8_t(kSlots - c->count), kQuarterPi));
    }
    c->envEnd = c->count;
}

void xEntCollCheckOneGrid(xEnt* ent, xScene* sc, xSceneEntCallback cb, xGrid* grid)
{
    const xVec3* p = xBoundCenter(&ent->bound);
    // A grid without cells still has its oversize list searched below.
    if (grid->cells && grid->nx && grid->nz) {
        int32_t gx, gz;
        xGridGetCell(grid, p->x, p->y, p->z, gx, gz);
        // Cells are stored row by row along x: with nx 10, cell (3, 2) is index 23.
        searchList(&grid->cells[gz * grid->nx + gx], ent, sc, cb);
        const int8_t(*near)[2] = xGridNearCells(grid, gx, gz, p->x, p->z);
        for (int i = 0; i < 3; ++i) {
            int32_t x = gx + near[i][0];
            int32_t z = gz + near[i][1];
            // At the grid's edge a neighbour may lie outside the array.
            if (x < 0 || z < 0 || x >= grid->nx || z >= grid->nz) continue;
            searchList(&grid->cells[z * grid->nx + x], ent, sc, cb);
        }
    }
    searchList(&grid->other, ent, sc, cb);
}

void xEntCollCheckByGrid(xEnt* ent, xScene* sc, xSceneEntCallback cb)
{
    xEntCollis* c = ent->collis;
    // Both kinds share one range, because the grids do not separate them; the wall pass recognises
    // the equal limits.
    c->statStart = c->dynStart = c->count;
    xEntCollCheckOneGrid(ent, sc, cb, &colls_grid);
    xEntCollCheckOneGrid(ent, sc, cb, &colls_oso_grid);
    c->statEnd = c->dynEnd = c->count;
}

void xEntCollCheckNPCsByGrid(xEnt* ent, xScene* sc, xSceneEntCallback cb)
{
    xEntCollis* c = ent->collis;
    c->npcStart = c->count;
    xEntCollCheckOneGrid(ent, sc, cb, &npcs_grid);
    c->npcEnd = c->count;
}

void xEntCollCheckStats(xEnt* ent, xScene* sc, xSceneEntCallback cb)
{
    // This and the two functions below walk the scene's lists instead of the grids, and each
    // records its own range.
    searchList(ent, sc, cb, xSceneForAllStatics, ent->collis->statStart, ent->collis->statEnd);
}

void xEntCollCheckDyns(xEnt* ent, xScene* sc, xSceneEntCallback cb)
{
    searchList(ent, sc, cb, xSceneForAllDynamics, ent->collis->dynStart, ent->collis->dynEnd);
}

void xEntCollCheckNPCs(xEnt* ent, xScene* sc, xSceneEntCallback cb)
{
    searchList(ent, sc, cb, xSceneForAllNPCs, ent->collis->npcStart, ent->collis->npcEnd);
}

xEnt* xEntCollCheckOneEntNoDepen(xEnt* other, xScene*, void* data)
{
    xEnt* p = static_cast<xEnt*>(data);
    xEntCollis* c = p->collis;
    if (c->count >= kEntitySlots) return nullptr;
    // Not checked by this entity's type: no contact, but a list walk goes on.
    if (!(other->chkby & p->collType)) return other;
    // Skips the entity itself and others with the same id, except that a different entity of the
    // boulder type is still tested.
    if (other->base.id == p->base.id && (other == p || other->base.baseType != kBaseBoulder)) return other;

    // The first free slot serves as scratch space. It becomes a contact only when count moves past
    // it, so a miss is simply overwritten by the next test.
    xCollis& s = c->colls[c->count];
    bool perTriangle = other->collLev == k_XENT_COLLLEV_TRIANGLES &&
                       (p->collType == XENT_COLLTYPE_NPC || p->collType == XENT_COLLTYPE_PLYR);
    // For a per-triangle entity the bound test only has to answer yes or no; the contact details
    // come from the triangles afterwards.
    s.flags = perTriangle ? 0 : k_HIT_CALC_MASK;
    xBoundHitsBound(&p->bound, &other->bound, &s);
    if (!(s.flags & k_HIT_IT)) return other;

    if (perTriangle) {
        s.flags = k_HIT_CALC_MASK;
        xSphere sph;
        bool shaped = true;
        if (p->bound.type == k_XBOUNDTYPE_SPHERE) {
            sph = p->bound.sph;
        } else if (p->bound.type == k_XBOUNDTYPE_BOX) {
            xVec3 e = p->bound.box.box.upper - p->bound.box.box.lower;
            // The radius is about a sixth of the summed edges, the mean half edge: a box of 2 by 2
            // by 2 gives roughly 1.
            sph = {p->bound.box.center, 0.167f * (e.x + e.y + e.z)};
        } else {
            shaped = false;
        }
        xModelInstance* m = other->collModel ? other->collModel : other->model;
        if (shaped && m) {
            // One model may give several contacts, limited to the free entity slots. Each then
            // needs its owner filled in, as the response reads it from object.
            uint8_t n = uint8_t(iSphereHitsModel3(&sph, m, &s, uint8_t(kEntitySlots - c->count), kQuarterPi));
            for (uint8_t i = 0; i < n; ++i) {
                xCollis& hit = c->colls[c->count + i];
                hit.object = &other->base;
                hit.model = other->model;
            }
            c->count = uint8_t(c->count + n);
        }
        return other;
    }

    s.id = other->base.id;
    s.object = &other->base;
    s.model = other->model;
    ++c->count;

    // Nearly on top of a landable sphere, the contact is turned into a straight vertical one, so
    // the entity stands on it instead of sliding off. The floor search recognises it by a heading
    // with zero x and z.
    if ((other->pflags & XENT_PHYS_LANDABLE_SPHERE) && p->bound.type == k_XBOUNDTYPE_SPHERE &&
        other->bound.type == k_XBOUNDTYPE_SPHERE && s.heading.y < -0.8660250f) {
        const xVec3& pc = p->bound.sph.center;
        const xVec3& oc = other->bound.sph.center;
        float dx = pc.x - oc.x;
        float dz = pc.z - oc.z;
        float dy = pc.y - oc.y;
        float R = p->bound.sph.r + other->bound.sph.r;
        // The root of k is the height between the centres at which the spheres just touch. With R
        // 1.3, dx 0.5 and dz 0 it is 1.2; at dy 1.1 the push is 0.1 upwards and dist becomes 0.6.
        float k = R * R - (dx * dx + dz * dz);
        if (k >= 0.0f) {
            s.depen = {0.0f, std::sqrt(k) - dy, 0.0f};
            s.dist = 0.7f - s.depen.y;
            s.heading = {0.0f, -1.0f, 0.0f};
        }
    }
    return other;
}

void xEntCollideFloor(xEnt* ent, xScene* sc, float dt)
{
    xEntCollis* rec = ent->collis;
    xEntFrame* f = ent->frame;
    float r = responseRadius(ent);
    xVec3 moved = f->mat.pos - f->oldmat.pos;
    float h = std::sqrt(moved.x * moved.x + moved.z * moved.z);

    int32_t best = -1;
    float bestDist = rec->colls[0].dist;
    bool stepping = false;
    for (uint8_t i = kFirstContact; i < rec->count && i < kSlots; ++i) {
        xCollis& c = rec->colls[i];
        if (!(c.flags & k_HIT_IT)) continue;
        if (c.object) {
            xEnt* other = contactEnt(c);
            bool statDyn = other->collType == XENT_COLLTYPE_STAT || other->collType == XENT_COLLTYPE_DYN;
            bool landing = (other->pflags & XENT_PHYS_LANDABLE_SPHERE) && c.heading.x == 0.0f && c.heading.z == 0.0f;
            // NPCs and other kinds are no floor unless they are landable spheres with the contact
            // made vertical above.
            if (!statDyn && !landing) continue;
            if (!pushes(ent, other, sc, dt, &c, true)) continue;
        } else if (!(rec->penMask & k_XENTCOLL_WORLD)) {
            continue;
        }
        if (!(c.dist < bestDist)) continue;
        if (c.heading.y < -0.5f) {
            // A contact well below the centre counts if its surface is gentle, or if the entity
            // has not clearly risen. With gravity -10 and dt 0.02, a rise under 0.004 still
            // passes.
            if (c.normal.y > nsn_cos || f->oldmat.pos.y > f->mat.pos.y + sc->gravity * dt * dt) {
                best = i;
                bestDist = c.dist;
                stepping = false;
                continue;
            }
        }
        // A step: the entity moved sideways and the contact lies low on it. With r 0.7 the
        // heading's y must be below about -0.071, which is 0.65 above the sphere's bottom.
        if (h > 0.001f && c.heading.y < 0.65f / r - 1.0f && c.normal.y > nsn_cos) {
            best = i;
            bestDist = c.dist;
            stepping = true;
        }
    }
    if (best < 0) return;
    xCollis& b = rec->colls[best];
    // The vertical part of the distance: 0.6 along a heading with y -0.8 is 0.48.
    float e = b.dist * std::fabs(b.heading.y);
    // Copied before the marks are set, so slot 0 holds the floor without them. It is filled even
    // when the floor is too far away to push.
    rec->colls[0] = b;
    if (e < r) {
        b.flags |= k_XENTCOLL_USED | k_XENTCOLL_FLOOR;
        if (stepping) {
            // Steps are climbed at 1.5 units per second instead of in one jump, 0.03 at dt 0.02.
            xVec3 d = {b.depen.x, 1.5f * dt, b.depen.z};
            xEntAddToPos(ent, &d);
        } else {
            xVec3 d = {0.0f, b.depen.y, 0.0f};
            xEntAddToPos(ent, &d);
        }
        f->vel.y = 0.0f;
    }
}

void xEntCollideCeiling(xEnt* ent, xScene* sc, float dt)
{
    xEntCollis* rec = ent->collis;
    xEntFrame* f = ent->frame;
    float r = responseRadius(ent);
    int32_t best = -1;
    float bestDist = rec->colls[1].dist;
    for (uint8_t i = kFirstContact; i < rec->count && i < kSlots; ++i) {
        xCollis& c = rec->colls[i];
        if (!(c.flags & k_HIT_IT)) continue;
        if (c.object) {
            if (!pushes(ent, contactEnt(c), sc, dt, &c, true)) continue;
        } else if (!(rec->penMask & k_XENTCOLL_WORLD)) {
            continue;
        }
        // Only contacts within 45 degrees of straight up count as a ceiling.
        if (c.heading.y > 0.7071068f && c.dist < bestDist) {
            best = i;
            bestDist = c.dist;
        }
    }
    if (best < 0) return;
    xCollis& b = rec->colls[best];
    float e = b.dist * std::fabs(b.heading.y);
    rec->colls[1] = b;
    // Marked even when no push follows, so the walls leave a chosen ceiling alone.
    b.flags |= k_XENTCOLL_USED | k_XENTCOLL_CEILING;
    if (e < r) {
        // Lowers the entity until the vertical distance equals r: with r 0.7 and e 0.5 it moves
        // down 0.2.
        xVec3 d = {0.0f, -(r - e), 0.0f};
        xEntAddToPos(ent, &d);
        f->vel.y = 0.0f;
    }
}

void xEntCollideWalls(xEnt* ent, xScene* sc, float dt)
{
    xEntCollis* rec = ent->collis;
    uint8_t pen = rec->penMask;
    // Only NPC contacts may keep a purely vertical push.
    if (pen & XENT_COLLTYPE_NPC) wallRange(ent, sc, dt, rec->npcStart, rec->npcEnd, true, true);
    if (pen & XENT_COLLTYPE_DYN) wallRange(ent, sc, dt, rec->dynStart, rec->dynEnd, true, false);
    // The grid search files statics and dynamics into one range: walked once.
    bool shared = rec->statStart == rec->dynStart && rec->statEnd == rec->dynEnd;
    if ((pen & XENT_COLLTYPE_STAT) && !(shared && (pen & XENT_COLLTYPE_DYN)))
        wallRange(ent, sc, dt, rec->statStart, rec->statEnd, true, false);
    if (pen & k_XENTCOLL_WORLD) wallRange(ent, sc, dt, rec->envStart, rec->envEnd, false, false);
}

float get_lower_extent(const xBound& b)
{
    switch (b.type) {
    case k_XBOUNDTYPE_SPHERE:
        return b.sph.r;
    case k_XBOUNDTYPE_BOX:
        return b.box.center.y - b.box.box.lower.y;
    case k_XBOUNDTYPE_OBB: {
        if (!b.mat) return 0.0f;
        // For an upright box only the lower y matters: up.y 1, lower.y -1 and pos.y 5 put the
        // bottom at 4, so a centre at 5 gives 1. A tilted box goes through its world box instead.
        if (b.mat->up.x == 0.0f && b.mat->up.z == 0.0f)
            return b.box.center.y - (b.mat->up.y * b.box.box.lower.y + b.mat->pos.y);
        xBox world;
        xBoundGetBox(world, b);
        return b.box.center.y - world.lower.y;
    }
    default:
        return 0.0f;
    }
}

bool collide_downward(xVec3& pos, xEnt*& hit, xScene& sc, xEnt& ent, float dist)
{
    float lower = get_lower_extent(ent.bound);
    xRay3 ray = {};
    ray.origin = *xBoundCenter(&ent.bound);
    ray.dir = {0.0f, -1.0f, 0.0f};
    ray.min_t = 0.0f;
    // The ray starts at the centre, so it needs the lower extent on top of the distance to search.
    ray.max_t = dist + lower;
    ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
    xCollis c = {};
    c.flags = 0;
    // The entity must not find its own bound.
    xBound saved = ent.bound;
    ent.bound.type = k_XBOUNDTYPE_SPHERE;
    ent.bound.sph.r = 0.0f;
    ent.bound.sph.center.y = 1e38f;
    xRayHitsSceneFlags(&sc, &ray, &c, XENT_COLLTYPE_PLYR, k_XENTCOLL_WORLD | XENT_COLLTYPE_STAT | XENT_COLLTYPE_DYN);
    ent.bound = saved;
    if (!(c.flags & k_HIT_IT)) return false;
    pos = ent.model ? xModelGetFrame(ent.model)->pos : ent.frame->mat.pos;
    // With a lower extent of 0.5, a hit at 0.8 lowers the position by 0.3, which puts the bottom
    // on the surface.
    pos.y -= c.dist - lower;
    hit = reinterpret_cast<xEnt*>(c.object);
    return true;
}

// Replaces all of pflags, so gravity is the only force left on the prop.
void setup_stacked_entity(xEnt& ent) { ent.pflags = XENT_PHYS_GRAVITY; }
void stop_stacked_entity(xEnt& ent) { ent.pflags = 0; }

void mount_stacked_entity(xEnt& ent, xEnt& other)
{
    // Only a dynamic entity can carry the prop; on anything else it rests without a driver.
    if (other.collType != XENT_COLLTYPE_DYN) return;
    if (ent.driver) --ent.driver->drivingCount;
    ent.driver = &other;
    ++other.drivingCount;
    if (other.base.baseType == kBaseDestructObj) zEntDestructObj_SetDestroyNotify(&other, stacked_owner_destroyed, &ent);
}

void dismount_stacked_entity(xEnt& ent)
{
    if (!ent.driver) return;
    if (ent.driver->base.baseType == kBaseDestructObj) zEntDestructObj_SetDestroyNotify(ent.driver, nullptr, nullptr);
    ent.driver = nullptr;
}

void drop_stacked_entity(xEnt& ent)
{
    ent.pflags = XENT_PHYS_GRAVITY;
    dismount_stacked_entity(ent);
}

void stacked_owner_destroyed(zEntDestructObj&, void* data)
{
    if (data) drop_stacked_entity(*static_cast<xEnt*>(data));
}

void update_stacked_entity(xScene& sc, xEnt& ent, float dt)
{
    if (!ent.frame || !ent.model) return;
    xEntApplyPhysics(&ent, &sc, dt);
    xEntMove(&ent, &sc, dt);
    // How far the move took the frame below the model's position. Without a drop there is nothing
    // to land on.
    float drop = xModelGetFrame(ent.model)->pos.y - ent.frame->mat.pos.y;
    if (!(drop > 0.0f)) return;
    xVec3 pos;
    xEnt* hit = nullptr;
    if (!collide_downward(pos, hit, sc, ent, drop)) return;
    // Only the height is taken from the hit; the sideways move stays.
    ent.frame->mat.pos.y = pos.y;
    stop_stacked_entity(ent);
    if (hit) mount_stacked_entity(ent, *hit);
}
