// The player's collision with the world and objects. The player does not use
// the engine's generic entity response: it gathers its own contacts (a
// sloped roof for some boxes, a flat push out of bounds it is inside, a
// stand-on rule for spheres), sorts them into the six direction slots and
// pushes itself out, combining two opposite walls into one push.
#include <algorithm>
#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/collision/xSweptSphere.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/surface/xSurface.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zEntPlayerCollideInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/event/zEntEvent.h"
#include "game/worldobj/zEntTrigger.h"
#include "game/worldobj/zSurface.h"
#include "platform/collision/iCollideEnv.h"
#include "platform/collision/iCollideModel.h"

namespace {
// Gathers the player's contacts and turns them into a corrected position. World contacts land
// directly in direction slots 0 to 5, while the entity callbacks append raw contacts from slot 6
// on, with the record's count as write position. PlayerCollsSelectDepen sorts the raw ones into
// the direction slots, cancels pushes that do not apply and moves the frame out, vertically first
// and then by wall pairs. zEntPlayerCollide runs that sequence, while PlayerCollsDetect stops
// after gathering. Trigger events are handled separately, from the bound's centre.
constexpr uint8_t kFirstRaw = 6;
constexpr uint8_t kSlotCount = 18;
constexpr float kQueryRadius = 0.65f;
constexpr float kQuarterPi = 0.7853982f;
// Entities whose box has a sloped roof the player slides off.
constexpr uint8_t kEntMiscPyramidTop = 0x08;
// Surfaces whose floor contacts count as walls.
constexpr uint8_t kSurfFloorIsWall = 0x20;
// An index into the surface asset's bytes, not a mask.
constexpr uint32_t kSurfPhysicsFlags = 0x0F;

xEnt* asEnt(xBase* b) { return reinterpret_cast<xEnt*>(b); }

bool hitWithin(const xCollis& c) { return (c.flags & k_HIT_IT) && c.dist < kPlayerRadius; }

// A contact whose sphere centre lies inside the other bound is pushed flat
// and straight away from the other's centre.
void insidePush(xCollis& c, const xEnt* other, const xEnt* player)
{
    // d points from the player to the other centre. With d = (3, 0, 4) the length is 5, depen
    // becomes (-0.15, 0, -0.2) and the rebuilt heading is (0.6, 0, 0.8). The push is 0.25 long
    // before flattening, so a height difference between the centres shortens it.
    const xVec3 d = *xBoundCenter(&other->bound) - *xBoundCenter(&player->bound);
    const float l = d.length();
    if (l <= 0.0f) return;
    c.toHit = d;
    c.depen = d * (-0.25f / l);
    c.depen.y = 0.0f;
    PlayerCollisBuildFromDepen(&c);
}

// The sphere of the player's bound with its centre raised by its radius:
// the test sphere of the sloped roofs.
xSphere raisedSphere(const xEnt* player)
{
    xSphere s;
    xBoundGetSphere(s, player->bound);
    if (player->frame) s.center = player->frame->mat.pos;
    s.center.y += s.r;
    return s;
}

bool aboveBoxTop(const xEnt* player, const xBound& b)
{
    if (!player->frame || b.type != k_XBOUNDTYPE_BOX) return false;
    const float r = player->bound.type == k_XBOUNDTYPE_SPHERE ? player->bound.sph.r : kPlayerRadius;
    return player->frame->mat.pos.y + r > b.box.box.upper.y;
}

// The surface flag byte of a contact's surface, 0 without one.
uint8_t surfaceFlags(const xCollis& c)
{
    const xSurface* s = zSurfaceGetSurface(&c);
    if (!s || !s->props || !s->props->asset) return 0;
    return s->props->asset[kSurfPhysicsFlags];
}

// Whether a pair pushes: the player's penetrate mask and the other's
// penetrated-by mask both have the other's and the player's bit.
bool pairPenetrates(const xEnt* player, const xEnt* other)
{
    return (other->penby & player->collType) && (player->collis->penMask & other->collType);
}

// While the player is invulnerable, damaging surfaces that let damage pass
// through do not push it.
bool passesThroughWhileHurt(const xCollis& c)
{
    if (!(globals.hurtTimer > 0.0f)) return false;
    const xSurface* s = zSurfaceGetSurface(&c);
    return s && s->state == 0 && zSurfaceGetDamageType(s) && zSurfaceGetDamagePassthrough(s);
}

void moveBy(xEntFrame* f, float x, float y, float z)
{
    f->mat.pos.x += x;
    f->mat.pos.y += y;
    f->mat.pos.z += z;
}

// The push of one pair of opposite wall slots, or of the one of them that
// touches; false when neither touches.
bool wallPairPush(const xEntCollis* rec, int a, int b, float& x, float& z)
{
    // A slot whose hit flag was cleared fails hitWithin and adds nothing, even if its depen is
    // still set.
    const xCollis& ca = rec->colls[a];
    const xCollis& cb = rec->colls[b];
    const bool ha = hitWithin(ca);
    const bool hb = hitWithin(cb);
    if (ha && hb) {
        CalcCombinedDepen(x, z, ca.depen.x, ca.depen.z, cb.depen.x, cb.depen.z, ComputeFudge(ca.toHit.y, cb.toHit.y));
        return true;
    }
    if (ha) {
        x = ca.depen.x;
        z = ca.depen.z;
        return true;
    }
    if (hb) {
        x = cb.depen.x;
        z = cb.depen.z;
        return true;
    }
    return false;
}

void resetSlots(xEntCollis* c)
{
    // An unused slot must hold k_XCOLLIS_NO_DIST: a real contact then wins the nearest test, and
    // the translate functions pass the slot by.
    for (xCollis& s : c->colls) {
        s.flags = k_HIT_CALC_MASK;
        s.object = nullptr;
        s.model = nullptr;
        s.dist = k_XCOLLIS_NO_DIST;
    }
    c->count = kFirstRaw;
    c->envStart = c->envEnd = c->npcStart = c->npcEnd = kFirstRaw;
    c->dynStart = c->dynEnd = c->statStart = c->statEnd = kFirstRaw;
}
}  // namespace

