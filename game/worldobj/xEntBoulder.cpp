/*
 * Simulates rolling boulders, among them the player's bowling ball, with their collisions, damage,
 * sounds and drawing. A boulder runs while its update function is set: xEntBoulder_Update applies
 * the gathered forces, moves the bounding sphere, collides it, and derives velocity and spin from
 * the result. Forces added from outside or by a collision wait in force and instForce for the next
 * step. Kill hides the boulder and clears its masks and update function; Reset restores the masks
 * and motion state, and the caller then sets update. Boulders without a contact list share
 * sBoulderCollis, and one streak id serves the ball.
 */
#include "game/worldobj/xEntBoulder.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/xCollide.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/fx/xFX.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/shadow/xShadow.h"
#include "platform/model/iModel.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/sound/xSnd.h"
#include "engine/surface/xSurface.h"
#include "engine/util/xString.h"
#include "game/collision/zCollGeom.h"
#include "game/entity/zEnt.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/grid/zGrid.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerInternal.h"
#include "sdk/rw/rw.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntDestructObj.h"
#include "game/worldobj/zEntEventCommon.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zPlatform.h"
#include "game/worldobj/zSurface.h"

namespace {

constexpr uint8_t kBaseBoulder = 47, kBaseDestruct = 27;
constexpr float kTiny = 1e-6f;
// Seconds left to the ball after a blow that ends it. It must be above zero, since the timer in
// xEntBoulder_Update runs for positive values alone.
constexpr float kBallLast = 0.05f;
enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kKill = 37,
    kHit = 58,
    kCollisionOn = 83,
    kCollisionOff = 84,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kHitBubbleBowl = 358,
    kSetUpdateDistance = 377,
    kLaunchShrapnel = 469,
    kFastVisible = 503,
    kFastInvisible = 504,
    kCameraCollideOff = 520,
    kCameraCollideOn = 521,
    kSetLightkit = 532,
};

// Lent to a boulder that has no contact list of its own for the length of one update, so its
// contents mean nothing afterwards.
xEntCollis sBoulderCollis;
// The bowling ball's streak; none while it is kStreakNone.
constexpr uint32_t kStreakNone = 0xDEAD;
uint32_t sBubbleStreakID = kStreakNone;

// Calling this with no streak running does nothing, so callers need not check first.
void stopStreak() {
    if (sBubbleStreakID != kStreakNone) xFXStreakStop(sBubbleStreakID);
    sBubbleStreakID = kStreakNone;
}

xEntBoulder* asBoulder(xEnt* e) { return reinterpret_cast<xEntBoulder*>(e); }
xEntBoulder* boulderOf(xBase* b) {
    return b && b->baseType == kBaseBoulder && (b->flags & XBASE_ENTITY) && reinterpret_cast<xEnt*>(b)->asset
               ? asBoulder(reinterpret_cast<xEnt*>(b))
               : nullptr;
}
bool isBall(const xEntBoulder* b) { return globals.bowlBall == &b->ent; }

float len(const xVec3& v) { return std::sqrt(v.dot(v)); }
// A vector too short to have a direction becomes zero, so later dot products with it are zero and
// no head-on hit is seen.
xVec3 unit(const xVec3& v) {
    const float l = len(v);
    return l > kTiny ? v / l : xVec3{0.0f, 0.0f, 0.0f};
}
xVec3 cross(const xVec3& a, const xVec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

xVec3 modelPos(const xEnt* e) { return e->model ? xModelGetFrame(e->model)->pos : *xEntGetPos(e); }

xVec3 rotated(const xEnt* e, const xVec3& v) {
    if (!e->model) return v;
    xVec3 out;
    xMat3x3RMulVec(&out, xModelGetFrame(e->model), &v);
    return out;
}

// The generator installs xEntBoulder_Update directly while this file installs this wrapper, so
// test update against null, not against one of the two.
void update(xEnt* e, xScene* sc, float dt) { xEntBoulder_Update(e, sc, dt); }
}  // namespace

// The general bound hook is empty because xEntBoulder_Update and xEntBoulder_RealBUpdate place the
// sphere themselves.
void xEntBoulder_BUpdate(xEnt*, xVec3*) {}

