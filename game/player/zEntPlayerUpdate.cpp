// The player frame: everything the player does in a frame, in its fixed
// order. Physics runs in sub-steps that grow with the frame time, with two
// safeguards: the stuck hack that slides a player wedged in mid-air off its
// slope, and the catch capsule that sweeps the frame's motion so that fast
// moves do not pass through thin objects.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "engine/camera/xCamera.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xSweptSphere.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntDrive.h"
#include "engine/entity/xEntFrame.h"
#include "engine/entity/xFFX.h"
#include "engine/fx/xFX.h"
#include "engine/env/xEnv.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/util/xString.h"
#include "platform/collision/iCollideEnv.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCMsg.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayerBungeeState.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/player/zEntPlayerLasso.h"
#include "game/player/zEntPlayerOOBState.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntDestructObj.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zEntTeleportBox.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zEnv.h"
#include "game/worldobj/zGust.h"
#include "game/worldobj/zPlatform.h"
#include "game/worldobj/zSurface.h"
#include "game/worldobj/zThrown.h"

// Advances the player by one frame: timers and targets first, then the animation, then movement
// and collision, and last the effects and attacks that need the final position. zEntPlayer_Update
// drives the helpers below in a numbered order, and most of them pass results on through the
// globals declared here and the contact records in ent->collis. Movement runs in sub-steps, each
// collided before the next. Several values, such as the remembered floor and the ring delay, carry
// over to later frames, so moving a step changes which frame's value another step reads.
float update_dt = 0.0f;
float last_update_dt = 0.0f;
xVec3 update_motion = {0.0f, 0.0f, 0.0f};
float sPlayerCollAdjust = 0.0f;
int32_t sGrabFound = 0;
int32_t sGrabFailed = 0;
int32_t in_goo = 0;
xVec3 sDriveVel = {0.0f, 0.0f, 0.0f};
float sStuckHackTimer = 0.0f;
float sCatchCapsuleTimer = 0.0f;
xBase* sLastFloorObject = nullptr;
float sRingDelay = 0.0f;
float sBubbleBowlTimer = 0.0f;
int32_t sShouldBubbleBowl = 0;
float sBubbleBowlMultiplier = 1.0f;
float sBubbleBowlLastWindupTime = -1.0f;
float sSneakDelay = 0.0f;
float idle_tmr = 0.0f;
float sReticleRotation = 0.0f;
float sReticleAlpha = 0.0f;
uint32_t bbash_hit = 0;
uint32_t bbounce_hit = 0;
int32_t sPlayerAttackInAir = 0;
int32_t sShouldMelee = 0;
xEnt* sOrlupLaunchBoard = nullptr;