// toHit is relative to the player, so the move is subtracted and the push derived again. Taking a
// radius of 0.5, toHit (0.4, 0, 0) goes with depen (-0.1, 0, 0); after a move of -0.05 in x the
// distance is 0.45 and 0.05 of push remains. Past the radius the push is zero. Contacts with zero
// depen are skipped, which keeps cancelled ones from pushing again.
void PlayerCollisTranslate(xCollis* c, float dx, float dy, float dz)
{
    if (c->depen.x == 0.0f && c->depen.y == 0.0f && c->depen.z == 0.0f) return;
    c->toHit.x -= dx;
    c->toHit.y -= dy;
    c->toHit.z -= dz;
    c->dist = c->toHit.length();
    if (c->dist > 0.0f) {
        c->heading = c->toHit * (1.0f / c->dist);
        c->depen = c->toHit * std::fmin(0.0f, (c->dist - kPlayerRadius) / c->dist);
    } else {
        // At the contact point itself: no direction to push along.
        c->depen = {0.0f, 0.0f, 0.0f};
    }
}

void PlayerCollsAllTranslate(xCollis* slots, float dx, float dy, float dz)
{
    for (int i = 0; i < 6; ++i)
        if (slots[i].dist < k_XCOLLIS_NO_DIST) PlayerCollisTranslate(&slots[i], dx, dy, dz);
}

void PlayerCollsWallsTranslate(xCollis* slots, float dx, float dy, float dz)
{
    for (int i = 2; i < 6; ++i)
        if (slots[i].dist < k_XCOLLIS_NO_DIST) PlayerCollisTranslate(&slots[i], dx, dy, dz);
}

void PlayerCollsWallsTranslate(xCollis* slots, const xVec3& d) { PlayerCollsWallsTranslate(slots, d.x, d.y, d.z); }