void xEntBoulder_Render(xEnt* e) {
    if (!e->model || !xEntIsVisible(e) || (e->model->flags & 0x400)) return;
    xMat4x3* m = xModelGetFrame(e->model);
    RwMatrixTag* rw = reinterpret_cast<RwMatrixTag*>(m);
    // With this flag the model is culled on its own and gets no shadow here.
    if (e->flags & 0x40) {
        if (!iModelCull(e->model->data, rw)) xModelRender(e->model);
        return;
    }
    // The shadow falls straight down: it may show while the boulder does not.
    xVec3 below = m->pos;
    below.y -= 10.0f;
    int shadowOutside = 0;
    if (!iModelCullPlusShadow(e->model->data, rw, &below, &shadowOutside)) xModelRender(e->model);
    if (shadowOutside) return;
    xEntBoulder* b = reinterpret_cast<xEntBoulder*>(e);
    // Flag 0x10, which Reset gives to a few ids, picks the shadow manager. Others get a simple
    // shadow as wide as the model, capped at 1.5: radius 0.5 gives 1.0, radius 2 gives 1.5.
    if (e->flags & 0x10) {
        xShadowManager_Add(e);
    } else {
        const RwSphere* s = RpAtomicGetBoundingSphere(e->model->data);
        const float r = s ? s->radius : 0.0f;
        xShadowSimple_Add(&b->simpShadow, e, 2.0f * std::min(0.75f, r), 1.0f);
    }
}

namespace {

// Shortens a life but does not lengthen it: -1, meaning no limit, becomes 0.05, while 0.02 stays
// as it is.
void cutLife(xEntBoulder* b, float to) {
    if (b->timeToLive < 0.0f || b->timeToLive > to) b->timeToLive = to;
}

// The part of a contact's depenetration that a boulder takes.
xVec3 depenOf(const xEntBoulder* b, const xCollis& c) {
    // Normally just the part along the normal counts: depenetration (1,2,0) on normal (0,1,0)
    // gives (0,2,0). With the no-response flag the whole vector is taken.
    if (b->basset->flags & XBOULDER_NO_RESPONSE) return c.depen;
    return c.normal * c.depen.dot(c.normal);
}

bool hit(const xCollis& c) { return (c.flags & k_HIT_IT) != 0; }

}  // namespace

// Exchanges an impulse along the contact line, each side scaled by its own bounce. It lands in
// instForce, so it takes effect in each boulder's next update.
void xEntBoulder_BoulderCollide(xEntBoulder* b, xEntBoulder* o, const xVec3* depenp) {
    const xVec3 n = unit(*depenp);
    const float m1 = b->basset->mass, m2 = o->basset->mass;
    const float p = b->vel.dot(n), q = o->vel.dot(n);
    // For masses of 1, speeds -4 and 0 along n and bounce 1, the impulse is 2 * 4 / 2 = 4: the
    // first boulder stops and the second leaves with -4. Swapping the sign of n changes nothing.
    const xVec3 J = n * (2.0f * m1 * m2 * (q - p) / (m1 + m2));
    b->instForce += J * b->basset->bounce;
    o->instForce += J * (-o->basset->bounce);
    if (&o->ent == boulderVehicle && (b->basset->flags & XBOULDER_HARMFUL)) zEntPlayer_Damage(&b->ent.base, 1);
}

void xEntBoulder_Init(void* object, void* asset) {
    xEntBoulder_Init(asBoulder(static_cast<xEnt*>(object)), static_cast<xEntAsset*>(asset));
}

// The order matters: the model is parsed before the sphere is fitted to it, and the fit precedes
// Reset, which places the bound with localCenter.
void xEntBoulder_Init(xEntBoulder* b, xEntAsset* asset) {
    xEntInit(&b->ent, asset);
    b->ent.collType = XENT_COLLTYPE_DYN;
    b->ent.collLev = 4;
    b->ent.bound.type = k_XBOUNDTYPE_SPHERE;
    b->ent.moreFlags |= XENT_MORE_HITTABLE;
    zEntParseModelInfo(&b->ent, asset->modelInfoID);
    xEntInitShadow(b->ent, b->entShadow);
    b->simpShadow = {};
    xShadowSimple_CacheInit(&b->simpShadow, &b->ent, 80);
    b->ent.frame = static_cast<xEntFrame*>(xMemAlloc(gActiveHeap, sizeof(xEntFrame), 0));
    // Null makes xEntBoulder_Update borrow the shared contact list.
    b->ent.collis = nullptr;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(asset);
    // The boulder's own settings and, further on, its links lie in the same record as the entity
    // asset, at fixed offsets.
    b->basset = reinterpret_cast<xEntBoulderAsset*>(bytes + kBoulderPartAt);
    b->ent.base.eventHandler = xEntBoulderEventCB;
    b->ent.update = update;
    b->ent.bupdate = xEntBoulder_BUpdate;
    b->ent.render = xEntBoulder_Render;
    b->ent.move = nullptr;
    b->ent.base.links = b->ent.base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kBoulderLinksAt) : nullptr;
    xEntBoulder_FitToModel(b);
    // Forces are divided by the mass, so zero or less is replaced in the asset itself.
    if (b->basset->mass <= 0.0f) b->basset->mass = 1.0f;
    xEntBoulder_Reset(b, zSceneGetCurrent());
    // The bowling ball waits hidden, without update or collision, until xEntBoulder_BubbleBowl
    // launches it. This must follow Reset, which would switch the masks back on.
    if (b->ent.base.id == xStrHash("BUBBLEBOWL")) {
        b->ent.update = nullptr;
        xEntHide(&b->ent);
        b->ent.chkby = b->ent.penby = 0;
        b->collis_chk = b->collis_pen = 0;
        globals.bowlBall = &b->ent;
    }
    b->lastRolling = 0.0f;
    // Zero means no extra landing sound.
    b->rollingID = asset->modelInfoID == xStrHash("cannon_puffer") ? xStrHash("Boulder_Bounce") : 0;
    b->ent.base.flags |= XBASE_ENTITY;
}