namespace {
// Used as a time in seconds: catchCapsule loads it into sCatchCapsuleTimer at a contact when that
// timer stands at zero, and the timer then counts down by dt.
constexpr float CATCH_CAPSULE_BIAS = 0.3f;
// A fraction of the player's bound radius, so the swept capsule is thinner than the sphere that
// zEntPlayerCollide works with.
constexpr float CATCH_CAPSULE_RAD = 0.45f;
constexpr uint32_t kEventOutOfBounds = 17;
constexpr uint32_t kEventKill = 37;
constexpr uint32_t kEventHit = 58;
constexpr uint32_t kEventHitBubbleBash = 357;
constexpr uint32_t kEventHitBubbleBounce = 356;
constexpr uint32_t kEventHitOrlupSlam = 359;
// Orlup and Kessra share sRetargetTimer with this period, so the search through the scene's
// objects for the reticle runs about four times a second and not each frame.
constexpr float kRetargetPeriod = 0.25f;
constexpr uint32_t kHitchMax = 16;

// Statics of the frame.
float sRetargetTimer = 0.0f;
float sSparkleTimer = 0.0f;
int32_t sBowlRelease = 0;
// The velocity from before the stuck hack took over. It is put back when the player lands or the
// hack's time runs out, so the slide does not replace the motion the player had.
xVec3 sStuckHackVel = {0.0f, 0.0f, 0.0f};
xVec3 sStuckHackDir = {0.0f, 0.0f, 0.0f};
// Makes the downward ray a single cast for each run of the hack. The slope direction it gives
// stays in sStuckHackDir until the next run starts.
int32_t sStuckHackCast = 0;
float sStuckTimer = 0.0f;
float sNotStuckTimer = 0.0f;
// Where the model stood when the present run of wall contact began. stuckTest measures drift from
// here and not from the last sub-step, so slow sliding along a wall still adds up to an escape.
xVec3 sStuckAnchor = {0.0f, 0.0f, 0.0f};
int32_t sStuckAnchored = 0;
float sHitchAngle = 0.0f;
xEnt* sHitches[kHitchMax];
uint32_t sHitchCount = 0;
// The value 0xDEAD marks that no streak is running. Step 39 starts one when it finds this value
// and writes it back after stopping the streak.
uint32_t sSpinStreak = 0xDEAD;
float sSpinBubbleTimer = 0.0f;
int32_t sPerFrameFlag = 0;

bool inAny(std::initializer_list<const char*> names)
{
    const xAnimState* s = zEntPlayer_State();
    for (const char* n : names)
        if (zEntPlayer_StateIs(s, n)) return true;
    return false;
}

// Stops at exactly zero, which lets other steps compare a timer with 0.0f. With 0.01 left and a dt
// of 0.016 the result is 0, not -0.006. A timer that uses a negative value as a mark, like
// powerUpTimer, must not go through here.
void countDown(float& t, float dt) { t = t > dt ? t - dt : 0.0f; }

// Step 26: a player pinned against a wall in mid-air slides off downhill.
void stuckHack(xEnt* ent, xScene* sc, xEntFrame* f)
{
    // Ledge moves and the bash set their own motion, so the hack is dropped here without putting
    // the saved velocity back.
    if (zEntPlayer_LedgeState() == 1 || zEntPlayer_LedgeState() == 2 || zEntPlayer_StatePrefix("Bbash")) {
        sStuckHackTimer = 0.0f;
        return;
    }
    const xEntCollis* rec = ent->collis;
    bool wall = false;
    // Contact slots 2 to 5 are the ones treated as walls here, in stuckTest and in stepUp. This
    // runs ahead of the frame's sub-steps, so the records are not from this frame's physicsSteps.
    for (int i = 2; rec && i < 6; ++i)
        if (rec->colls[i].flags & k_HIT_IT) wall = true;
    if (zEntPlayer_OnGround()) {
        if (sStuckHackTimer > 0.0f) {
            f->vel = sStuckHackVel;
            sStuckHackTimer = 0.0f;
        }
        return;
    }
    if (sStuckHackTimer <= 0.0f) {
        // All three signs of being wedged are needed: a speed of at least 6 (36 squared off), a
        // dpos no longer than 0.5, and a wall contact. A fast fall without a wall or a slow slide
        // along one does not start the hack.
        if (f->vel.length2() >= 36.0f && f->dpos.length2() <= 0.25f && wall) {
            sStuckHackVel = f->vel;
            sStuckHackTimer = 0.15f;
            sStuckHackCast = 0;
        }
        if (sStuckHackTimer <= 0.0f) return;
    } else {
        // The starting frame skips this countdown and slides at once. With a dt of 0.04 the timer
        // reads 0.15, 0.11, 0.07 and 0.03 on sliding frames, and the next one takes it below zero
        // and restores the saved velocity instead of sliding.
        sStuckHackTimer -= update_dt;
        if (sStuckHackTimer <= 0.0f) {
            sStuckHackTimer = 0.0f;
            f->vel = sStuckHackVel;
            return;
        }
    }
    if (!sStuckHackCast) {
        sStuckHackCast = 1;
        sStuckHackDir = {0.0f, 0.0f, 0.0f};
        xRay3 ray = {};
        ray.origin = f->oldmat.pos;
        ray.origin.y += 0.5f;
        // The ray starts half a unit above last frame's position and is 1.5 long, so it finds
        // ground down to one unit below that position. It tests the environment and not the
        // scene's objects.
        ray.dir = {0.0f, -1.0f, 0.0f};
        ray.max_t = 1.5f;
        ray.flags = XRAY3_USE_MAX;
        xCollis hit = {};
        hit.flags = k_HIT_CALC_NORMAL;
        hit.dist = k_XCOLLIS_NO_DIST;
        if (sc && sc->env) iRayHitsEnv(&ray, sc->env, &hit);
        const xVec3& n = hit.normal;
        // A normal within about one degree of straight up has no useful downhill side. The
        // direction then stays zero, and the player hangs still until the timer ends.
        if ((hit.flags & k_HIT_IT) && std::fabs(n.y) < 0.99985f) {
            // This is straight down with its part along the normal removed, which leaves the
            // steepest way down the slope. For the normal (0.6, 0.8, 0) it gives (0.48, -0.36, 0),
            // and dividing by the length 0.6 gives (0.8, -0.6, 0).
            xVec3 d = {n.x * n.y, -(n.x * n.x + n.z * n.z), n.z * n.y};
            const float l = d.length();
            if (l > 1e-6f) sStuckHackDir = d * (1.0f / l);
        }
    }
    // The slide keeps the present speed but turns it downhill, capped at 10 so a long fall does
    // not become a violent shove. oldvel gets the same value, so both velocities agree when the
    // sub-steps begin.
    const float speed = std::fmin(f->vel.length(), 10.0f);
    f->vel = sStuckHackDir * speed;
    f->oldvel = f->vel;
}

// Step 27.5: the stuck test after each sub-step's collision.
void stuckTest(xEnt* ent, xEntFrame* f, float h)
{
    const xEntCollis* rec = ent->collis;
    bool wall = false;
    for (int i = 2; rec && i < 6; ++i)
        if (rec->colls[i].flags & k_HIT_IT) wall = true;
    // Standing on ground, or control held by an owner other than CONTROL_OWNER_HURT, means the
    // lack of movement has another explanation. Being hurt is left out of the mask so that a hurt
    // player wedged in the air still counts as stuck.
    if (zEntPlayer_OnGround() || (globals.controlOffMask & ~uint32_t(CONTROL_OWNER_HURT))) {
        sStuckTimer = sNotStuckTimer = 0.0f;
        sStuckAnchored = 0;
        return;
    }
    if (!wall) {
        // Contact may flicker between sub-steps, so a short gap does not wipe the stuck time. Gaps
        // add up in sNotStuckTimer, and once their sum passes 0.2 seconds the whole measurement
        // starts over.
        sNotStuckTimer += h;
        if (sNotStuckTimer > 0.2f) {
            sStuckTimer = sNotStuckTimer = 0.0f;
            sStuckAnchored = 0;
        }
        return;
    }
    const xMat4x3* m = zEntPlayer_ModelMat();
    const xVec3 pos = m ? m->pos : f->mat.pos;
    if (!sStuckAnchored) {
        sStuckAnchor = pos;
        sStuckAnchored = 1;
    }
    const float dist = (pos - sStuckAnchor).length();
    // Moving more than one unit from the anchor proves that the player can still move. The next
    // wall contact then sets a new anchor.
    if (dist > 1.0f) {
        sStuckTimer = sNotStuckTimer = 0.0f;
        sStuckAnchored = 0;
        return;
    }
    sStuckTimer += h;
    // After more than 1.5 seconds of wall contact near the anchor, the out-of-bounds mode is
    // forced to free the player. With no health left or in goo the time is kept, so the mode can
    // start as soon as that condition ends.
    if (sStuckTimer > 1.5f && globals.health > 0 && !in_goo) {
        oob_state::force_start();
        sStuckTimer = sNotStuckTimer = 0.0f;
        sStuckAnchored = 0;
    }
}

// Step 27.4: the push of a slippery floor, or of having just left one.
void floorPush(xEntFrame* f, float h)
{
    // Step 40 sets this pointer near the end of the frame, so a newly met slippery floor starts to
    // push in the following frame. A null pointer turns off both kinds of push.
    if (!sLastFloorObject) return;
    const xVec3& n = globals.floorNormal;
    if (zEntPlayer_Slippery()) {
        // The push goes as far down as it goes sideways, at 45 degrees, and zEntPlayerCollide then
        // settles the player on the surface. With the normal (0.6, 0.8, 0) and h of 0.01 the move
        // is 0.078 across and 0.078 down.
        const float d = std::sqrt(n.x * n.x + n.z * n.z);
        f->mat.pos += xVec3{n.x, -d, n.z} * (13.0f * h);
    } else if (globals.pushStrength > 0.0f) {
        // After leaving the slippery floor the push fades with pushStrength: 0.8 moves the player
        // at 30 units per second along pushDir, and 0.4 at 15.
        f->mat.pos += globals.pushDir * ((globals.pushStrength / 0.8f) * h * 30.0f);
    }
}

// Step 27.3: glued to the ground, following slopes down.
void groundGlue(xEntFrame* f, const xVec3& before, float h)
{
    if (!zEntPlayer_OnGround() || globals.groundTimer > 0.0f) return;
    // A small pull downward keeps the player in contact with the floor during the collision that
    // follows. Without it, level walking could leave a gap and read as being in the air.
    f->mat.pos.y -= 0.5f * h;
    const xVec3 d = f->mat.pos - before;
    // The floor normal leans downhill, so s is positive when the sub-step's motion goes down the
    // slope and negative when it climbs. The motion counted includes drives and effects, since
    // start was taken before them.
    const float s = globals.floorNormal.x * d.x + globals.floorNormal.z * d.z;
    const bool intended = (f->mode & XENT_FRAME_DPOS) && (f->dpos.x != 0.0f || f->dpos.z != 0.0f);
    if (s > 0.0f && (intended || zEntPlayer_Slippery())) {
        globals.slopeSign = -1;
        // The drop is made larger than the slope needs and the collision lifts the player back
        // out. For a normal x of 0.6 and a move of 0.1, s is 0.06 and the drop about 0.245, while
        // the slope itself falls by 0.075.
        f->mat.pos.y -= std::sqrt(s);
    } else {
        globals.slopeSign = s < 0.0f ? 1 : 0;
    }
}

void physicsSteps(xEnt* ent, xScene* sc, float dt)
{
    xEntFrame* f = ent->frame;
    // With a lasso target the whole frame is one step; otherwise the frame time sets the count.
    // The steps share dt evenly, so timers fed with h inside the loop still add up to one frame.
    const int32_t n = zEntPlayer_LassoTarget() ? 1 : zEntPlayer_PhysicsSteps(dt);
    const float h = dt / float(n);
    sDriveVel = {0.0f, 0.0f, 0.0f};
    const bool gusts = zGustCount() != 0;
    for (int32_t i = 0; i < n; ++i) {
        const xVec3 start = f->mat.pos;
        xEntApplyPhysics(ent, sc, h);
        xEntMove(ent, sc, h);
        // The drive's own displacement is measured around xEntDriveUpdate alone. The sum over the
        // sub-steps is a distance until zEntPlayer_Update divides it by dt.
        const xVec3 beforeDrive = f->mat.pos;
        xEntDriveUpdate(&globals.drive, sc, h, nullptr);
        sDriveVel += f->mat.pos - beforeDrive;

        if (gusts && ent->ffx) {
            // Gusts carry the player only in the air or on slippery ground.
            for (xFFX* fx = ent->ffx; fx; fx = fx->next) {
                // The effect list holds other effects too, so gusts are picked out by their
                // callback. Turning one off also clears its stored data, which keeps an old gust
                // from carrying on when the player next leaves the ground.
                if (fx->doEffect != zGustUpdateEnt) continue;
                if (globals.jumpState == 3 || zEntPlayer_Slippery()) {
                    xFFXTurnOn(fx);
                } else {
                    xFFXTurnOff(fx);
                    zGustClearEffect(fx->fdata);
                }
            }
        }
        xFFXApply(ent, sc, h);

        // Both adjustments move the position directly and may push it into the floor, so they must
        // come before zEntPlayerCollide, which corrects that.
        groundGlue(f, start, h);
        floorPush(f, h);

        zEntPlayerCollide(ent, sc, h);
        stuckTest(ent, f, h);

        // A second pass for its position correction only.
        if (ent->collis) {
            // The first pass's records are put back because critter contact, boulder forces,
            // stepUp and attackLanding read them afterwards. The second pass starts from a
            // corrected position and could report fewer contacts, which would lose a floor or a
            // wall.
            const xEntCollis saved = *ent->collis;
            zEntPlayerCollide(ent, sc, h);
            *ent->collis = saved;
        }
        zEntPlayer_CheckCritterContact(ent, h);
        if (ent->collis) xEntBoulder_ApplyForces(ent->collis);
    }
}

// Step 29: a player whose bound leaves the level's box is out of bounds.
void levelBox(xEnt* ent, xScene* sc)
{
    if (!sc || !sc->env) return;
    const xBox* b = xEnvGetBBox(sc->env);
    if (!b) return;
    xBox box = *b;
    // The box is a local copy, so raising its ceiling by the level's allowance does not alter the
    // environment's own bounds.
    box.upper.y += zEnvOutOfBoundsHeight(globals.sceneCur ? globals.sceneCur->envObject : nullptr);
    xSphere s;
    xBoundGetSphere(s, ent->bound);
    const bool inside = s.center.x >= box.lower.x && s.center.x <= box.upper.x && s.center.y >= box.lower.y &&
                        s.center.y <= box.upper.y && s.center.z >= box.lower.z && s.center.z <= box.upper.z;
    // The event goes out when the centre is outside and the sphere no longer touches the box. A
    // player who pokes partly through a side is still in bounds.
    if (!inside && !xSphereHitsBox(s, box)) zEntEvent(&ent->base, &ent->base, kEventOutOfBounds);
}

// Step 30: the frame's motion swept as a capsule against what does not move.
void catchCapsule(xEnt* ent, xScene* sc, float dt)
{
    xEntFrame* f = ent->frame;
    countDown(sCatchCapsuleTimer, dt);
    const xVec3 motion = f->mat.pos - f->oldmat.pos;
    // Without motion there is nothing to sweep. The timer has already been counted down by then,
    // so it runs on while the player stands still.
    if (motion.length2() <= 0.00001f * 0.00001f || !sc) return;
    const float r = ent->bound.type == k_XBOUNDTYPE_SPHERE ? ent->bound.sph.r : kPlayerRadius;
    xVec3 start = f->oldmat.pos;
    // The sweep runs 0.7 radii above the position with a radius of 0.45, so its lowest point is a
    // quarter of a radius above the position. This keeps the floor underfoot from counting as an
    // obstacle.
    start.y += r * 0.7f;
    xVec3 end = f->mat.pos;
    end.y += r * 0.7f;
    xVec3 planes[2];
    int32_t contacts = 0;
    for (int pass = 0; pass < 3; ++pass) {
        xSweptSphere sws;
        xSweptSpherePrepare(&sws, &start, &end, r * CATCH_CAPSULE_RAD);
        if (!xSweptSphereToNonMoving(&sws, sc, ent, XENT_COLLTYPE_PLYR)) break;
        xSweptSphereGetResults(&sws);
        if (sCatchCapsuleTimer == 0.0f) sCatchCapsuleTimer = CATCH_CAPSULE_BIAS;
        // The rest of the motion, kept on the contact plane (or on the crease
        // of the two planes at the second contact).
        xVec3 rest = end - sws.hitCentre;
        const xVec3 n = sws.hitNormal;
        if (contacts == 0) {
            // Removing the part along the normal lets the player slide along the surface instead
            // of stopping dead. A remainder of (3, -4, 0) against a floor normal of (0, 1, 0)
            // becomes (3, 0, 0).
            rest -= n * rest.dot(n);
        } else {
            // Sliding on the second plane alone could lead back into the first, so the motion is
            // limited to the line where they meet. Walls facing x and z leave a vertical line.
            // Nearly parallel planes have no usable line, and the plain slide is used.
            xVec3 crease = planes[0].cross(n);
            const float cl = crease.length();
            if (cl > 1e-6f) {
                crease *= 1.0f / cl;
                rest = crease * rest.dot(crease);
            } else {
                rest -= n * rest.dot(n);
            }
        }
        if (contacts < 2) planes[contacts++] = n;
        // Placed a hair off the surface, collided again.
        start = sws.hitCentre + n * 0.001f;
        end = start + rest;
        // Start and end are capsule centres, so the 0.7 radii are taken off again to get a player
        // position. The full collision may move the player further, which is why end is read back
        // from the frame before the next pass.
        f->mat.pos = {end.x, end.y - r * 0.7f, end.z};
        zEntPlayerCollide(ent, sc, dt);
        end = f->mat.pos;
        end.y += r * 0.7f;
        if (rest.length2() < 1e-8f) break;
    }
}

// Step 31: a low step is climbed.
void stepUp(xEnt* ent, xEntFrame* f, float dt)
{
    xEntCollis* rec = ent->collis;
    if (!rec) return;
    for (int i = 2; i < 6; ++i) {
        xCollis& c = rec->colls[i];
        if (!(c.flags & k_HIT_IT)) continue;
        // A wall met head-on, touched below the centre: the edge of a step.
        if (!(c.normal.dot(f->dpos) < 0.0f) || !(c.heading.y < 0.0f)) continue;
        if (!zSurfaceGetStep(zSurfaceGetSurface(&c))) continue;
        // The climb is a rate of 1.5 units per second for each matching contact, so a dt of 0.02
        // lifts the player by 0.03. Two side contacts that both qualify lift twice as far.
        f->mat.pos.y += 1.5f * dt;
        // The step's contact replaces the floor record, so the goo, landing and floor steps that
        // follow treat the step as the ground. If several contacts match, the last one stays.
        rec->colls[k_XCOLLIS_FLOOR] = c;
    }
}

// Step 32: buttons and goo under the player.
void gooAndButtons(xEnt* ent, xEntFrame* f, float dt)
{
    zGooCollsEnd();
    xEnt* floor = zEntPlayer_CollEnt(zEntPlayer_Floor());
    if (floor && floor->base.baseType == kBaseButton) zEntButton_Press(floor, CONTROL_OWNER_FROZEN);
    float depth = 0.0f;
    if (floor && zGooIs(floor, depth, 0)) {
        // The first touch throws the player back and does damage. While sGooKnocked is set, a
        // further touch raises in_goo instead, so one fall does not cause damage on each frame of
        // contact.
        if (!sGooKnocked) {
            zEntPlayerKnockToSafety(ent);
            // Cleared before the damage call, so an earlier hurt period still running does not
            // carry over into this hit.
            globals.hurtTimer = 0.0f;
            zEntPlayer_Damage(&floor->base, 0);
            sGooKnocked = 1;
            sGooKnockTimer = 0.25f;
        } else {
            in_goo = 1;
        }
        // A random byte above 64 passes in 191 of 256 cases, which gives bubbles on about three
        // quarters of the frames.
        if (zEntPlayer_OnFloor() && (xrand() & 0xFF) > 64) zFX_SpawnBubbleTrail(&f->mat.pos, 1);
    } else {
        in_goo = 0;
        if (sGooKnockTimer > 0.0f) {
            sGooKnockTimer -= dt;
            if (sGooKnockTimer <= 0.0f && zEntPlayer_OnFloor()) sGooKnocked = 0;
        }
    }
}

// Steps 35 and 36: landing in an attack on what accepts the hit.
void attackLanding(xEnt* ent, xEntFrame* f)
{
    const bool bash = inAny({"BbashAttack01", "BbashStart01"});
    const bool stun = inAny({"StunJump", "StunFall", "StunLand"});
    // Orlup's stun states follow the bounce path, and the separate stun flag then picks their own
    // event for platforms.
    const bool bounce = stun || inAny({"BbounceAttack01", "BbounceStart01"});
    if (!bash && !bounce) return;
    xCollis* floor = zEntPlayer_Floor();
    xEnt* o = zEntPlayer_CollEnt(floor);
    if (!o || !(o->moreFlags & XENT_MORE_HITTABLE)) return;
    bool passThrough = false;
    const xVec3 down = {0.0f, -1.0f, 0.0f};
    switch (o->base.baseType) {
    case kBasePlatform:
        if (o->subtype == 12 && zPlatform_AcceptsHit(o, bash ? 0x100 : 0x200)) {
            zPlatform_PaddleCollide(floor, &f->mat.pos, &down, 0);
            zEntEvent(&ent->base, &o->base, bash ? kEventHitBubbleBash : stun ? kEventHitOrlupSlam : kEventHitBubbleBounce);
        }
        break;
    case kBaseBoulder:
        if (zEntBoulder_AcceptsHit(o)) {
            zEntEvent(&ent->base, &o->base, kEventHit);
            zEntEvent(&ent->base, &o->base, kEventHit);
            const xVec3 up = {0.0f, 25.0f, 0.0f};
            xEntBoulder_AddForce(o, &up);
        }
        break;
    case kBaseButton:
        zEntButton_Press(o, bash ? 0x4 : (gCurrentPlayer == ePlayer_Wexley ? 0x2 : 0x100));
        break;
    case kBaseNPC:
        if (zNPCCommon* npc = zNPCCommon_FromEnt(o)) {
            npc->Damage(bash ? 2 : 1, &ent->base, nullptr);
            // An NPC still healthy after the damage does not hold the player up. One that the blow
            // has finished counts as a solid landing.
            if (npc->IsHealthy()) passThrough = true;
        }
        break;
    case kBaseDestructible:
        if (!zEntDestructObj_PassesBash(o)) passThrough = true;
        break;
    default:
        break;
    }
    if (passThrough) {
        // With the hit flag gone, the floor steps that run later in the frame do not see this
        // contact as ground. That makes it necessary for attackLanding to come before
        // zEntPlayerFloorUpdate.
        floor->flags &= ~k_HIT_IT;
    } else if (bash) {
        bbash_hit = 1;
        f->vel.y = 0.0f;
    } else {
        bbounce_hit = 1;
        f->vel.y = 0.0f;
    }
}

// Step 38: the up vector turns toward its target.
void upVectorUpdate()
{
    xVec3& up = globals.upVector;
    const xVec3& tgt = globals.targetUpVector;
    const float rate = globals.upRate;
    float step;
    if (rate <= 0.25f)
        step = 0.07f;
    else if (rate >= 0.5f)
        step = 0.5f;
    else
        step = 1.72f * (rate - 0.25f);
    const xVec3 d = tgt - up;
    const float l = d.length();
    // Within one step of the target the vector is copied exactly. This avoids overshooting and a
    // division by zero, and tiltModel depends on it, because its shortcut for an upright player
    // tests for exactly (0, 1, 0).
    if (l <= step) {
        up = tgt;
    } else {
        up += d * (step / l);
        // A straight step between two unit vectors cuts inside the sphere and shortens the result,
        // so the length is restored.
        up.up_normalize();
    }
}

// Step 42: the drawn model tilted by the up vector.
void tiltModel()
{
    xMat4x3* m = zEntPlayer_ModelMat();
    if (!m) return;
    const xVec3& up = globals.upVector;
    if (up.x == 0.0f && up.y == 1.0f && up.z == 0.0f) {
        rendermat = *m;
        return;
    }
    xVec3 axis = up.cross(m->up);
    const float al = axis.length();
    // Rounding can leave the dot product of two unit vectors just outside -1 to 1, where the
    // arccosine has no value.
    const float c = range_limit(up.dot(m->up), -1.0f, 1.0f);
    float angle = xacos(c);
    if (al < 1e-6f) {
        if (c < 0.0f) m->at = -m->at;
        rendermat = *m;
        return;
    }
    axis *= 1.0f / al;
    if (c < 0.0f) angle = xPi - angle;
    xMat3x3 rot;
    xMat3x3Rot(&rot, &axis, -angle);
    xMat3x3Mul(m, m, &rot);
    rendermat = *m;
}

void carryUpdate(xEnt* ent)
{
    xEnt* c = globals.carried;
    if (!c) return;
    // A held boulder must not keep rolling or collide with its carrier, so its speed and both
    // collision masks are cleared on each frame that it is carried.
    if (c->base.baseType == kBaseBoulder && c->frame) {
        c->frame->vel = {0.0f, 0.0f, 0.0f};
        c->chkby = 0;
        c->penby = 0;
    }
    // The hold pose is the state named after the current one with "Item".
    xAnimState* s = zEntPlayer_State();
    xAnimState* item = nullptr;
    if (s && s->name && ent->model && ent->model->anim && ent->model->anim->table) {
        char name[64];
        // In the state "Carry_Throw" the name looked up is "Carry_ThrowItem". A name too long for
        // the buffer is cut off by snprintf and does not overrun it.
        std::snprintf(name, sizeof name, "%sItem", s->name);
        item = xAnimTableGetState(ent->model->anim->table, name);
    }
    // A state without a matching item pose means the player has left the carrying moves, for
    // example by being hurt. The object is then let go here, so each state that should keep hold
    // of it needs such a pose in the table.
    if (!item) {
        if (zNPCCommon* npc = c->base.baseType == kBaseNPC ? zNPCCommon_FromEnt(c) : nullptr) npc->SetCarryState(0);
        if (!zThrown_KillFruit(c)) zThrown_Remove(c);
        c->moreFlags |= XENT_MORE_HITTABLE;
        globals.carried = nullptr;
    } else if (const xMat4x3* m = zEntPlayer_ModelMat()) {
        xMat4x3 world;
        zEntPlayer_CarryPose(item, zEntPlayer_StateTime(), *m, &world);
        xEntReposition(*c, world);
        // The object is posed first and thrown in the same frame, so it leaves from the hand's
        // position at that moment. Clearing carried keeps the throw from repeating while the state
        // plays on past 0.3 seconds.
        if (zEntPlayer_InState("Carry_Throw") && zEntPlayer_StateTime() >= 0.3f) {
            xVec3 dir = m->at;
            zThrown_LaunchDir(c, &dir);
            globals.launchedAt = globals.throwTarget;
            globals.carried = nullptr;
        }
    }
    if (globals.controlOffMask && globals.carryControlTaken) {
        globals.carryControlTaken = 0;
        zEntPlayerControlOn(CONTROL_OWNER_EVENT);
    }
}

constexpr float kLassoReach2 = 100.0f;  // ten units, squared
constexpr uint32_t kLassoHitKind = 0x200;

xVec3 boundCentre(const xEnt* e)
{
    switch (e->bound.type) {
    case k_XBOUNDTYPE_SPHERE:
        return e->bound.sph.center;
    case k_XBOUNDTYPE_BOX:
        return e->bound.box.center;
    default:
        return e->model && e->model->mat ? e->model->mat->pos : e->bound.sph.center;
    }
}

// Close enough, ahead of the player and the first thing a ray from half a
// unit above the player meets.
bool lassoReachable(const xEnt* ent, xScene* sc, xEnt* t, float* d2)
{
    const xVec3& p = ent->frame->mat.pos;
    const xVec3 c = boundCentre(t);
    const xVec3 off = c - p;
    *d2 = off.length2();
    // Written as a negated comparison so that a distance that is not a number is refused as well.
    if (!(*d2 < kLassoReach2)) return false;
    // A target exactly to the side or behind gives a dot product of zero or less and is refused,
    // which leaves the half-space ahead of the model. Without a model matrix this test is skipped.
    if (const xMat4x3* m = zEntPlayer_ModelMat())
        if (xVec3Dot(&m->at, &off) <= 0.0f) return false;
    if (!sc) return true;
    xRay3 ray = {};
    ray.origin = {p.x, p.y + 0.5f, p.z};
    ray.dir = c - ray.origin;
    const float len = ray.dir.length();
    if (len < 0.0001f) return true;
    ray.dir *= 1.0f / len;
    ray.min_t = 0.0f;
    // The ray ends at the target's centre, so it meets the target's surface on the way there. If
    // anything else is met first, the object pointer differs and the target counts as blocked.
    ray.max_t = len;
    ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
    xCollis hit = {};
    xRayHitsScene(sc, &ray, &hit);
    return (hit.flags & k_HIT_IT) && hit.object == &t->base;
}

bool lassoCandidate(xBase* b)
{
    // The flag must be tested before the cast, because the scene's list also holds objects that
    // are not entities.
    if (!b || !(b->flags & XBASE_ENTITY)) return false;
    xEnt* e = reinterpret_cast<xEnt*>(b);
    if (!xEntIsVisible(e)) return false;
    if (b->baseType == kBaseNPC) {
        zNPCCommon* npc = zNPCCommon_FromEnt(e);
        return npc && npc->CanRope();
    }
    if (b->baseType == kBaseDestructible) return zEntDestructObj_GetHit(reinterpret_cast<zEntDestructObj*>(e), kLassoHitKind);
    return false;
}

// The nearest object the rope can reach: an NPC that lets itself be roped,
// a destructible that a rope breaks, or a trailer hitch.
xEnt* findLassoTarget(const xEnt* ent, xScene* sc)
{
    xEnt* best = nullptr;
    // Starting at the reach limit means that the first reachable object already has to lie inside
    // it. The comparison is strict, so of two equally near objects the earlier one in the list is
    // kept, and scene objects come before hitches.
    float bestD2 = kLassoReach2;
    auto consider = [&](xEnt* e) {
        float d2 = 0.0f;
        if (e && e != ent && lassoReachable(ent, sc, e, &d2) && d2 < bestD2) best = e, bestD2 = d2;
    };
    const zScene* z = globals.sceneCur;
    for (uint32_t i = 0; z && z->objects && i < z->objectCount; ++i)
        if (lassoCandidate(z->objects[i])) consider(reinterpret_cast<xEnt*>(z->objects[i]));
    for (uint32_t i = 0; i < sHitchCount; ++i)
        if (sHitches[i] && xEntIsVisible(sHitches[i])) consider(sHitches[i]);
    return best;
}

bool isHitch(const xEnt* e)
{
    for (uint32_t i = 0; i < sHitchCount; ++i)
        if (sHitches[i] == e) return true;
    return false;
}

// The third character's buttons are taken: X ropes the target the reticle
// shows (a hitch to swing from, anything else to yank), B asks for the melee.
void takeKessraButtons(const xVec3& at)
{
    zLassoInfo* li = sLassoInfo;
    if (!li || globals.controlOffMask) return;
    const uint32_t pressed = zEntPlayer_PadPressed();
    // Acts on a new press and not on a held button, and refuses while a target or a swing is
    // already set, so a second press cannot change the rope's end halfway through a move.
    if ((pressed & kPadO) && gReticleTarget && sTypeOfTarget == 1 && !li->target && !li->swingTarget) {
        const float d = (boundCentre(gReticleTarget) - at).length();
        if (isHitch(gReticleTarget)) {
            li->swingTarget = gReticleTarget;
            // The reach differs between the two uses: at 8 units a hitch gets 2.0 and a yanked
            // object 0.8.
            li->reach = d * 0.25f;
        } else {
            li->target = gReticleTarget;
            li->reach = d / 10.0f;
        }
    }
    if (pressed & kPadTriangle) sShouldMelee = 1;
}

// The rope's loop goes to the target, 0.6 short of its centre toward the player.
void lassoStates(xEnt* ent, float dt)
{
    zLassoInfo* li = sLassoInfo;
    // A swing ropes the hitch, which the swing keeps apart from the target.
    xEnt* target = li ? (li->target ? li->target : li->swingTarget) : nullptr;
    if (!target || !inAny({"LassoSwingCatch02", "LassoSwing", "LassoFly", "LassoDestroy"})) return;
    const xVec3 c = boundCentre(target);
    xVec3 toward = ent->frame->mat.pos - c;
    const float len = toward.length();
    // Scaling by 0.6 over the length gives an offset of exactly 0.6: a player 4 units away has the
    // vector multiplied by 0.15. A player standing on the centre has no direction, so the centre
    // itself is used.
    li->rope.center1 = len > 0.0001f ? c + toward * (0.6f / len) : c;
    zLasso_Update(&li->rope, ent, dt);
    // One hit for a caught object that the rope destroys.
    if (li->destroyed && li->target && zEntPlayer_InState("LassoDestroy")) {
        li->destroyed = 0;
        zEntEvent(&li->target->base, kEventHit);
    }
}
}  // namespace

