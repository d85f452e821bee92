// What the player stands on: the surface's friction, slipperiness and
// stickiness, the floor normal from four support rays, the last safe place to
// stand, slope sliding, and the damage a surface deals.
#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/entity/xEntFrame.h"
#include "engine/scene/xScene.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/surface/xSurface.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/worldobj/zEGenerator.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zSurface.h"
#include "platform/collision/iCollideEnv.h"
#include "platform/collision/iCollideModel.h"

// Works out how the ground under the player behaves and what it does to the player.
// zEntPlayerFloorUpdate reads the surface of the floor contact into the surf globals, lets a
// running slip override them, and corrects the frame's velocity when the slickness changes or the
// player slips. It then measures globals.floorNormal, which slopeSlide reads to start, hold back
// or end a slide, so those two steps must keep that order. Damage is a separate pass over the
// entity's contacts, and the hurtTimer it sets also decides what PlayerDepenQuery answers.
float minVelmag = 0.01f;
float surfFriction = 1.0f;
int32_t surfSlickness = 1;
int32_t lastSlickness = 1;
float surfDamping = 0.01f;
float surfSticky = 0.0f;
float surfSlickRatio = 0.0f;
float surfSlickTimer = 0.0f;
// Above 0 while a surface's slickness still counts: 1e-5 on the surface itself, then growing on
// ground without one until 0.75, where it falls back to 0.
float surfSlipTimer = 0.0f;
float surfSlideStart = 0.0f;
float surfSlideStop = 0.0f;
// Caps the horizontal speed while slippery; at 0 there is no cap and the player slows down
// instead.
float surfMaxSpeed = 0.0f;
xSurface* sFloorSurface = nullptr;
// 0 is no slide, 1 is sliding, and 3 is climbing against a slope that pushes back.
int32_t slideState = 0;
float slideTime = 0.0f;
float sSlipTime = 0.0f;
float sSlipFriction = 1.0f;
xVec3 floor_safe_vec = {0.0f, 0.0f, 0.0f};
// Seconds since floor_safe_vec was last written, counted only on updates that have a floor
// contact.
float floor_safe_tmr = 0.0f;
int32_t sGooKnocked = 0;
float sGooKnockTimer = 0.0f;
xBase* sSlipFloorObject = nullptr;