// Used between the two wall pairs, so that the second push covers just what the first left over.
void PlayerCollsSidesTranslate(xCollis* slots, float dx, float dy, float dz)
{
    for (int i : {3, 5})
        if (slots[i].dist < k_XCOLLIS_NO_DIST) PlayerCollisTranslate(&slots[i], dx, dy, dz);
}

// heading runs against the push, and dist is what the push leaves of the radius. With a radius of
// 0.5, depen (0, 0.1, 0) gives heading (0, -1, 0), dist 0.4 and toHit (0, -0.4, 0). A zero push
// has no direction and leaves the contact unchanged.
void PlayerCollisBuildFromDepen(xCollis* c)
{
    const float len = c->depen.length();
    if (len <= 0.0f) return;
    c->heading = c->depen * (-1.0f / len);
    c->dist = kPlayerRadius - len;
    c->toHit = c->heading * c->dist;
}

// The lower height decides: -0.175 or below gives 0, -0.1 or above gives 1, and -0.1375 gives
// 0.0375 / 0.075 = 0.5.
float ComputeFudge(float a, float b) { return std::clamp((std::fmin(a, b) + 0.175f) / 0.075f, 0.0f, 1.0f); }

// The corner push is the vector whose component along each wall's push equals that push's length,
// so it clears both walls at once. For pushes (0.1, 0) and (0, 0.2) the corner is (0.1, 0.2) and
// the average (0.05, 0.1); a fudge of 0.5 gives (0.075, 0.15).
void CalcCombinedDepen(float& outX, float& outZ, float ax, float az, float bx, float bz, float fudge)
{
    const float avgX = 0.5f * (ax + bx);
    const float avgZ = 0.5f * (az + bz);
    const float la = std::sqrt(ax * ax + az * az);
    const float lb = std::sqrt(bx * bx + bz * bz);
    outX = avgX;
    outZ = avgZ;
    if (la < 1e-5f || lb < 1e-5f) return;
    const float uax = ax / la, uaz = az / la;
    const float ubx = bx / lb, ubz = bz / lb;
    const float s = uax * ubz - uaz * ubx;
    // s is the sine of the angle between the pushes. Near zero they are parallel or opposite and
    // have no corner, so the average stands; equal opposite pushes cancel out.
    if (std::fabs(s) < 0.0001f) return;
    // Each wall's perpendicular turned towards the other wall's side.
    float pax = -uaz, paz = uax;
    if (pax * ubx + paz * ubz < 0.0f) {
        pax = -pax;
        paz = -paz;
    }
    float pbx = -ubz, pbz = ubx;
    if (pbx * uax + pbz * uaz < 0.0f) {
        pbx = -pbx;
        pbz = -pbz;
    }
    // Walls meeting at a shallow angle would send the corner far away.
    const float k = std::fmax(std::fabs(s), 0.25f);
    // The lower bound on k limits the result: at a sine of 0.1 the division is by 0.25, which
    // gives 0.4 of the exact corner vector.
    const float cx = (lb * pax + la * pbx) / k;
    const float cz = (lb * paz + la * pbz) / k;
    outX = fudge * cx + (1.0f - fudge) * avgX;
    outZ = fudge * cz + (1.0f - fudge) * avgZ;
}