// Longer frames get more steps to limit how far each one moves. A dt of 0.04 gives two steps of
// 0.02, and 0.07 gives four of 0.0175. Above 0.1 the count stays at six, so the steps themselves
// then grow with dt.
int32_t zEntPlayer_PhysicsSteps(float dt)
{
    if (dt > 0.1f) return 6;
    if (dt > 1.0f / 12.0f) return 5;
    if (dt > 1.0f / 15.0f) return 4;
    if (dt > 0.05f) return 3;
    return 2;
}

// Returns the values carried between frames to their starting state. Clearing sLastFloorObject
// also ends any floor push that is still fading. The hitch list is left alone, as
// zEntPlayer_SetHitches is what replaces it.
void zEntPlayer_ResetFrameStatics()
{
    sPlayerCollAdjust = 0.0f;
    sGrabFound = sGrabFailed = 0;
    in_goo = 0;
    sDriveVel = {0.0f, 0.0f, 0.0f};
    sStuckHackTimer = 0.0f;
    sCatchCapsuleTimer = 0.0f;
    sLastFloorObject = nullptr;
    sRingDelay = 0.0f;
    sBubbleBowlTimer = 0.0f;
    sShouldBubbleBowl = 0;
    sBubbleBowlMultiplier = 1.0f;
    sBowlRelease = 0;
    sSneakDelay = 0.0f;
    idle_tmr = 0.0f;
    sRetargetTimer = 0.0f;
    sTypeOfTarget = 0;
    sStuckTimer = sNotStuckTimer = 0.0f;
    sStuckAnchored = 0;
    bbash_hit = bbounce_hit = 0;
    bbash_tmr = bbash_end_tmr = 0.0f;
    sOrlupLaunchBoard = nullptr;
    sReticleRotation = 0.0f;
    sReticleAlpha = 0.0f;
    sPerFrameFlag = 0;
}