namespace {
constexpr float surfDecelIdle = 2.0f;
constexpr float surfDecelSkid = 8.0f;
// Two support points 0.6 apart can differ by at most 0.3464 in height after the clamp, which is a
// slope of 30 degrees along one side of the square.
constexpr float kSupportSpread = 0.1732f;
constexpr float kSupportRise = 0.5f;    // the rays start this far above the feet
constexpr float kSupportLength = 1.5f;  // and reach this far down
// The corners go round the square in order, so 0-1-2 and 0-2-3 split it into two triangles.
const xVec3 kSupportOrigins[4] = {{-0.3f, 0.0f, 0.3f}, {0.3f, 0.0f, 0.3f}, {0.3f, 0.0f, -0.3f}, {-0.3f, 0.0f, -0.3f}};

// The nearest hit of a downward ray on the floor object (its triangles or
// its bound) or the world.
bool castDown(const xVec3& from, float length, xEnt* floorEnt, xScene* sc, xCollis& hit)
{
    xRay3 ray = {};
    ray.origin = from;
    ray.dir = {0.0f, -1.0f, 0.0f};
    ray.max_t = length;
    ray.flags = XRAY3_USE_MAX;
    hit = {};
    hit.flags = k_HIT_CALC_NORMAL;
    hit.dist = k_XCOLLIS_NO_DIST;
    // With a floor entity, only that entity is tested. The world is no fallback, so a corner
    // hanging over the entity's edge counts as unsupported.
    if (floorEnt) {
        if (floorEnt->collLev == k_XENT_COLLLEV_TRIANGLES && floorEnt->model)
            iRayHitsModel(&ray, floorEnt->collModel ? floorEnt->collModel : floorEnt->model, &hit);
        else
            xRayHitsBound(&ray, &floorEnt->bound, &hit);
    } else if (sc && sc->env) {
        iRayHitsEnv(&ray, sc->env, &hit);
    }
    return (hit.flags & k_HIT_IT) && hit.dist <= length;
}

// The cross product is flipped to point up, so the winding of the corners doesn't matter. Corners
// in one line have no normal and give straight up.
xVec3 triNormal(const xVec3& a, const xVec3& b, const xVec3& c)
{
    xVec3 n = (b - a).cross(c - a);
    if (n.y < 0.0f) n = -n;
    const float l = n.length();
    return l > 1e-6f ? n * (1.0f / l) : xVec3{0.0f, 1.0f, 0.0f};
}

// Without a floor contact the normal is straight up. With one it starts as the contact's own
// normal and is refined only when all four rays hit.
void measureFloorNormal(xEnt* ent, xScene* sc, xEntFrame* f)
{
    const xCollis* floor = zEntPlayer_Floor();
    const xMat4x3* m = zEntPlayer_ModelMat();
    if (floor && (floor->flags & k_HIT_IT)) {
        globals.floorNormal = floor->normal;
    } else {
        globals.floorNormal = {0.0f, 1.0f, 0.0f};
        return;
    }
    if (!m) return;
    xEnt* floorEnt = zEntPlayer_CollEnt(floor);
    xVec3 pts[4];
    float dist[4];
    bool all = true, onGoo = false;
    for (int i = 0; i < 4; ++i) {
        xVec3 o;
        xMat4x3Toworld(&o, m, &kSupportOrigins[i]);
        o.y += kSupportRise;
        xCollis hit;
        if (!castDown(o, kSupportLength, floorEnt, sc, hit)) {
            // The remaining entries of dist and pts stay unset after this, so nothing below may
            // read them unless all is true.
            all = false;
            break;
        }
        dist[i] = hit.dist;
        pts[i] = {o.x, o.y - hit.dist, o.z};
        if (floorEnt) {
            float depth = 0.0f;
            if (zGooIs(floorEnt, depth, 0)) onGoo = true;
        }
    }
    // A place is safe only with all four corners supported, none of them on goo, and no jump under
    // way.
    if (all && !onGoo && globals.jumpState == 0) {
        floor_safe_vec = m->pos;
        floor_safe_tmr = 0.0f;
        sGooKnocked = 0;
    } else {
        floor_safe_tmr += update_dt;
    }
    if (!all) return;
    const float mean = 0.25f * (dist[0] + dist[1] + dist[2] + dist[3]);
    for (int i = 0; i < 4; ++i) {
        // Keeps one corner over a hole or step from tilting the normal too far. Distances 0.5,
        // 0.5, 0.5 and 0.9 have the mean 0.6, so the last is cut to 0.7732 and its point rises by
        // 0.1268.
        const float d = range_limit(dist[i], mean - kSupportSpread, mean + kSupportSpread);
        pts[i].y += dist[i] - d;
    }
    // Three unit normals are added, so the contact's own normal weighs as much as each triangle.
    xVec3 n = triNormal(pts[0], pts[1], pts[2]) + triNormal(pts[0], pts[2], pts[3]) + floor->normal;
    globals.floorNormal = n.up_normalize();
    (void)ent;
    (void)f;
}

void slopeSlide(xEnt* ent, xEntFrame* f, float dt)
{
    const xSurface* surf = sFloorSurface;
    const xVec3& n = globals.floorNormal;
    const bool rising = f->mat.pos.y > f->oldmat.pos.y;
    if (slideState == 1) {
        // Angles are in radians, and a flatter floor has a larger n.y. With a start angle of 30
        // degrees and a stop angle of 20, a slide begins below 0.866 and ends above 0.940, so it
        // doesn't flicker between the two.
        if (n.y > std::cos(surfSlideStop) || !zSurfaceGetSlide(surf) || rising || zEntPlayer_Slippery()) {
            slideState = 0;
            if (zEntPlayer_Slippery()) slideTime = 0.0f;
        }
    } else if (zEntPlayer_OnFloor() && zSurfaceGetSlide(surf) && n.y < std::cos(zSurfaceGetSlideStartAngle(surf))) {
        // The horizontal part of a floor normal points downhill; on level ground it has no length,
        // and no slide starts.
        xVec3 down = {n.x, 0.0f, n.z};
        const float l = down.length();
        if (l > 1e-6f) {
            down *= 1.0f / l;
            const float along = f->dpos.x * down.x + f->dpos.z * down.z;
            const bool wasGround = globals.prevJumpState == 0 || globals.prevJumpState == 1;
            if (along < 0.0f && wasGround) {
                // Climbing: pushed back by the uphill part, no height gained.
                slideState = 3;
                // With downhill along +x and a step of -0.2 in x, along is -0.2 and x gets 0.2
                // back. Movement across the slope is kept.
                f->mat.pos.x -= along * down.x;
                f->mat.pos.z -= along * down.z;
                if (f->mat.pos.y > f->oldmat.pos.y) f->mat.pos.y = f->oldmat.pos.y;
            } else {
                slideState = 1;
                surfSlideStart = zSurfaceGetSlideStartAngle(surf);
                // Kept from the surface where the slide began, so a later surface with another
                // stop angle doesn't change when this slide ends.
                surfSlideStop = zSurfaceGetSlideStopAngle(surf);
                ent->pflags |= XENT_PHYS_FLOOR_PUSH;
                if (dt > 0.0f) {
                    f->vel.x += f->dpos.x * 0.5f / dt;
                    f->vel.z += f->dpos.z * 0.5f / dt;
                }
                f->vel.y = -4.0f;
                slideTime = 0.0f;
            }
        } else {
            slideState = 0;
        }
    } else {
        slideState = 0;
    }
    // The time grows while sliding, runs back down to 0 without a slide, and stands still in state
    // 3.
    if (slideState == 1)
        slideTime += dt;
    else if (slideState == 0)
        slideTime = slideTime > dt ? slideTime - dt : 0.0f;
}
}  // namespace

