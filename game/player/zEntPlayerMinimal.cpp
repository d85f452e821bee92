// The reduced frame and draw of a player that another mode owns (it keeps
// falling, riding, colliding, collecting and triggering, but does not steer),
// the camera's motion blur from the player's speed, and the per-axis velocity
// dampening of the move hook.
#include <cmath>

#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntDrive.h"
#include "engine/entity/xEntFrame.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/player/zEntPlayerOOBState.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zGoo.h"
#include "platform/scrfx/iScrFX.h"

namespace {
constexpr float kBlurStartSpeed = 10.0f;
constexpr float kBlurPeakSpeed = 50.0f;
constexpr float kBlurMax = 0.5f;
}  // namespace

// Runs the usual control routine with both control values at zero, so the player gets no steering
// from it.
void dont_move(xEnt* ent, xScene*, float dt, xEntFrame*) { PlayerAbsControl(ent, 0.0f, 0.0f, dt); }

bool zEntPlayer_MinimalUpdate(xEnt* ent, xScene* sc, float dt, xVec3* driveMotion)
{
    // A rescue that owns the player takes the whole frame, so a true result means either that or,
    // at the end, that the player stands on goo.
    if (oob_state::update(sc, dt)) return true;
    if (!ent || !ent->frame) return false;
    xEntFrame* f = ent->frame;

    zEntPickup_CheckAllPickupsAgainstPlayer(sc, dt);
    xEntBeginUpdate(ent, sc, dt);
    zGooCollsBegin();

    const xVec3 start = f->mat.pos;
    xEntApplyPhysics(ent, sc, dt);
    // The callback is swapped for this one call and put back at once; left in place, it would keep
    // the player from steering later.
    xEntMoveCallback saved = ent->move;
    ent->move = dont_move;
    xEntMove(ent, sc, dt);
    ent->move = saved;

    // Taken after physics and the move, so ride holds the drive's share alone, while delta below
    // spans all three.
    const xVec3 before = f->mat.pos;
    xEntDriveUpdate(&globals.drive, sc, dt, nullptr);
    const xVec3 ride = f->mat.pos - before;
    if (driveMotion) *driveMotion = ride;
    const xVec3 delta = f->mat.pos - start;

    // Presses a grounded player onto the slope before collision runs. The floor normal leans
    // downhill, so d is positive when the motion goes down: a normal x of 0.5 and a motion of 0.08
    // give 0.04, and the player drops by its root, 0.2.
    if (zEntPlayer_OnGround() && globals.groundTimer == 0.0f) {
        f->mat.pos.y -= 0.5f * dt;
        const xVec3& n = globals.floorNormal;
        const float d = n.x * delta.x + n.z * delta.z;
        if (d > 0.0f && (f->dpos.x != 0.0f || f->dpos.z != 0.0f || zEntPlayer_Slippery())) {
            globals.slopeSign = -1;
            f->mat.pos.y -= std::sqrt(d);
        } else {
            globals.slopeSign = d < 0.0f ? 1 : 0;
        }
    }

    zEntPlayerCollide(ent, sc, dt);
    zEntPlayer_CheckCritterContact(ent, dt);
    if (ent->collis) xEntBoulder_ApplyForces(ent->collis);
    zGooCollsEnd();

    bool result = false;
    xEnt* floor = zEntPlayer_CollEnt(zEntPlayer_Floor());
    if (floor && floor->base.baseType == kBaseButton) zEntButton_Hold(floor, CONTROL_OWNER_FROZEN);
    float depth = 0.0f;
    if (floor && zGooIs(floor, depth, 0)) result = true;

    zEntPlayerFloorUpdate(ent, sc, dt);
    zEntPlayerSurfDamageUpdate(ent, sc, dt);
    zEntPlayerDriveUpdate(ent, sc, dt);
    zEntPlayerJumpUpdate(ent, sc, dt);
    zEntPlayerCollTrigger(ent, sc);
    zEntPlayerVelUpdate(ent, sc, dt);
    xEntEndUpdate(ent, sc, dt);
    return result;
}

void zEntPlayer_MinimalRender(xEnt* ent)
{
    if (!ent) return;
    const xMat4x3* m = zEntPlayer_ModelMat();
    bool after = false;
    if (gReticleTarget && m) {
        const xVec3 eye = m->pos - globals.camera.mat.pos;
        const xVec3 to = *xBoundCenter(&gReticleTarget->bound) - m->pos;
        // Positive when the target lies beyond the player as seen from the camera: camera at 0,
        // player at 5 and target at 12 give 5 * 7 = 35. The reticle is then drawn after the
        // player, otherwise before him.
        after = eye.dot(to) > 0.0f;
        if (!after) zEntPlayer_ReticleRender(ent);
    }
    xEntRender(ent);
    if (after) zEntPlayer_ReticleRender(ent);
}

void zEntPlayer_UpdateVelocityBlur()
{
    const xEntFrame* f = globals.player.frame;
    const float v2 = f ? f->vel.length2() : 0.0f;
    if (v2 < kBlurStartSpeed * kBlurStartSpeed) {
        iCameraSetBlurriness(0.0f);
        return;
    }
    const float span = kBlurPeakSpeed * kBlurPeakSpeed - kBlurStartSpeed * kBlurStartSpeed;
    // Works on squared speeds, so no root is needed: speed 30 gives 900 / 2400 = 0.375 and a
    // blurriness of 0.1875.
    iCameraSetBlurriness(std::fmin(1.0f, v2 / span) * kBlurMax);
}

void dampen_velocity(xVec3* v, const xVec3* damp, float k)
{
    if (!v || !damp) return;
    float* c = &v->x;
    const float* d = &damp->x;
    for (int i = 0; i < 3; ++i) {
        const float before = c[i];
        // With k * d at 0.25 a speed of 10 becomes 7.5; at 1.5 it becomes -5, which the sign test
        // turns into 0.
        const float after = before * (1.0f - k * d[i]);
        // Damping stops an axis; it never reverses it.
        c[i] = ((before < 0.0f) != (after < 0.0f)) ? 0.0f : after;
    }
}

int32_t zEntPlayerDyingInGoo() { return in_goo ? 1 : 0; }