// Replaces the whole list and ignores entries past kHitchMax. The pointers are kept and followed
// each frame, so the entities must outlive the list or a new list must be set first. Null entries
// are allowed, since the code that uses them checks.
void zEntPlayer_SetHitches(xEnt** hitches, uint32_t count)
{
    sHitchCount = 0;
    for (uint32_t i = 0; i < count && i < kHitchMax; ++i) sHitches[sHitchCount++] = hitches[i];
}

void zEntPlayer_Update(xEnt* ent, xScene* sc, float dt)
{
    // 1. The character, then the time step.
    if (gCurrentPlayer < ePlayer_Wexley || gCurrentPlayer > ePlayer_Kessra || !globals.characterModel[gCurrentPlayer])
        gCurrentPlayer = ePlayer_Wexley;
    // A frame time near zero is refused before anything is changed, because later steps divide by
    // the frame time and a skipped frame should not count.
    if (!ent || !ent->frame || dt < 0.00001f) return;
    xEntFrame* f = ent->frame;

    // 2. Timers, sounds, prediction, arcs.
    last_update_dt = update_dt;
    update_dt = dt;
    zEntPlayer_SNDPlayDelayed(dt);
    zEntPlayer_SNDUpdateCooldowns(dt);
    gFloskBall = 0;
    if (!zEntPlayer_LassoTarget()) zEntPlayer_UpdateVelocityBlur();
    zEntPlayer_PredictionUpdate(ent, dt);
    zEntPlayerEGenUpdate(ent, sc, dt);

    // 3. The reticle spins and fades in.
    if (gReticleTarget) {
        sReticleRotation += 8.0f * dt;
        if (sReticleRotation > xTwoPi) sReticleRotation -= xTwoPi;
        // The fade takes a third of a second. Steps 12 and 44 set the alpha back to zero when the
        // target changes, so each new target fades in afresh.
        sReticleAlpha = std::fmin(1.0f, sReticleAlpha + 3.0f * dt);
    }

    // 4. A bowled ball dies with the player's control.
    if ((globals.controlOffMask || globals.health == 0 || in_goo) && globals.bowlBall &&
        xBaseIsEnabled(&globals.bowlBall->base))
        zEntEvent(&ent->base, &globals.bowlBall->base, kEventKill);

    // 5. The take-over modes.
    if (bungee_state::update(sc, dt)) return;
    if (cruise_bubble::update(sc, dt)) return;
    if (oob_state::update(sc, dt)) return;

    // 6.
    zEntPlayer_SpringboardFX(ent, dt);
    zEntPlayerSpeakUpdate(dt);

    // 7. The title character's sneaking tune.
    const uint32_t kind = zEntPlayer_MoveKind(zEntPlayer_StateFlags());
    if (gCurrentPlayer == ePlayer_Wexley && (kind == 1 || kind == 2)) {
        if (!zEntPlayer_SNDIsPlaying(45) && sSneakDelay == 0.0f) zEntPlayer_SNDPlay(45, 0.0f);
    } else {
        zEntPlayer_SNDStop(45);
        // Reloaded on each frame without sneaking and counted down in step 20. The tune therefore
        // starts about 0.3 seconds after sneaking begins, and a brief touch of the stick does not
        // set it off.
        sSneakDelay = 0.3f;
    }

    // 8. The bowl's wind-up charges until released.
    if (zEntPlayer_InState("BbowlWindup01")) {
        const float delay = globals.BubbleBowlTimeDelay;
        if (xAnimSingle* s = zEntPlayer_Single())
            s->currentSpeed = std::fmin(1.0f + (delay > 0.0f ? sBubbleBowlTimer / delay : 1.0f), 2.0f);
        sBubbleBowlTimer += dt;
        // Letting go, losing control or reaching full charge releases the ball. The flag then
        // keeps the multiplier from being worked out again. With a delay of 1.0, a charge of 0.4
        // and an increase of 0.5 the multiplier is 1.2, and a zero delay counts as full charge.
        if (!sShouldBubbleBowl &&
            (globals.controlOffMask || !(zEntPlayer_PadHeld() & kPadO) || sBubbleBowlTimer > delay)) {
            if (sBubbleBowlTimer > delay) sBubbleBowlTimer = delay;
            sShouldBubbleBowl = 1;
            sBubbleBowlMultiplier =
                1.0f + globals.BubbleBowlPercentIncrease * (delay > 0.0f ? sBubbleBowlTimer / delay : 1.0f);
        }
    }

    // 9, 10.
    zEntPickup_CheckAllPickupsAgainstPlayer(sc, dt);
    zEntPlayer_DebugSwitchCharacter();
    zEntPlayer_SwitchCharacter();

    // 11. The level's counts; the camera follows the player.
    const int32_t level = zSceneGetLevelIndex();
    if (level >= 0 && level < kPlayerLevels) {
        globals.currentLevelSocks = globals.levelSocks[level];
        globals.currentLevelPickups = globals.levelPickups[level];
    }
    if (xMat4x3* m = zEntPlayer_ModelMat()) xCameraSetTargetMatrix(&globals.camera, m);
    // Step 22 stores this matrix later in the frame, so here it still holds the model's placing
    // from an earlier one. The camera thus gets the old and the new matrix together.
    xCameraSetTargetOMatrix(&globals.camera, &globals.lastCameraMat);
    zCameraSetPlayerVel(&f->vel);

    // 12. The second character's grab targets.
    if (gCurrentPlayer == ePlayer_Orlup) {
        // Cleared on each frame that gets here, so a grab result lasts until the next frame's
        // animation step has had its chance to use it.
        sGrabFound = sGrabFailed = 0;
        sRetargetTimer -= dt;
        if (sRetargetTimer <= 0.0f) {
            sRetargetTimer = kRetargetPeriod;
            xEnt* old = gReticleTarget;
            if (globals.carried) {
                gReticleTarget = GetOrlupTarget(ent);
                sTypeOfTarget = 3;
            } else {
                gReticleTarget = zEntPlayer_FindGrabEnt(ent, sc, nullptr);
                sTypeOfTarget = 2;
            }
            if (gReticleTarget != old) sReticleAlpha = 0.0f;
        }
        if (!globals.carried && !globals.controlOffMask && (zEntPlayer_PadPressed() & kPadO)) {
            // A press uses the object the reticle already shows. With none shown, a fresh search
            // runs at once instead of waiting for the timer, and it also reports whether something
            // was in range that could not be carried.
            if (gReticleTarget && sTypeOfTarget == 2) {
                sGrabObject = gReticleTarget;
                sGrabFound = 1;
            } else {
                int32_t failed = 0;
                sGrabObject = zEntPlayer_FindGrabEnt(ent, sc, &failed);
                sGrabFound = sGrabObject ? 1 : 0;
                sGrabFailed = failed;
            }
        }
    }

    // 13. The second character's stun; the slam's power grows with the fall.
    if (gCurrentPlayer == ePlayer_Orlup) {
        if (zEntPlayer_InState("StunFall")) stun_power_tmr += dt;
        countDown(sRingDelay, std::fmin(dt, sRingDelay));
        if (zEntPlayer_InState("StunLand") && zEntPlayer_StateTime() < 0.25f && sRingDelay == 0.0f) {
            const xCollis* fl = zEntPlayer_Floor();
            if (fl && (fl->flags & k_HIT_IT) && fl->dist < 2.0f) {
                xVec3 at = f->mat.pos;
                at.y += 0.2f;
                zFXOrlupStun(&at);
                // Blocks a second ring for two seconds and also acts as the clock for the growing
                // stun in step 37.
                sRingDelay = 2.0f;
                if (zParPTankEnabled()) {
                    zFX_SpawnBubbleSlam(&at, 24, 0.15f, 12.0f, 2.0f);
                } else {
                    xVec3 ring = at;
                    ring.y += 1.25f;
                    zParEmitterEmitAt(zEntPlayer_StunEmitter(), ring, dt);
                }
            }
        }
    }

    // 14. The power-up runs out.
    if (globals.powerUpTimer > 0.0f) {
        globals.powerUpTimer -= dt;
        if (globals.powerUpTimer <= 0.0f) {
            globals.speedMultiplier = 1.0f;
            // A negative value marks the power-up as off, and the test above then skips this
            // block, so the speed is set back once.
            globals.powerUpTimer = -1.0f;
        } else {
            sSparkleTimer += dt;
            if (sSparkleTimer >= 0.02f) {
                sSparkleTimer = 0.0f;
                if (const xMat4x3* m = zEntPlayer_ModelMat()) {
                    const xVec3 at = *xBoundCenter(&ent->bound) + m->right * 0.2f + m->at * 0.2f;
                    zParEmitterEmitAt(zEntPlayer_BreathEmitter(), at, dt);
                }
            }
        }
    }

    // 15. An attack or a slide tests an enlarged bound ahead of the player.
    if ((zEntPlayer_StateFlags() & 0x1000) || zEntPlayer_OnTrack()) {
        // The test uses a copy, so the player's own bound keeps its size. The sphere grows by 0.3
        // and moves ahead by a quarter more than this frame's travel, to catch what a fast slide
        // is about to reach.
        xBound b = ent->bound;
        if (b.type == k_XBOUNDTYPE_SPHERE) {
            b.sph.r += 0.3f;
            b.sph.center += xVec3{tslide_vel.x, f->vel.y, tslide_vel.y} * (1.25f * dt);
            xBoundUpdate(&b);
            zEntPlayer_MeleeCollide(ent, sc, &b);
        }
    }

    // 16. Bubble contrails of the bash and the bounce.
    if (gCurrentPlayer == ePlayer_Wexley && inAny({"BbashStart01", "BbashAttack01", "BbounceStart01", "BbounceAttack01"})) {
        if (xModelInstance* m = globals.player.model) {
            static const uint32_t kBones[4] = {22, 30, 38, 42};
            xVec3 pos[4], vel[4];
            uint32_t n = 0;
            for (uint32_t bone : kBones) {
                if (bone > m->boneCount) continue;
                pos[n] = xModelGetBoneLocation(*m, bone) +
                         xVec3{(xurand() - 0.5f) * 0.1f, (xurand() - 0.5f) * 0.1f, (xurand() - 0.5f) * 0.1f};
                vel[n] = {(xurand() - 0.5f) * 0.2f, (xurand() - 0.5f) * 0.2f, (xurand() - 0.5f) * 0.2f};
                ++n;
            }
            if (n) zParPTankSpawnBubbles(pos, vel, n, 1.0f);
        }
    }

    // 17. Control held back.
    constexpr uint32_t kTimerOwners = ~uint32_t(CONTROL_OWNER_GLOBAL | CONTROL_OWNER_FROZEN | CONTROL_OWNER_HURT);
    if ((globals.controlOffMask & kTimerOwners) || globals.activeCutsceneMgr)
        globals.controlTimer = 1.0f;
    else if (zEntPlayer_SceneIs("PG12"))
        zEntPlayer_setBoulderMode(1);
    if (globals.controlOnPending && globals.controlOffMask) {
        zEntPlayerControlOn(CONTROL_OWNER_EVENT);
        globals.controlOnPending = 0;
    }

    // 18.
    countDown(globals.knockBackTimer, dt);
    countDown(globals.knockAirTimer, dt);
    sPerFrameFlag = 0;

    // 19. Idling.
    const bool stickIdle = !globals.activePad || (std::abs(int32_t(globals.activePad->stickX)) <= globals.AnalogMin &&
                                                  std::abs(int32_t(globals.activePad->stickY)) <= globals.AnalogMin);
    if (!globals.controlOffMask && !zEntPlayer_PadHeld() && stickIdle && (zEntPlayer_StateFlags() & 0x1)) {
        // The tiny starting value makes idleTime differ from zero as soon as idling begins.
        // idleTime2 starts from -3 instead, so it turns positive after three seconds of rest.
        if (globals.idleTime == 0.0f) globals.idleTime = 0.0001f;
        globals.idleTime += dt;
        globals.idleTime2 += dt;
        if (surfSticky == 0.0f) globals.idleTimeNotSticky += dt;
    } else {
        globals.idleTime = 0.0f;
        globals.idleTime2 = -3.0f;
        globals.idleTimeNotSticky = 0.0f;
    }

    // 20. Timers count down.
    countDown(globals.leanTimer, dt);
    countDown(globals.villainDefeatedTimer, dt);
    countDown(globals.villainNearTimer, dt);
    countDown(globals.hurtTimer, dt);
    countDown(globals.controlTimer, dt);
    countDown(globals.steerTimer, dt);
    countDown(globals.groundTimer, dt);
    countDown(globals.animTimer[0], dt);
    countDown(globals.animTimer[1], dt);
    countDown(sSneakDelay, dt);
    if (globals.controlOffMask & CONTROL_OWNER_TALK_BOX)
        idle_tmr = 0.0f;
    else
        idle_tmr += dt;

    // 21. Defeat: a fade to black once the defeat animation has stopped,
    // then the lost chance.
    if (globals.health == 0) {
        xAnimSingle* s = zEntPlayer_Single();
        const bool stopped = !s || s->currentSpeed == 0.0f;
        // The fade takes 0.3 seconds and the timer is set to 0.333333, so the switch comes just
        // after the screen is black. By the time the fade ends the timer is below 0.3, which keeps
        // a second fade from starting.
        if (globals.hurtTimer >= 0.3f && stopped && !xScrFxIsFading() && (zEntPlayer_StateFlags() & 0x400)) {
            static const iColor_tag clear = {0, 0, 0, 0};
            static const iColor_tag black = {0, 0, 0, 255};
            xScrFxFade(&clear, &black, 0.3f, nullptr, 1);
            globals.hurtTimer = 0.333333f;
        } else if (globals.hurtTimer <= 0.0f) {
            zGameStateSwitch(2);
            HealthReset();
        }
    }

    // 22.
    if (const xMat4x3* m = zEntPlayer_ModelMat()) globals.lastCameraMat = *m;
    // Cleared before the check below and ahead of the animation update, so a wall jump found in an
    // earlier frame is not used again.
    sWallJumpResult = 0;
    if (zEntPlayer_MoveKind(zEntPlayer_StateFlags()) == 5) DoWallJumpCheck();
    if (gCurrentPlayer == ePlayer_Wexley && zEntPlayer_InState("Bspin01"))
        if (xAnimSingle* s = zEntPlayer_Single())
            if (s->currentSpeed == 0.0f && !(s->blend && s->blendFactor != 0.0f)) s->currentSpeed = s->state->speed;

    // 23. The animation advances and picks its transitions.
    xEntBeginUpdate(ent, sc, dt);
    if (!zEntPlayer_StatePrefix("Bbash") && bbash_end_tmr > 0.0f) {
        bbash_end_tmr -= dt;
        if (bbash_end_tmr <= 0.0f) {
            bbash_end_tmr = 0.0f;
            zCameraMinTargetHeightClear();
        }
    }
    {
        const xAnimSingle* s = zEntPlayer_Single();
        const float t = zEntPlayer_StateTime();
        globals.spinActive = zEntPlayer_InState("Bspin01") && s && s->currentSpeed != 0.0f &&
                             t >= globals.BSpinMinFrame && t <= globals.BSpinMaxFrame;
    }

    // 24. The collision centre lifts during the bash.
    const bool rising = f->vel.y > 0.5f;
    if ((inAny({"BbashAttack01", "BbashStart01", "BbashStrike01"}) || (zEntPlayer_InState("BbashMiss01") && f->vel.y > 0.0f)) &&
        !zEntPlayer_OnTrack()) {
        // The lift moves toward 0.5 in a bash and 0.25 when rising, and back to zero otherwise, at
        // 3 units per second up and 5 down. With a dt of 0.05 a bash goes through 0.15, 0.30 and
        // 0.45 and then stops at 0.5.
        sPlayerCollAdjust = sPlayerCollAdjust < 0.5f ? std::fmin(0.5f, sPlayerCollAdjust + 3.0f * dt)
                                                     : std::fmax(0.5f, sPlayerCollAdjust - 5.0f * dt);
    } else if (rising && !zEntPlayer_OnTrack()) {
        sPlayerCollAdjust = sPlayerCollAdjust < 0.25f ? std::fmin(0.25f, sPlayerCollAdjust + 3.0f * dt)
                                                      : std::fmax(0.25f, sPlayerCollAdjust - 5.0f * dt);
    } else {
        sPlayerCollAdjust = std::fmax(0.0f, sPlayerCollAdjust - 5.0f * dt);
    }
    // Kept in a constant because step 38 must take off exactly what is added here. Both the old
    // and the new position are raised, so the frame's motion stays the same. An early return
    // placed between here and there would leave the player too high.
    const float lift = sPlayerCollAdjust;
    f->mat.pos.y += lift;
    f->oldmat.pos.y += lift;

    // 25, 26.
    zGooCollsBegin();
    stuckHack(ent, sc, f);

    // 27, 28. Physics in sub-steps.
    physicsSteps(ent, sc, dt);
    // Turns the summed displacement into a velocity. Step 33 multiplies by dt again to move the
    // camera as far as the platform carried the player.
    if (dt > 0.0001f) sDriveVel *= 1.0f / dt;

    // 29, 30, 31.
    levelBox(ent, sc);
    catchCapsule(ent, sc, dt);
    stepUp(ent, f, dt);

    // 32. Goo and buttons.
    gooAndButtons(ent, f, dt);

    // 33. The camera rides along.
    if (globals.drive.driver && sDriveVel.length2() > 0.0f) {
        const xVec3 d = sDriveVel * dt;
        zCameraTranslate(&globals.camera, d.x, d.y, d.z);
    }

    // 34. Ledges.
    zEntPlayer_LedgeUpdate(ent, sc, dt);

    // 35, 36. Landing attacks.
    attackLanding(ent, f);

    // 37. The stun ring stuns nearby NPCs.
    if (sRingDelay >= 1.1f) {
        // The first value passed grows from 1 to 5 as the ring ages. At a delay of 1.6, k is 0.5
        // and the value 3. It reaches 5 after 0.8 seconds, and the messages stop at about 0.9.
        const float k = std::fmin(1.0f, 1.25f * (2.0f - sRingDelay));
        zNPCMsg_AreaPlayerStun(5.0f * k + (1.0f - k), 1.0f, &f->mat.pos);
    }

    // 38. Floor, surfaces, riding, jumps, slide tracks, triggers, velocity.
    zEntPlayerFloorUpdate(ent, sc, dt);
    zEntPlayerSurfDamageUpdate(ent, sc, dt);
    zEntPlayerDriveUpdate(ent, sc, dt);
    zEntPlayerJumpUpdate(ent, sc, dt);
    zEntPlayerTSlideUpdate(ent, sc, dt);
    zEntPlayerCollTrigger(ent, sc);
    upVectorUpdate();
    zEntPlayerVelUpdate(ent, sc, dt);
    f->mat.pos.y -= lift;
    f->oldmat.pos.y -= lift;
    xEntEndUpdate(ent, sc, dt);
    update_motion = f->mat.pos - f->oldmat.pos;
    update_motion.y = 0.0f;

    // 39. The spin's streak and bubbles.
    xVec3 tipA, tipB;
    const bool wand = gCurrentPlayer == ePlayer_Wexley && globals.partModel[5] &&
                      zEntPlayer_TagPos(ePlayer_Wexley, kTagWandA, &tipA) &&
                      zEntPlayer_TagPos(ePlayer_Wexley, kTagWandB, &tipB);
    if (globals.spinActive && wand) {
        // The streak is started by the first frame of a spin that has both wand tips, and later
        // frames add to it through the same handle.
        if (sSpinStreak == 0xDEAD) {
            static const iColor_tag c1 = {255, 255, 128, 255}, c2 = {255, 128, 128, 255};
            sSpinStreak = xFXStreakStart(0.0f, 5.0f, 1.0f, 0, &c1, &c2, 1);
        }
        xFXStreakUpdate(sSpinStreak, &tipA, &tipB);
        const xVec3 mid = (tipA + tipB) * 0.5f;
        if (zParPTankEnabled()) {
            zEntPlayer_SpawnWandBubbles(&mid, 3);
        } else {
            sSpinBubbleTimer += dt;
            if (sSpinBubbleTimer >= 0.02f) {
                sSpinBubbleTimer = 0.0f;
                zParEmitterEmitAt(zEntPlayer_SpinBubbleEmitter(), mid, dt);
            }
        }
        const xVec3 pos = f->mat.pos;
        // Across the ground the sphere sits at the mean of the player and the two wand tips. Its
        // height is then replaced so that its lowest point is 0.05 above the player's position,
        // which keeps it from dipping into the floor.
        xSphere melee = {(pos + tipA + tipB) * 0.333f, globals.BSpinRadius};
        melee.center.y = pos.y + globals.BSpinRadius + 0.05f;
        xBound b = {};
        b.type = k_XBOUNDTYPE_SPHERE;
        b.sph = melee;
        xBoundUpdate(&b);
        zEntPlayer_MeleeCollide(ent, sc, &b);
    } else if (sSpinStreak != 0xDEAD) {
        xFXStreakStop(sSpinStreak);
        sSpinStreak = 0xDEAD;
    }

    // 40. Slippery decks are remembered as the floor slid off.
    if (zEntPlayer_Slippery()) {
        const xCollis* fl = zEntPlayer_Floor();
        xBase* obj = fl && (fl->flags & k_HIT_IT) ? fl->object : nullptr;
        static const uint32_t decks[4] = {xStrHash("slipdeck01"), xStrHash("slipdeck02"), xStrHash("slipdeck03"),
                                          xStrHash("slipdeck04")};
        bool deck = false;
        for (uint32_t d : decks)
            if (obj && obj->id == d) deck = true;
        // Floors whose id matches one of the four hashed names are left out: on them pushDir and
        // the remembered floor keep their earlier values. On other slippery floors the level part
        // of the normal gives the direction downhill.
        if (!deck) {
            xVec3 push = {globals.floorNormal.x, 0.0f, globals.floorNormal.z};
            const float l = push.length();
            globals.pushDir = l > 1e-6f ? push * (1.0f / l) : xVec3{0.0f, 0.0f, 0.0f};
            sLastFloorObject = obj ? obj : sLastFloorObject;
            sSlipFloorObject = sLastFloorObject ? sLastFloorObject : &ent->base;
        }
    } else if (globals.pushStrength <= 0.0f) {
        // The floor is forgotten once the push has died away. Clearing it at the moment of leaving
        // would cut off the fading push in floorPush.
        sLastFloorObject = nullptr;
    }

    // 41. Carrying.
    carryUpdate(ent);

    // 42, 43. The drawn model's tilt; the trailer hitches spin.
    tiltModel();
    sHitchAngle += 3.14f * dt;
    if (sHitchAngle > xTwoPi) sHitchAngle -= xTwoPi;
    for (uint32_t i = 0; i < sHitchCount; ++i) {
        xEnt* h = sHitches[i];
        if (!h || !xEntIsVisible(h) || !h->model || !h->model->mat) continue;
        xMat3x3RotY(h->model->mat, sHitchAngle);
    }

    // 44, 45. The other characters' moves.
    if (gCurrentPlayer == ePlayer_Kessra) {
        const bool copter = inAny({"LCopter01", "LCopterHeadUp01"});
        if (copter) {
            globals.copterActive = 1;
            // Set after zEntPlayerVelUpdate, so it overrides the velocity worked out there and
            // gives a steady descent of one unit per second with no sideways speed.
            f->vel = {0.0f, -1.0f, 0.0f};
            const float t = zEntPlayer_StateTime();
            // The animation speeds up over the first two seconds, from 0.25 at the start through
            // 0.625 at one second to 1.0.
            if (t < 2.0f)
                if (xAnimSingle* s = zEntPlayer_Single()) s->currentSpeed = 1.0f - 0.375f * (2.0f - t);
        } else if (globals.copterActive) {
            globals.copterActive = 0;
            if (xAnimSingle* s = zEntPlayer_Single()) s->currentSpeed = 1.0f;
        }
        const float t = zEntPlayer_StateTime();
        const bool melee = (zEntPlayer_InState("Melee01") && t >= globals.KessraMeleeMinFrame &&
                            t <= globals.KessraMeleeMaxFrame) ||
                           (zEntPlayer_InState("JumpMelee01") && sShouldMelee && !zEntPlayer_InState("DJumpApex01"));
        xVec3 hand;
        if (melee && zEntPlayer_TagPos(ePlayer_Kessra, kTagRightHand, &hand)) {
            xBound b = {};
            b.type = k_XBOUNDTYPE_SPHERE;
            b.sph = {hand, globals.KessraMeleeRadius};
            xBoundUpdate(&b);
            zEntPlayer_MeleeCollide(ent, sc, &b);
        }
        if (zEntPlayer_InState("LedgeGrab01") || zEntTeleportBox_playerIn()) sShouldMelee = 0;
        lassoStates(ent, dt);

        // Lasso targets, four times a second; one that wanders off is dropped.
        if (sTypeOfTarget == 1 && gReticleTarget &&
            !((boundCentre(gReticleTarget) - f->mat.pos).length2() < kLassoReach2)) {
            // This distance check runs on each frame, while the search below waits for its timer,
            // so a target out of reach cannot stay selected until the next search.
            gReticleTarget = nullptr;
            sTypeOfTarget = 0;
        }
        sRetargetTimer -= dt;
        if (sRetargetTimer <= 0.0f) {
            sRetargetTimer = kRetargetPeriod;
            xEnt* old = gReticleTarget;
            gReticleTarget = findLassoTarget(ent, sc);
            sTypeOfTarget = gReticleTarget ? 1 : 0;
            if (gReticleTarget != old) sReticleAlpha = 0.0f;
        }
        // Comes after the retargeting, so a press acts on the target chosen in this same frame.
        takeKessraButtons(f->mat.pos);
    }
    if (gCurrentPlayer == ePlayer_Orlup && zEntPlayer_InState("Melee01")) {
        const float t = zEntPlayer_StateTime();
        xVec3 tag;
        if (t >= 0.1333f && t <= 0.4f && zEntPlayer_TagPos(ePlayer_Orlup, kTagMelee, &tag)) {
            xBound b = {};
            b.type = k_XBOUNDTYPE_SPHERE;
            b.sph = {tag, 0.3f};
            xBoundUpdate(&b);
            zEntPlayer_MeleeCollide(ent, sc, &b);
            zFX_SpawnBubbleTrail(&tag, 1);
        }
    }

    // 46. The limb streaks; the drawn matrix.
    zEntPlayer_StreakFX(ent, dt);
    // The tilt from step 42 was written into the model's own matrix, so copying that matrix again
    // keeps it.
    if (const xMat4x3* m = zEntPlayer_ModelMat()) rendermat = *m;
}