// Picks the roof face on the sphere's side of the apex, sweeps down onto it for a push direction,
// then sweeps in horizontally along that direction to measure the depth. The push has no vertical
// part, so the player is moved off the roof sideways. A return of 0 leaves the contact untouched.
int32_t CollidePyramidBoxTop(xCollis* c, const xBox* box, float height, const xSphere* s)
{
    const float r = s->r;
    const xVec3& p = s->center;
    const xVec3& u = box->upper;
    const xVec3& l = box->lower;
    xVec3 apex = {0.5f * (u.x + l.x), u.y + height, 0.5f * (u.z + l.z)};
    if (!(p.x > l.x - r && p.x < u.x + r && p.z > l.z - r && p.z < u.z + r && p.y < apex.y + r)) return 0;

    float dx = p.x - apex.x;
    float dz = p.z - apex.z;
    // Straight over the apex no side is nearer, so the nudge selects the +z face.
    if (std::fabs(dx) < 0.001f && std::fabs(dz) < 0.001f) dz = 0.001f;
    xVec3 v1, v2;
    float fx, fz;
    if (std::fabs(dx) > std::fabs(dz)) {
        if (dx > 0.0f) {
            v1 = {u.x, u.y, u.z};
            v2 = {u.x, u.y, l.z};
            fx = 1.0f, fz = 0.0f;
        } else {
            v1 = {l.x, u.y, l.z};
            v2 = {l.x, u.y, u.z};
            fx = -1.0f, fz = 0.0f;
        }
    } else if (dz > 0.0f) {
        v1 = {l.x, u.y, u.z};
        v2 = {u.x, u.y, u.z};
        fx = 0.0f, fz = 1.0f;
    } else {
        v1 = {u.x, u.y, l.z};
        v2 = {l.x, u.y, l.z};
        fx = 0.0f, fz = -1.0f;
    }

    // Down onto the face from above.
    xVec3 start = {p.x, p.y + height + r, p.z};
    xVec3 end = p;
    xSweptSphere down;
    xSweptSpherePrepare(&down, &start, &end, r);
    xSweptSphereToTriangle(&down, &apex, &v1, &v2);
    xSweptSphereGetResults(&down);
    if (!down.hitFound) return 0;

    float nx = down.hitNormal.x;
    float nz = down.hitNormal.z;
    const float nl = std::sqrt(nx * nx + nz * nz);
    if ((std::fabs(nx) < 1e-5f && std::fabs(nz) < 1e-5f) || nl <= 0.0f) {
        nx = fx;
        nz = fz;
    } else {
        nx /= nl;
        nz /= nl;
        // 0.7071068 is the cosine of 45 degrees. If the normal's horizontal direction strays
        // further than that from the face's outward direction, the face's own direction is used.
        if (nx * fx + nz * fz < 0.7071068f) {
            nx = fx;
            nz = fz;
        }
    }

    // Then in from the side along that direction: how far the sphere is in.
    const float hx = 0.5f * (u.x - l.x);
    const float hz = 0.5f * (u.z - l.z);
    // Half the box's diagonal plus the radius: on a 6 by 8 box the sweep starts 5 plus r away from
    // the sphere's centre.
    const float reach = std::sqrt(hx * hx + hz * hz) + r;
    start = {p.x + nx * reach, p.y, p.z + nz * reach};
    end = p;
    xSweptSphere side;
    xSweptSpherePrepare(&side, &start, &end, r);
    xSweptSphereToTriangle(&side, &apex, &v1, &v2);
    xSweptSphereGetResults(&side);
    if (!side.hitFound) return 0;

    // What remains of the sweep after first touch is the depth: a length of 5.5 with contact at
    // 5.3 gives 0.2, hence a dist of r - 0.2 and a sideways push of 0.2.
    const float in = side.length - side.nearest;
    c->flags |= k_HIT_IT | k_HIT_NOT_STANDABLE;
    c->id = 0;
    c->object = nullptr;
    c->model = nullptr;
    c->dist = r - in;
    c->normal = side.hitNormal;
    c->toHit = {-nx * c->dist, 0.0f, -nz * c->dist};
    c->heading = {-nx, 0.0f, -nz};
    c->depen = {nx * in, 0.0f, nz * in};
    return 1;
}