// The slide angles and sSlipFriction need no reset here, since they are read only after a slide or
// slip has begun. floor_safe_vec also keeps its last value.
void zEntPlayer_ResetFloorStatics()
{
    surfFriction = 1.0f;
    surfSlickness = 1;
    lastSlickness = 1;
    surfDamping = minVelmag;
    surfSticky = 0.0f;
    surfSlickRatio = 0.0f;
    surfSlickTimer = 0.0f;
    surfSlipTimer = 0.0f;
    surfMaxSpeed = 0.0f;
    sFloorSurface = nullptr;
    slideState = 0;
    slideTime = 0.0f;
    sSlipTime = 0.0f;
    sSlipFloorObject = nullptr;
    floor_safe_tmr = 0.0f;
    sGooKnocked = 0;
    sGooKnockTimer = 0.0f;
    tslide_maxspd = globals.SlideVelMaxStart;
    tslide_maxspd_tmr = 0.0f;
    tslide_vel = {0.0f, 0.0f};
    tslide_airtime = 0.0f;
    tslide_inair_tmr = 0.0f;
    tslide_dbl_tmr = 0.0f;
    tslide_ground = 0;
    tslide_lean = 0.0f;
    globals.slideTrackFlags = 0;
    globals.pushStrength = 0.0f;
}