// Gives the first object in the scene's order that passes the tests, which need not be the
// nearest. Distance and angle are measured level with the ground, and height has limits of its
// own.
xEnt* zEntPlayer_FindGrabEnt(xEnt* ent, xScene*, int32_t* failed)
{
    if (failed) *failed = 0;
    zScene* s = globals.sceneCur;
    const xMat4x3* pm = zEntPlayer_ModelMat();
    if (!s || !s->objects || !pm || !ent) return nullptr;
    const zGlobalCarry& c = globals.carry;
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xBase* b = s->objects[i];
        if (!b || !(b->flags & XBASE_ENTITY)) continue;
        xEnt* e = reinterpret_cast<xEnt*>(b);
        if (e == ent || !xEntIsVisible(e) || !e->model || !e->model->mat || !(e->moreFlags & XENT_MORE_HITTABLE)) continue;
        const xVec3 at = b->baseType == kBaseBoulder ? *xBoundCenter(&e->bound) : e->model->mat->pos;
        xVec3 d = at - pm->pos;
        const float height = d.y;
        d.y = 0.0f;
        const float d2 = d.length2();
        if (d2 >= c.maxDist * c.maxDist || height >= c.maxHeight || height <= c.minHeight || d2 <= c.minDist * c.minDist)
            continue;
        const float dl = std::sqrt(d2);
        // maxCosAngle is a cosine, so a larger value means a narrower cone: 0.7 accepts objects
        // within about 45 degrees of straight ahead. A zero distance is refused first, which keeps
        // the division valid.
        if (dl <= 0.0f || pm->at.dot(d) / dl < c.maxCosAngle) continue;
        const xVec3& sc3 = e->model->scale;
        // A scale with x at zero is accepted like a plain size of one. Objects drawn at another
        // size cannot be picked up.
        if (sc3.x != 0.0f && (sc3.x != 1.0f || sc3.y != 1.0f || sc3.z != 1.0f)) continue;
        if (zThrown_IsFruit(e, nullptr) && zThrown_IsStacked(e)) continue;
        zNPCCommon* npc = b->baseType == kBaseNPC ? zNPCCommon_FromEnt(e) : nullptr;
        const bool typeOk = b->baseType == kBaseSimple || b->baseType == kBaseDestructible ||
                            b->baseType == kBaseNPC || b->baseType == kBaseBoulder;
        const bool carryable = (e->moreFlags & 0x8) || npc;
        if (typeOk && carryable) return e;
        // The search goes on after this, and the mark stays set even when a later object is
        // returned. A caller should look at the returned pointer first.
        if (failed) *failed = 1;
    }
    return nullptr;
}