// Writes into the slot at count and claims it by raising count, so a miss leaves the slot free for
// the next entity. Where collLev asks for triangles, the first test is just a quick filter and the
// contacts come from the model.
xEnt* PlayerCollCheckOneEnt(xEnt* other, xScene*, void* data)
{
    xEnt* p = static_cast<xEnt*>(data);
    xEntCollis* rec = p->collis;
    if (rec->count >= kPlayerCollSlotsMax) return nullptr;
    if (!(other->chkby & p->collType) || other->base.id == p->base.id) return other;

    xCollis& s = rec->colls[rec->count];
    const bool perTriangle =
        other->collLev == k_XENT_COLLLEV_TRIANGLES && (p->collType & (XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR));
    if ((other->miscFlags & kEntMiscPyramidTop) && aboveBoxTop(p, other->bound)) {
        const xSphere sph = raisedSphere(p);
        // CollidePyramidBoxTop adds flag bits on a hit and does not clear old ones, so a stale
        // k_HIT_IT must go first.
        s.flags = 0;
        CollidePyramidBoxTop(&s, &other->bound.box.box, 1.0f, &sph);
    } else {
        s.flags = perTriangle ? 0 : k_HIT_CALC_MASK;
        xBoundHitsBound(&p->bound, &other->bound, &s);
    }
    if (!(s.flags & k_HIT_IT)) return other;

    if (perTriangle) {
        s.flags = k_HIT_CALC_MASK;
        xModelInstance* m = other->collModel ? other->collModel : other->model;
        const bool tri = m && (m->flags & 0x800);
        if (!m || p->bound.type != k_XBOUNDTYPE_SPHERE) return other;
        const uint8_t room = uint8_t(kPlayerCollSlotsMax - rec->count);
        const uint32_t n = iSphereHitsModel3(&p->bound.sph, m, &s, room, kQuarterPi);
        // The query starts writing at slot s and is given the remaining room; this loop stamps the
        // owner on its hits and claims them one by one.
        for (uint32_t i = 0; i < n && rec->count < kPlayerCollSlotsMax; ++i) {
            xCollis& hit = rec->colls[rec->count];
            hit.object = &other->base;
            hit.model = other->model;
            if (tri) hit.flags |= k_HIT_CALC_TRI;
            ++rec->count;
        }
        return other;
    }

    s.id = 0;
    s.object = &other->base;
    s.model = other->model;
    ++rec->count;
    if (s.flags & k_HIT_INSIDE) insidePush(s, other, p);

    // Contacts within 30 degrees of straight down become a vertical lift to the height at which
    // the spheres just touch. With R = 1.3, dx = 0.5 and dz = 0 that height is 1.2; centres 1.1
    // apart vertically give a lift of 0.1, with no sideways push to roll the player off.
    if ((other->pflags & XENT_PHYS_LANDABLE_SPHERE) && p->bound.type == k_XBOUNDTYPE_SPHERE &&
        other->bound.type == k_XBOUNDTYPE_SPHERE && s.heading.y < -0.866025f) {
        const xVec3& pc = p->bound.sph.center;
        const xVec3& oc = other->bound.sph.center;
        const float dx = pc.x - oc.x;
        const float dz = pc.z - oc.z;
        const float R = p->bound.sph.r + other->bound.sph.r;
        const float h2 = R * R - (dx * dx + dz * dz);
        if (h2 >= 0.0f) {
            s.depen = {0.0f, std::sqrt(h2) - (pc.y - oc.y), 0.0f};
            s.dist = p->bound.sph.r - s.depen.y;
            s.heading = {0.0f, -1.0f, 0.0f};
        }
    }
    return other;
}