// Takes the bounding sphere from the model, its centre kept in model space as localCenter. Without
// a model the radius is left untouched and the centre is the entity's position.
void xEntBoulder_FitToModel(xEntBoulder* b) {
    const RpAtomic* atomic = b->ent.model ? b->ent.model->data : nullptr;
    if (!atomic) {
        b->localCenter = {0.0f, 0.0f, 0.0f};
        b->ent.bound.sph.center = modelPos(&b->ent);
        return;
    }
    RwSphere s = atomic->boundingSphere;
    // An atomic without a usable radius falls back on the sphere of its first morph target.
    if (s.radius <= 0.0f && atomic->geometry && !atomic->geometry->morphTargets.empty())
        s = atomic->geometry->morphTargets[0].boundingSphere;
    b->localCenter = {s.center.x, s.center.y, s.center.z};
    b->ent.bound.sph.r = s.radius;
    b->ent.bound.sph.center = modelPos(&b->ent) + b->localCenter;
}

// The colour multipliers and opacity are written into the asset, so they stay there after the
// setup.
void xEntBoulder_Setup(xEntBoulder* b) {
    if (!b->ent.asset) return;
    xEntAsset* a = const_cast<xEntAsset*>(b->ent.asset);
    a->redMult = a->greenMult = a->blueMult = 1.0f;
    a->seeThru = b->ent.model ? b->ent.model->alpha : 1.0f;
    xEntSetup(&b->ent);
}

void xEntBoulder_Reset(xEntBoulder* b, xScene*) {
    if (!b->ent.asset) return;
    // These masks undo what a kill cleared. Whether the boulder moves again is up to the caller,
    // who sets the update function.
    b->ent.chkby = 0x1C;
    b->ent.penby = 0x10;
    b->collis_chk = 0x2E;
    b->collis_pen = 0;
    xEntReset(&b->ent);
    if (b->ent.base.id >= 0x5F2E37B4 && b->ent.base.id <= 0x5F2E37B7) b->ent.flags |= 0x10;
    // That level's ball rolls through what other boulders bump into.
    if (zEntPlayer_SceneIs("WV04") && b->ent.base.id == xStrHash("BALL_BOULDER")) b->collis_chk &= ~0x8;
    b->force = b->instForce = b->vel = {0.0f, 0.0f, 0.0f};
    b->rotVec = {1.0f, 0.0f, 0.0f};
    b->angVel = 0.0f;
    // A negative time means no limit; the timer runs just for boulders with the lifetime flag.
    b->timeToLive = (b->basset->flags & XBOULDER_LIFETIME) ? b->basset->killtimer : -1.0f;
    b->hitpoints = int32_t(b->basset->hitpoints);
    // Read after xEntReset, so that the sphere and grid entry match where the model now stands.
    xVec3 p = modelPos(&b->ent);
    xEntBoulder_RealBUpdate(&b->ent, &p);
}

// pos is the model's position, not the sphere's centre; the centre is found by turning localCenter
// with the model. The grid is told last, once the bound is final.
void xEntBoulder_RealBUpdate(xEnt* e, xVec3* pos) {
    xEntBoulder* b = asBoulder(e);
    b->ent.bound.sph.center = *pos + rotated(&b->ent, b->localCenter);
    xBoundUpdate(&b->ent.bound);
    zGridUpdateEnt(&b->ent);
}