void zEntPlayer_CheckCritterContact(xEnt* ent, float h)
{
    // A player still in the hurt period is left alone. The call comes once per sub-step, so
    // without this one touch could hurt several times in a frame.
    if (globals.hurtTimer > 0.0f || !ent || !ent->collis || !ent->frame) return;
    xEntCollis* rec = ent->collis;
    for (uint8_t i = rec->npcStart; i < rec->npcEnd && i < 18; ++i) {
        xCollis& c = rec->colls[i];
        xEnt* o = zEntPlayer_CollEnt(&c);
        zNPCCommon* npc = o ? zNPCCommon_FromEnt(o) : nullptr;
        if (!npc) continue;
        const uint32_t type = npc->SelfType();
        const float down = -c.normal.y;
        const xVec3 npcPos = o->model && o->model->mat ? o->model->mat->pos : *xBoundCenter(&o->bound);
        if (type == 0x4E545240u) {
            zEntPlayer_DamageNPCKnockBack(&o->base, 1, &npcPos);
        } else if (type == 0x4E545233u) {
            const bool bouncing = gCurrentPlayer == ePlayer_Wexley && inAny({"BBounceStrike01", "BBounceAttack01"});
            const bool stunning = gCurrentPlayer == ePlayer_Orlup && inAny({"StunJump", "StunFall", "StunLand"});
            if (down >= 0.86f && npc->GIDOfActive() == 0x4E47523Bu && npc->ActiveGoalTime() >= 0.35f && !bouncing && !stunning)
                zEntPlayer_DamageNPCKnockBack(&o->base, 1, &npcPos);
        } else {
            // Dropping the last byte groups types that differ there alone, so a whole family is
            // handled by one comparison.
            const uint32_t family = type & 0xFFFFFF00u;
            const bool critter = family == 0x4E545200u || family == 0x4E544600u || family == 0x4E544400u ||
                                 family == 0x4E544100u;
            // The contact normal has to point mostly downward, within about 49 degrees of it.
            // Touches from the side do not cause a push.
            if (critter && down >= 0.65f && (zEntPlayer_MoveInfo() & 0x1)) {
                xVec3 away = ent->frame->mat.pos - npcPos;
                away.y = 0.0f;
                float l = away.length();
                // Directly on top of the critter the level offset is almost zero and gives no
                // direction, so the critter's own right axis is used to slide the player off.
                if (l < 0.01f && o->model && o->model->mat) {
                    away = o->model->mat->right;
                    away.y = 0.0f;
                    l = away.length();
                }
                // Dividing by the length makes this a steady 3 units per second, or 0.03 for an h
                // of 0.01, however far apart the two are.
                if (l > 1e-6f) ent->frame->mat.pos += away * (3.0f * h / l);
            }
        }
    }
}