// Handles slots as PlayerCollCheckOneEnt does, without the triangle step. NPCs that are not
// healthy make no contact. A hit below the centre but more than 20 degrees from straight down is
// flagged as not standable, 0.93969 being the cosine of 20 degrees.
xEnt* PlayerCollCheckOneVillain(xEnt* npc, xScene*, void* data)
{
    xEnt* p = static_cast<xEnt*>(data);
    xEntCollis* rec = p->collis;
    if (rec->count >= kPlayerCollSlotsMax) return nullptr;
    if (!(npc->chkby & p->collType) || npc->base.id == p->base.id) return npc;
    zNPCCommon* common = zNPCCommon_FromEnt(npc);
    if (common && !common->IsHealthy()) return npc;

    xCollis& s = rec->colls[rec->count];
    bool roof = npc->bound.type == k_XBOUNDTYPE_BOX && npc->base.baseType == kBaseNPC && aboveBoxTop(p, npc->bound);
    if (roof && common) {
        // Totems and robots are stood on; other NPCs' boxes are sloped.
        const uint32_t family = common->SelfType() & 0xFFFFFF00u;
        if (family == 0x4E545400u || family == 0x4E545200u) roof = false;  // "NTT", "NTR"
    }
    if (roof) {
        const xSphere sph = raisedSphere(p);
        s.flags = 0;
        CollidePyramidBoxTop(&s, &npc->bound.box.box, 1.0f, &sph);
    } else {
        s.flags = k_HIT_CALC_MASK;
        xBoundHitsBound(&p->bound, &npc->bound, &s);
    }
    if (!(s.flags & k_HIT_IT)) return npc;

    // Touched below the centre but away from straight down: not a floor.
    if (!(s.flags & k_HIT_NOT_STANDABLE) && s.heading.y > -0.93969f && s.heading.y < 0.0f)
        s.flags |= k_HIT_NOT_STANDABLE;
    s.id = 0;
    s.object = &npc->base;
    s.model = npc->model;
    ++rec->count;
    if (npc->model && (npc->model->flags & 0x800)) s.flags |= k_HIT_CALC_TRI;
    if (s.flags & k_HIT_INSIDE) insidePush(s, npc, p);
    return npc;
}

void PlayerCollCheckEnv(xEnt* ent, xScene* sc)
{
    xEntCollis* rec = ent->collis;
    rec->envStart = rec->count;
    if (sc && sc->env && ent->frame && ent->bound.type == k_XBOUNDTYPE_SPHERE) {
        // The normal radius must be back before the entity callbacks run, since they test the same
        // bound. What is restored is kPlayerRadius, not the value the bound held before.
        ent->bound.sph.r = kQueryRadius;
        xSphere s;
        xBoundGetSphere(s, ent->bound);
        iSphereHitsEnv4(&s, sc->env, &ent->frame->mat, rec->colls);
        ent->bound.sph.r = kPlayerRadius;
        // A zero move shifts nothing but recomputes dist and depen against kPlayerRadius, as the
        // query measured with 0.65.
        PlayerCollsAllTranslate(rec->colls, 0.0f, 0.0f, 0.0f);
    }
    rec->envEnd = rec->count;
}