// Forces add up until the next update, which multiplies them by dt / mass: 10 on mass 2 over 0.1 s
// adds 0.5 to the speed. A boulder without update takes none, so nothing piles up while it is
// dead.
void xEntBoulder_AddForce(xEnt* e, const xVec3* f) {
    xEntBoulder* b = asBoulder(e);
    if (b->ent.update) b->force += *f;
}

// Applied once without the time step: 10 on mass 2 adds 5 to the speed.
void xEntBoulder_AddInstantForce(xEnt* e, const xVec3* f) {
    xEntBoulder* b = asBoulder(e);
    if (b->ent.update) b->instForce += *f;
}

// Being hidden is also what marks a boulder as free for a generator's pool. Timer, hitpoints and
// velocity are left alone, as Reset sets them on revival.
void xEntBoulder_Kill(xEnt* e) {
    xEntBoulder* b = asBoulder(e);
    b->ent.chkby = b->ent.penby = 0;
    b->collis_chk = b->collis_pen = 0;
    b->ent.update = nullptr;
    xEntHide(&b->ent);
    if (globals.bowlBall == &b->ent) stopStreak();
}

bool zEntBoulder_AcceptsHit(const xEnt* e) {
    const xEntBoulder* b = reinterpret_cast<const xEntBoulder*>(e);
    return e->asset && b->ent.update && (b->basset->flags & XBOULDER_BOWL_HITS);
}

// Returns 1 once a contact has killed the boulder. It reads the contact list unchecked, so it has
// to run while the update has one in place.
int32_t xEntBoulder_KilledBySurface(xEntBoulder* b, xScene*, float) {
    const uint32_t f = b->basset->flags;
    if (!(f & (XBOULDER_DIES_DAMAGE | XBOULDER_DIES_OOB | XBOULDER_DIES_GOO))) return 0;
    xEntCollis* c = b->ent.collis;
    for (uint8_t i = 0; i < c->count && i < 18; ++i) {
        const xCollis& s = c->colls[i];
        if (!hit(s)) continue;
        bool kill = false;
        if ((f & XBOULDER_DIES_GOO) && s.object && (s.object->flags & XBASE_ENTITY) &&
            zGooIs(reinterpret_cast<xEnt*>(s.object))) {
            kill = true;
        } else if (const xSurface* surf = zSurfaceGetSurface(&s); surf && surf->state == 0 && surf->props) {
            const uint32_t dmg = zSurfaceGetDamageType(surf);
            // Type 5 kills outright, while types 1 to 4 and 6 cost a hitpoint per contact and
            // step, from the same count that hit events use.
            if ((f & XBOULDER_DIES_DAMAGE) && dmg == 5) kill = true;
            else if ((f & XBOULDER_DIES_DAMAGE) && ((dmg >= 1 && dmg <= 4) || dmg == 6)) kill = --b->hitpoints <= 0;
            if ((f & XBOULDER_DIES_OOB) && zSurfaceOutOfBounds(surf)) kill = true;
        }
        if (kill) {
            // The rebound is set before the kill event goes out. With bounce 0.5 and -4 along the
            // normal, 1.5 * 4 = 6 is added, leaving +2.
            b->vel -= s.normal * ((1.0f + b->basset->bounce) * b->vel.dot(s.normal));
            zEntEvent(&b->ent.base, &b->ent.base, kKill);
            return 1;
        }
    }
    return 0;
}