int32_t zEntPlayerKnockToSafety(xEnt* ent)
{
    if (!ent || !ent->frame || globals.health == 0) return 0;
    xEntFrame* f = ent->frame;
    const xVec3 from = f->mat.pos;
    const xVec3 d = floor_safe_vec - from;
    const float horiz = std::sqrt(d.x * d.x + d.z * d.z);
    // A spot more than 3 below, 5 above or 9 across is too far for the throw. The function then
    // returns 0 and leaves velocity and timers unchanged.
    if (d.y < -3.0f || d.y > 5.0f || horiz > 9.0f) return 0;
    const float g = globals.Gravity > 0.0f ? globals.Gravity : 30.0f;
    // The top of the arc is 2.65 above the higher of the two ends, so the player clears the edge
    // whether going up or down. It also keeps both square roots below from getting a negative
    // value.
    const float apex = std::fmax(from.y, floor_safe_vec.y) + 2.65f;
    const float rise = std::sqrt(2.0f * (apex - from.y) / g);
    const float fall = std::sqrt(2.0f * (apex - floor_safe_vec.y) / g);
    const float total = rise + fall;
    // The speed that gravity uses up in exactly the rise time. For equal heights and a gravity of
    // 30, the rise takes about 0.42 seconds, the upward speed is 12.6 and the flight 0.84 seconds,
    // so a gap of 6 units needs 7.1 across.
    f->vel.y = rise * g;
    if (total > 0.0f && horiz > 0.0f) {
        f->vel.x = d.x / total;
        f->vel.z = d.z / total;
    } else {
        f->vel.x = f->vel.z = 0.0f;
    }
    globals.jumpState = 2;
    globals.currentGravity = globals.Gravity;
    // The knock-back lasts as long as the computed flight, so it ends at about the moment the
    // player reaches the remembered floor position.
    globals.knockBackTimer = total;
    globals.knockAirTimer = 0.0f;
    return 1;
}