void zEntPlayerFloorUpdate(xEnt* ent, xScene* sc, float dt)
{
    xEntFrame* f = ent ? ent->frame : nullptr;
    if (!f) return;
    const xCollis* floor = zEntPlayer_Floor();
    sFloorSurface = floor && (floor->flags & k_HIT_IT) ? zSurfaceGetSurface(floor) : nullptr;
    surfSlickTimer = surfSlickTimer > dt ? surfSlickTimer - dt : 0.0f;
    surfSticky = 0.0f;
    surfSlickRatio = 0.0f;

    const xSurface* surf = sFloorSurface;
    const bool onSurface = surf && surf->props && zEntPlayer_OnGround();
    if (onSurface) {
        surfSticky = float(zSurfaceGetSticky(surf));
        surfFriction = zSurfaceGetFriction(surf);
        surfSlickness = zSurfaceGetSlickness(surf);
        surfDamping = zSurfaceGetDamping(surf, minVelmag);
        // Any value above 0 will do to start the grace time; one this small leaves the slowdown
        // below practically unscaled.
        surfSlipTimer = 1e-5f;
    } else {
        surfFriction = 1.0f;
        surfDamping = 0.01f;
        if (!zEntPlayer_OnGround()) {
            surfSlipTimer = 0.0f;
        } else if (surfSlipTimer > 0.0f) {
            // Ground without a surface keeps the last slickness for up to 0.75 seconds. Leaving
            // the ground ends it at once.
            surfSlipTimer += dt;
            if (surfSlipTimer >= 0.75f) surfSlipTimer = 0.0f;
        }
        if (surfSlipTimer == 0.0f) surfSlickness = 1;
    }

    // An NPC made the player slip.
    if (sSlipTime > 0.0f) {
        if (zEntPlayer_OnGround() && zEntPlayer_LedgeState() == 0 && sSlipFriction > 0.0f) {
            surfFriction = sSlipFriction;
            // A friction of 0.25 gives slickness 4 and damping of about 0.316. The test above
            // keeps a friction of 0 out of the division.
            surfSlickness = int32_t(1.0f / sSlipFriction);
            surfDamping = std::pow(0.01f, sSlipFriction);
            surfSlipTimer = 1e-5f;
        }
        // The slip doesn't run out while jumpState is 1.
        if (globals.jumpState != 1) sSlipTime -= dt;
    }

    if (surfSlickness == 1)
        surfSlickRatio = 0.0f;
    else if (surfSlickness > 1)
        surfSlickRatio = 150.0f / float(surfSlickness);
    else
        surfSlickRatio = 1.0f;
    if (zEntPlayer_Slippery()) surfSlickTimer = 0.1f;

    // Acts only on the update where the slickness changes, which is why lastSlickness is stored
    // after this block.
    if (surfSlickness != lastSlickness) {
        if (surfSlickness == 1) {
            if (sSlipFloorObject)
                globals.pushStrength = 0.8f;
            else
                f->vel.x = f->vel.z = 0.0f;
        } else if (dt > 0.0f) {
            // Takes the speed from the distance really covered, so the player enters the slick
            // surface at walking pace: 0.1 in a sixtieth of a second is 6 per second.
            f->vel.x = (f->mat.pos.x - f->oldmat.pos.x) / dt;
            f->vel.z = (f->mat.pos.z - f->oldmat.pos.z) / dt;
        }
    }
    if (zEntPlayer_Slippery()) {
        const float h = std::sqrt(f->vel.x * f->vel.x + f->vel.z * f->vel.z);
        if (surfMaxSpeed > 0.0f) {
            if (h > surfMaxSpeed) {
                f->vel.x *= surfMaxSpeed / h;
                f->vel.z *= surfMaxSpeed / h;
            }
        } else if (h > 0.0f) {
            // k runs from about 0 to just under 1 over the grace time, which makes the slowdown up
            // to 20 times stronger. At 0.375 seconds k is 0.5 and the factor is 10.5.
            const float k = 1.3333f * surfSlipTimer;
            const float decel = (zEntPlayer_InState("Skid") ? surfDecelSkid : surfDecelIdle) * dt * ((1.0f - k) + 20.0f * k);
            const float nh = h > decel ? h - decel : 0.0f;
            f->vel.x *= nh / h;
            f->vel.z *= nh / h;
        }
    } else {
        globals.pushStrength = globals.pushStrength > dt ? globals.pushStrength - dt : 0.0f;
        if (globals.pushStrength == 0.0f) sSlipFloorObject = nullptr;
    }
    lastSlickness = surfSlickness;

    measureFloorNormal(ent, sc, f);
    slopeSlide(ent, f, dt);
}