void xEntBoulder_Update(xEnt* e, xScene* sc, float dt) {
    xEntBoulder* b = asBoulder(e);
    const xEntBoulderAsset* a = b->basset;
    // Zero and negative times are skipped here, so a boulder dies by timer just when it passes
    // from above zero to zero or below.
    if (b->timeToLive > 0.0f) {
        b->timeToLive -= dt;
        if (b->timeToLive <= 0.0f) {
            zEntEvent(&b->ent.base, &b->ent.base, kKill);
            return;
        }
    }
    if (isBall(b)) {
        const xVec3 d = *xBoundCenter(&b->ent.bound) - *xBoundCenter(&globals.player.bound);
        // Squared distance: the ball ends once it is more than 60 units from the player.
        if (d.dot(d) > 3600.0f) {
            zEntEvent(&b->ent.base, &b->ent.base, kKill);
            return;
        }
    }
    // Remembered so that both exits below hand the shared list back; the returns above come before
    // it is lent.
    const bool borrowed = b->ent.collis == nullptr;
    if (borrowed) b->ent.collis = &sBoulderCollis;
    b->ent.collis->checkMask = b->collis_chk;
    b->ent.collis->penMask = b->collis_pen;
    b->ent.collis->postCollide = nullptr;
    b->ent.collis->depenQuery = nullptr;

    xVec3& center = b->ent.bound.sph.center;
    // Found anew from the model, which a spawn or launch may have moved since the last step.
    center = modelPos(&b->ent) + rotated(&b->ent, b->localCenter);
    const float radius = b->ent.bound.sph.r;
    if (isBall(b) && sBubbleStreakID != kStreakNone) {
        const xVec3 a0 = center - b->rotVec * radius, a1 = center + b->rotVec * radius;
        xFXStreakUpdate(sBubbleStreakID, &a0, &a1);
    }

    // The trail of bubbles, more the faster it rolls.
    const float n = 0.1f * len(b->vel);
    if (n >= 1.0f) zFX_SpawnBubbleTrail(&center, uint32_t(n));
    else if (xurand() < n) zFX_SpawnBubbleTrail(&center, 1);

    // Kept to measure at the end how far the step really went.
    const xVec3 before = center;
    const xVec3 oldVel = b->vel;
    b->vel.y -= a->gravity * dt;
    b->vel += b->instForce / a->mass;
    b->vel += b->force * (dt / a->mass);
    // Cleared before colliding, so that impulses from the contacts below are kept for the next
    // step.
    b->force = b->instForce = {0.0f, 0.0f, 0.0f};
    const xVec3 moving = b->vel;
    const xVec3 dir = unit(b->vel);
    // The sphere is moved first and collided at its new place; the contacts then push it back out.
    center += b->vel * dt;
    xBoundUpdate(&b->ent.bound);
    zGridUpdateEnt(&b->ent);

    zGooCollsBegin();
    xEntBeginUpdate(&b->ent, sc, dt);
    // The frame carries the model's turn: the end of the update hands it back.
    if (b->ent.frame && b->ent.model) b->ent.frame->mat = *xModelGetFrame(b->ent.model);
    if (b->ent.frame) b->ent.frame->mat.pos = center - rotated(&b->ent, b->localCenter);
    // The type is changed for the collision pass alone and put back at once, so others go on
    // meeting a dynamic entity.
    b->ent.collType = 0x10;
    xEntCollide(&b->ent, sc, dt);
    b->ent.collType = XENT_COLLTYPE_DYN;
    xEntEndUpdate(&b->ent, sc, dt);
    zGooCollsEnd();

    // A killed boulder gets no response, sound or spin from this step.
    if (xEntBoulder_KilledBySurface(b, sc, dt)) {
        if (borrowed) b->ent.collis = nullptr;
        return;
    }

    xEntCollis* c = b->ent.collis;
    xVec3 D = {0.0f, 0.0f, 0.0f};
    int32_t count = 0;
    auto add = [&](const xCollis& s) {
        D += depenOf(b, s);
        ++count;
    };
    for (uint8_t i = c->envStart; i < c->envEnd && i < 18; ++i) {
        const xCollis& s = c->colls[i];
        if (!hit(s)) continue;
        add(s);
        // -0.707107 is the cosine of 135 degrees, so the ball ends on surfaces within 45 degrees
        // of head-on. Rolling along a floor gives a value near 0 and lets it live.
        if (isBall(b) && s.normal.dot(dir) < -0.707107f) cutLife(b, kBallLast);
    }
    for (uint8_t i = c->dynStart; i < c->dynEnd && i < 18; ++i) {
        const xCollis& s = c->colls[i];
        if (!hit(s)) continue;
        add(s);
        xBase* o = s.object;
        if (!o) continue;
        if (xEntBoulder* other = boulderOf(o)) {
            xEntBoulder_BoulderCollide(b, other, &s.depen);
        } else if (o->baseType == kBaseButton) {
            zEntButton_Press(reinterpret_cast<xEnt*>(o), ZBUTTON_PRESS_BOULDER);
            zEntButton_Hold(reinterpret_cast<xEnt*>(o), 0x1000);
        } else if (isBall(b) && o->baseType == kBasePlatform && (reinterpret_cast<xEnt*>(o)->moreFlags & 0x10) &&
                   zPlatform_AcceptsHit(reinterpret_cast<xEnt*>(o), 0x10)) {
            // The paddle code takes a contact it may write to, and the list is const here.
            xCollis copy = s;
            zPlatform_PaddleCollide(&copy, &center, &b->vel, 0);
        }
    }
    for (uint8_t i = c->statStart; i < c->statEnd && i < 18; ++i) {
        const xCollis& s = c->colls[i];
        if (!hit(s)) continue;
        add(s);
        if (isBall(b) && s.normal.dot(dir) < -0.707107f) cutLife(b, kBallLast);
        xBase* o = s.object;
        if (!o) continue;
        // With the breaking flag just destructible objects are handled; the ball's hit events
        // below are for boulders without it.
        if (a->flags & XBOULDER_BREAKS) {
            if (o->baseType == kBaseDestruct) {
                zEntDestructObj* d = reinterpret_cast<zEntDestructObj*>(o);
                if (zEntDestructObj_GetHit(d, 0x8000)) {
                    zEntDestructObj_Hit(d, 0x8000);
                    if (isBall(b)) cutLife(b, kBallLast);
                }
            }
        } else if (isBall(b) && (o->flags & XBASE_ENTITY) && (reinterpret_cast<xEnt*>(o)->moreFlags & 0x10)) {
            const xEntBoulder* ob = boulderOf(o);
            // Another boulder reacts to the ball just when its flags accept bowling hits.
            if (!ob || (ob->basset->flags & XBOULDER_BOWL_HITS)) {
                zEntEvent(&b->ent.base, o, kHitBubbleBowl);
                zEntEvent(&b->ent.base, o, kHit);
                cutLife(b, kBallLast);
            }
        }
    }
    for (uint8_t i = c->npcStart; i < c->npcEnd && i < 18; ++i) {
        const xCollis& s = c->colls[i];
        if (!hit(s)) continue;
        xBase* o = s.object;
        zNPCCommon* npc = o && o->baseType == kBaseNPC ? zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(o)) : nullptr;
        const bool tiki = npc && (npc->SelfType() & 0xFFFFFF00) == 0x4E545400;  // 'NTT'
        // The ball is not pushed back by these NPCs: the contact stays out of the average, though
        // the hit event below may still be sent.
        if (!(isBall(b) && tiki)) add(s);
        if ((a->flags & XBOULDER_HITS_NPCS) && o) {
            zEntEvent(&b->ent.base, o, kHit);
            zEntEventBoulderRemark();
            if (isBall(b) && tiki) cutLife(b, kBallLast);
        }
    }
    // The push is the mean of the contacts: 0.2 and 0.4 upward move the centre by 0.3, not 0.6.
    if (count > 0) center += D / float(count);

    // The velocity the step really made, never faster than before.
    xVec3 v = dt > kTiny ? (center - before) / dt : moving;
    const float oldSpeed = len(moving);
    // Being pushed out of a deep overlap could look like a burst of speed, so the result is held
    // to the earlier speed and maxVel.
    const float cap = std::min(oldSpeed, a->maxVel);
    if (len(v) > cap && len(v) > kTiny) v = v * (cap / len(v));
    float w = 0.0f;
    if (count > 0 && !(a->flags & XBOULDER_NO_RESPONSE)) {
        const xVec3 nrm = unit(D);
        // Negative when moving into the surface; the bounce, friction and impact sound depend on
        // it.
        w = moving.dot(nrm);
        // Bounces just on hits that are steep and hard enough. With bounce 0.4, speed 10 and w =
        // -8, -0.8 is below -0.6, so if 8 also exceeds bounceDamp the speed along the normal
        // becomes 3.2.
        if (a->bounce != 0.0f && oldSpeed > kTiny && w / oldSpeed < a->bounce - 1.0f && -w > a->bounceDamp)
            v += nrm * (-a->bounce * w - v.dot(nrm));
        // Slows the motion along the surface by a share of friction * dt: friction 2 at 0.02 s
        // takes 4 percent.
        if (a->friction != 0.0f) v += (moving - nrm * w) * (-a->friction * dt);
    }
    b->vel = v;

    // Rolling about an axis that follows the motion.
    if (count > 0) {
        const float blend = a->stickiness;
        // Push crossed with motion gives the rolling axis: up (0,1,0) and velocity (0,0,5) give
        // (1,0,0). When the push is too small to cross with, the level axis for the same motion is
        // used.
        const xVec3 target = D.dot(D) < 0.001f ? unit(xVec3{b->vel.z, 0.0f, -b->vel.x}) : unit(cross(D, b->vel));
        const xVec3 mixed = b->rotVec * (1.0f - blend) + target * blend;
        const float l = len(mixed);
        // Old and new axes can cancel out; the old axis is then kept and the spin stops, which
        // avoids dividing by nearly zero.
        if (l < 1e-5f) {
            b->angVel = 0.0f;
        } else {
            b->rotVec = mixed / l;
            // Rolling without slipping: speed 6 on radius 0.5 turns at 12. Stickiness then sets
            // how much of this and of the new axis is taken on per step.
            const float spin = radius > kTiny ? len(b->vel) / radius : 0.0f;
            b->angVel = (1.0f - blend) * b->angVel + blend * spin;
        }
    }
    b->angVel = std::clamp(b->angVel, -a->maxAngVel, a->maxAngVel);
    if (b->ent.model) {
        xMat4x3* m = xModelGetFrame(b->ent.model);
        if (std::fabs(b->angVel) > 0.075f) {
            xMat3x3 r;
            xMat3x3Rot(&r, &b->rotVec, b->angVel * dt);
            xMat3x3Mul(m, m, &r);
        }
        // The offset turns with the model, so the position is worked out after the rotation;
        // otherwise the model would drift off its sphere.
        m->pos = center - rotated(&b->ent, b->localCenter);
        if (b->ent.frame) b->ent.frame->mat = *m;
    }
    xBoundUpdate(&b->ent.bound);
    zGridUpdateEnt(&b->ent);

    // The impact sound.
    if (count > 0 && b->lastRolling > 0.25f) {
        if (a->soundID && -w > a->minSoundVel) {
            // Volume rises from the minimum to the maximum impact speed: with limits 2 and 10, an
            // impact of 6 gives 0.5 * 0.77 * volume. The 1e-5 keeps equal limits from dividing by
            // zero.
            const float vol =
                std::min(1.0f, (-w - a->minSoundVel) / std::max(1e-5f, a->maxSoundVel - a->minSoundVel)) * 0.77f *
                a->volume;
            xSndPlay3D(a->soundID, vol, 0.0f, 0, 0, &center, a->innerRadius, a->outerRadius, SND_CAT_GAME, 0.0f);
        }
        if (b->rollingID) xSndPlay3D(b->rollingID, 0.77f, 0.0f, 0, 0, &center, 20.0f, SND_CAT_GAME, 0.0f);
    }
    // Holds the seconds since the last contact.
    b->lastRolling = count > 0 ? 0.0f : b->lastRolling + dt;
    (void)oldVel;
    if (borrowed) b->ent.collis = nullptr;
}