// Order matters: the vertical push comes first and the walls are measured again from the new
// position, then front and back are pushed, then the sides. Pushing from stale contacts would
// count one penetration twice.
void PlayerCollsSelectDepen(xEnt* ent, xScene*, float)
{
    xEntCollis* rec = ent->collis;
    xEntFrame* f = ent->frame;
    xCollis* slots = rec->colls;
    const xVec3 motion = f->mat.pos - f->oldmat.pos;

    // Raw contacts into the direction slots, the nearest of each kept.
    for (uint8_t i = kFirstRaw; i < rec->count && i < kSlotCount; ++i) {
        xCollis& c = slots[i];
        if (!(c.flags & k_HIT_IT)) continue;
        int32_t idx = xCollideGetCollsIdx(&c, &c.toHit, &f->mat);
        if (idx == k_XCOLLIS_FLOOR && (surfaceFlags(c) & kSurfFloorIsWall)) {
            // Flattening the direction makes the sort choose a wall: toHit (0.3, -0.4, 0) becomes
            // (0.3, 0.0001, 0), which normalises to about (1, 0, 0). The small y keeps the length
            // above zero.
            xVec3 d = {c.toHit.x, 0.0001f, c.toHit.z};
            const float l = d.length();
            if (l > 0.0f) d *= 1.0f / l;
            idx = xCollideGetCollsIdx(&c, &d, &f->mat);
        }
        // A tie keeps the earlier contact. World hits already in the slots compete here too.
        if (idx >= 0 && idx < 6 && c.dist < slots[idx].dist) slots[idx] = c;
    }

    // What does not push the player.
    for (int i = 0; i < 6; ++i) {
        xCollis& c = slots[i];
        if (!c.object || !(c.object->flags & XBASE_ENTITY)) continue;
        if (!pairPenetrates(ent, asEnt(c.object)) || passesThroughWhileHurt(c)) c.depen = {0.0f, 0.0f, 0.0f};
    }

    // Rising away from a floor does not land on it.
    xCollis& floor = slots[k_XCOLLIS_FLOOR];
    // The contact is dropped only if the motion also points away from it, so a slope the player is
    // moving into still counts.
    if ((floor.flags & k_HIT_IT) && f->vel.y > 0.0f && globals.jumpState != 0 && globals.jumpState != 1 &&
        motion.dot(floor.toHit) < 0.0f)
        floor.flags &= ~k_HIT_IT;

    xCollis& ceiling = slots[k_XCOLLIS_CEILING];
    if (hitWithin(floor)) {
        const bool full = (slideState == 1 || slideState == 3) && zSurfaceGetSurface(&floor);
        // Unless slideState is 1 or 3, the sideways part of a slope's push is dropped, so resting
        // on a slope does not shift the player along it.
        const xVec3 d = full ? floor.depen : xVec3{0.0f, floor.depen.y, 0.0f};
        moveBy(f, d.x, d.y, d.z);
        PlayerCollsWallsTranslate(slots, d);
    } else if (hitWithin(ceiling)) {
        // 0.866 is the cosine of 30 degrees. A ceiling further than that from overhead pushes
        // along its full depen and leaves the vertical speed alone; one closer to overhead pushes
        // vertically and stops the rise.
        if (ceiling.heading.y < 0.866f) {
            moveBy(f, ceiling.depen.x, ceiling.depen.y, ceiling.depen.z);
            PlayerCollsWallsTranslate(slots, ceiling.depen);
        } else {
            moveBy(f, 0.0f, ceiling.depen.y, 0.0f);
            PlayerCollsWallsTranslate(slots, 0.0f, ceiling.depen.y, 0.0f);
            f->vel.y = 0.0f;
        }
    }

    int walls = 0;
    int first = -1;
    int inside = -1;
    for (int i = 2; i < 6; ++i) {
        if (!(slots[i].flags & k_HIT_IT)) continue;
        ++walls;
        if (first < 0) first = i;
        if (slots[i].flags & k_HIT_INSIDE) inside = i;
    }
    // The count still includes this slot. Alone, an inside contact pushes through the single-wall
    // branch below; beside another wall it fails hitWithin and the other wall decides.
    if (inside >= 0) slots[inside].flags &= ~k_HIT_IT;

    if (walls == 1) {
        moveBy(f, slots[first].depen.x, 0.0f, slots[first].depen.z);
    } else if (walls >= 2) {
        float x = 0.0f, z = 0.0f;
        if (wallPairPush(rec, k_XCOLLIS_BACK, k_XCOLLIS_FRONT, x, z)) {
            moveBy(f, x, 0.0f, z);
            PlayerCollsSidesTranslate(slots, x, 0.0f, z);
        }
        if (wallPairPush(rec, k_XCOLLIS_RIGHT, k_XCOLLIS_LEFT, x, z)) moveBy(f, x, 0.0f, z);
    }
}

void zEntPlayerCollide(xEnt* ent, xScene* sc, float dt)
{
    if (!ent || !ent->collis || !ent->frame) return;
    xEntCollis* rec = ent->collis;
    xEntBeginCollide(ent, sc, dt);
    const uint8_t mask = rec->checkMask;
    if (mask & k_XENTCOLL_WORLD) PlayerCollCheckEnv(ent, sc);
    if (mask & XENT_COLLTYPE_NPC) xEntCollCheckNPCsByGrid(ent, sc, PlayerCollCheckOneVillain);
    if (mask & (XENT_COLLTYPE_STAT | XENT_COLLTYPE_DYN)) xEntCollCheckByGrid(ent, sc, PlayerCollCheckOneEnt);
    if (mask & 0x2E) {
        // The loop below starts at 2, so a floor or ceiling found by the wide query keeps its hit
        // flag even beyond the radius.
        PlayerCollsSelectDepen(ent, sc, dt);
        // Found by the wider world query but not touching.
        for (uint8_t i = 2; i < rec->count && i < kSlotCount; ++i)
            if (rec->colls[i].dist > kPlayerRadius) rec->colls[i].flags &= ~k_HIT_IT;
    }
    xEntEndCollide(ent, sc, dt);
}