// The first contact with a damage kind other than 0 settles the update, and later contacts are not
// looked at. A running hurtTimer skips the whole pass.
void zEntPlayerSurfDamageUpdate(xEnt* ent, xScene*, float)
{
    if (!ent || !ent->collis || globals.hurtTimer > 0.0f) return;
    xEntCollis* rec = ent->collis;
    for (uint32_t i = 0; i < 6; ++i) {
        const xCollis& c = rec->colls[i];
        if (!(c.flags & k_HIT_IT)) continue;
        xSurface* surf = zSurfaceGetSurface(&c);
        if (!surf || !surf->props) continue;
        const uint32_t kind = zSurfaceGetDamageType(surf);
        if (kind == 0) continue;
        switch (kind) {
        case 1:
            // The surface of an electric generator hurts only while it runs.
            if (surf->ent && !zEGenerator_IsOn(surf->ent)) break;
            [[fallthrough]];
        case 2:
        case 3:
        case 5:
            globals.hurtTimer = 0.0f;
            // Damage equal to the whole health, whatever is left of it.
            zEntPlayer_Damage(&surf->base, globals.health);
            break;
        case 7:
            globals.hurtTimer = 0.0f;
            zEntPlayer_Damage(&surf->base, 1);
            break;
        case 4:
        case 6: {
            // The pause and the knock follow only when the damage was accepted and the player has
            // health left.
            if (!zEntPlayer_Damage(&surf->base, 1) || globals.health == 0) break;
            const float t = zSurfaceGetDamageTime(surf);
            globals.hurtTimer = t != 0.0f ? t : globals.DamageTimeSurface;
            const float knock = zSurfaceGetKnockHeight(surf);
            // On the floor or a track the global knock height fills in for a surface without one.
            // Other contacts use only the surface's own height, or else a push sideways.
            if (i == k_XCOLLIS_FLOOR || zEntPlayer_OnTrack()) {
                zEntPlayer_DamageKnockIntoAir(knock != 0.0f ? knock : globals.DamageSurfKnock);
            } else if (knock != 0.0f) {
                zEntPlayer_DamageKnockIntoAir(knock);
            } else if (ent->frame) {
                xVec3 away = {c.normal.x, 0.0f, c.normal.z};
                const float l = away.length();
                if (l > 1e-6f) {
                    // A normal of (0.6, 0.8, 0) gives a velocity of 11.5 along x. A purely
                    // vertical normal gives no push.
                    away *= 11.5f / l;
                    ent->frame->vel.x = away.x;
                    ent->frame->vel.z = away.z;
                    globals.knockBackTimer = 0.5f;
                }
            }
            break;
        }
        default:
            break;
        }
        return;
    }
}

// Answers 0 only while the player is still hurt and touches a surface of kind 1 to 6 that allows
// passing through; everything else, kind 7 included, gets 1.
int32_t PlayerDepenQuery(xEnt*, xEnt*, xScene*, float, xCollis* coll)
{
    if (globals.hurtTimer <= 0.0f || !coll) return 1;
    const xSurface* surf = zSurfaceGetSurface(coll);
    if (!surf || !surf->props) return 1;
    const uint32_t kind = zSurfaceGetDamageType(surf);
    return (kind >= 1 && kind <= 6 && zSurfaceGetDamagePassthrough(surf)) ? 0 : 1;
}

void PlayerBoundUpdate(xEnt* ent, xVec3* pos)
{
    xEntDefaultBoundUpdate(ent, pos);
    if (ent->bound.type != k_XBOUNDTYPE_SPHERE) return;
    ent->bound.sph.r = kPlayerRadius;
    // Standing upright, the centre ends 0.2 below the default one. With upVector along x it moves
    // 0.5 down and 0.3 sideways.
    ent->bound.sph.center.y -= 0.5f;
    ent->bound.sph.center += globals.upVector * 0.3f;
    // Runs last because the radius and centre were changed after the default update.
    xBoundUpdate(&ent->bound);
}