// Pushes the boulders in someone else's contact list with a force of 5 against the contact normal.
void xEntBoulder_ApplyForces(xEntCollis* collis) {
    if (!collis) return;
    for (uint8_t i = collis->dynStart; i < collis->dynEnd && i < 18; ++i) {
        const xCollis& s = collis->colls[i];
        xEntBoulder* b = hit(s) ? boulderOf(s.object) : nullptr;
        if (!b) continue;
        xVec3 f = s.normal * -5.0f;
        const bool riding = globals.drive.driver == &b->ent || globals.drive.odriver == &b->ent;
        // Standing on top of the boulder being ridden, the sideways push is reversed: normal
        // (0.3,0.9,0) gives (1.5,-4.5,0) instead of (-1.5,-4.5,0).
        if (riding && s.normal.y > 0.5f) f.x = -f.x, f.z = -f.z;
        xEntBoulder_AddForce(&b->ent, &f);
        if (b->basset->flags & XBOULDER_HARMFUL) zEntPlayer_DamageNPCKnockBack(&b->ent.base, 1, xBoundCenter(&b->ent.bound));
    }
}

// Launches the one bowling ball, with f scaling its speed and spin. A ball still under way is
// killed first.
void xEntBoulder_BubbleBowl(float f) {
    xEntBoulder* b = globals.bowlBall ? asBoulder(globals.bowlBall) : nullptr;
    if (!b || !b->ent.asset) return;
    if (b->ent.update) xEntBoulder_Kill(&b->ent);
    stopStreak();
    // Reset zeroes the motion and sets the timer, so velocity, spin and any shortened life must be
    // written after it.
    xEntBoulder_Reset(b, zSceneGetCurrent());
    b->ent.update = update;
    const xMat4x3* pm = globals.player.model ? xModelGetFrame(globals.player.model) : nullptr;
    if (!pm) return;
    const xVec3& o = globals.BubbleBowlLaunchPos;
    const xVec3& v = globals.BubbleBowlLaunchVel;
    // The launch offset and velocity are given along the player's right, up and forward axes.
    const xVec3 pos = pm->pos + pm->right * o.x + pm->up * o.y + pm->at * o.z;
    b->vel = (pm->right * v.x + pm->up * v.y + pm->at * v.z) * f;
    if (b->ent.model) xModelGetFrame(b->ent.model)->pos = pos;
    if (b->ent.frame) b->ent.frame->mat.pos = pos;
    b->ent.bound.sph.center = pos + rotated(&b->ent, b->localCenter);
    b->rotVec = unit(pm->right);
    b->angVel = 10.0f * f;
    xEntShow(&b->ent);

    // Launched into something right in front of the player, the ball ends at once.
    const xVec3 from = *xBoundCenter(&globals.player.bound);
    const xVec3 to = b->ent.bound.sph.center - from;
    const float d = len(to);
    if (d > kTiny && g_xSceneCur) {
        xRay3 ray = {};
        ray.origin = from;
        ray.dir = to / d;
        // Starts just beyond the player's own sphere, so the ray does not begin inside it.
        ray.min_t = globals.player.bound.sph.r + 0.01f;
        ray.max_t = d;
        ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
        xCollis c = {};
        xRayHitsScene(g_xSceneCur, &ray, &c);
        if (c.flags & k_HIT_IT) {
            xBase* o = c.object;
            // A hit without an object blocks. NPCs, breakable objects and hittable entities do
            // not, as the ball should reach and strike them itself; base type 11 blocks even when
            // hittable.
            bool blocks = !o;
            if (o && o->baseType != kBaseNPC) {
                const bool breaks = o->baseType == kBaseDestruct &&
                                    zEntDestructObj_GetHit(reinterpret_cast<zEntDestructObj*>(o), 0x8000);
                const bool hittable = (o->flags & XBASE_ENTITY) && o->baseType != 11 &&
                                      (reinterpret_cast<xEnt*>(o)->moreFlags & XENT_MORE_HITTABLE);
                blocks = !(breaks || hittable);
            }
            // Small but above zero, so that the next update runs the timer out and sends the kill
            // event.
            if (blocks) b->timeToLive = 0.0001f;
        }
    }
    b->lastRolling = 0.0f;
    b->rollingID = xStrHash("sound_bubblebowl_loop");
    stopStreak();
    sBubbleStreakID = xFXStreakStart(0.01f, 4.0f, 1.0f, 1, nullptr, nullptr, 0);
}