void PlayerBeginCollideNoBupdate(xEnt* ent, xScene*, float)
{
    if (ent && ent->collis) resetSlots(ent->collis);
}

// Entity contacts stay raw from slot 6 on. PlayerCollsSelectDepen is not called, so they are not
// sorted and do not push the frame.
void PlayerCollsDetect(xEnt* ent, xScene* sc, float dt)
{
    if (!ent || !ent->collis) return;
    PlayerBeginCollideNoBupdate(ent, sc, dt);
    const uint8_t mask = ent->collis->checkMask;
    if (mask & k_XENTCOLL_WORLD) xEntCollCheckEnv(ent, sc);
    if (mask & XENT_COLLTYPE_NPC) xEntCollCheckNPCs(ent, sc, PlayerCollCheckOneVillain);
    if (mask & XENT_COLLTYPE_DYN) xEntCollCheckDyns(ent, sc, PlayerCollCheckOneEnt);
    if (mask & XENT_COLLTYPE_STAT) xEntCollCheckStats(ent, sc, PlayerCollCheckOneEnt);
}

namespace {
constexpr uint32_t kEventEnterPlayer = 5;
constexpr uint32_t kEventExitPlayer = 6;
constexpr uint32_t kEventButtonPressAction = 59;
constexpr uint32_t kEventEnterCharacter[3] = {423, 424, 425};
constexpr uint32_t kEventExitCharacter[3] = {426, 427, 428};

// A one-way trigger reports only while the player faces along its direction.
bool oneWayAllows(const zEntTriggerAssetData& t)
{
    if (!(t.flags & 0x1)) return true;
    const xMat4x3* m = zEntPlayer_ModelMat();
    const xVec3 at = m ? m->at : xVec3{0.0f, 0.0f, 1.0f};
    return t.direction.dot(at) <= 0.0f;
}
}  // namespace

// Compares where the bound's centre is now with the trigger's stored inside bit and sends events
// on a change. A disabled trigger is skipped with its bit unchanged, so a crossing made meanwhile
// is noticed after it is enabled again.
void zEntPlayerCollTrigger(xEnt* ent, xScene* sc)
{
    if (!ent || !sc || !sc->triggers) return;
    // Forced into 0 to 2 because it selects from the three-entry event tables.
    const int32_t c = gCurrentPlayer >= 0 && gCurrentPlayer < 3 ? gCurrentPlayer : 0;
    const xVec3 centre = *xBoundCenter(&ent->bound);
    for (uint16_t i = 0; i < sc->triggerCount; ++i) {
        zEntTrigger* trig = zEntTriggerFromEnt(sc->triggers[i]);
        if (!trig || !xBaseIsEnabled(&trig->base)) continue;
        const zEntTriggerAssetData* t = zEntTriggerAsset(*trig);
        const bool inside = zEntTriggerPointInside(*trig, centre);
        const bool was = (trig->entered & kTriggerPlayerInside) != 0;
        if (inside && !was && oneWayAllows(*t)) {
            zEntEvent(&trig->base, kEventEnterPlayer);
            zEntEvent(&trig->base, kEventEnterCharacter[c]);
        } else if (!inside && was && oneWayAllows(*t)) {
            zEntEvent(&trig->base, kEventExitPlayer);
            zEntEvent(&trig->base, kEventExitCharacter[c]);
        }
        if (inside && globals.controlOffMask == 0 && (zEntPlayer_PadPressed() & kPadO))
            zEntEvent(&trig->base, kEventButtonPressAction);
        // The bit follows the position even when oneWayAllows refused the event, so turning round
        // inside does not send a late enter.
        if (inside)
            trig->entered |= kTriggerPlayerInside;
        else
            trig->entered &= ~kTriggerPlayerInside;
    }
}