int32_t xEntBoulderEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase* widget) {
    xEntBoulder* b = asBoulder(reinterpret_cast<xEnt*>(to));
    if (!b->ent.asset) return 1;
    switch (toEvent) {
    case kVisible:
    case kFastVisible: zEntEventShow(&b->ent, toParam); break;
    case kInvisible:
    case kFastInvisible: zEntEventHide(&b->ent, toParam); break;
    case kCollisionOn: b->ent.chkby |= 0x10; break;
    case kCollisionOff: b->ent.chkby &= uint8_t(~0x10); break;
    case kCollisionVisibleOn:
        b->ent.chkby |= 0x10;
        zEntEventShow(&b->ent, toParam);
        break;
    case kCollisionVisibleOff:
        b->ent.chkby &= uint8_t(~0x10);
        zEntEventHide(&b->ent, toParam);
        break;
    case eEventReset:
        xEntBoulder_Reset(b, zSceneGetCurrent());
        // A hidden boulder, such as a waiting pool member, is reset but not set moving.
        if (xEntIsVisible(&b->ent)) b->ent.update = update;
        break;
    case kHit:
        // Hits count just while the boulder is running; with one hitpoint left, the next hit sends
        // the kill event.
        if (b->ent.update && --b->hitpoints <= 0) zEntEvent(&b->ent.base, &b->ent.base, kKill);
        break;
    case kKill:
        xEntBoulder_Kill(&b->ent);
        // Killing the ball by event adds a burst of 36 to 99 bubbles, which a direct call to
        // xEntBoulder_Kill does not.
        if (isBall(b)) zFX_SpawnBubbleHit(xBoundCenter(&b->ent.bound), 36 + (xrand() % 64));
        break;
    case kSetUpdateDistance: zEntEventSetUpdateDistance(&b->ent, toParam); break;
    case kLaunchShrapnel: zEntEventLaunchShrapnel(&b->ent, widget); break;
    case kCameraCollideOff: zCollGeom_CamDisable(&b->ent); break;
    case kCameraCollideOn: zCollGeom_CamEnable(&b->ent); break;
    // The widget pointer itself is kept as the light kit, null included.
    case kSetLightkit: b->ent.lightKit = reinterpret_cast<xLightKit*>(widget); break;
    default: break;
    }
    return 1;
}
