/*
 * Moves a camera around a target in cylinder coordinates: distance, height and angle about
 * tgt_mat. xCameraMove, xCameraLook and their variants set goals, flags and timers, or place the
 * camera at once; xCameraUpdate then runs the motion in short substeps. Speed is not stored but
 * measured as the difference between mat and omat over last_dt, so code that places the camera
 * must write both or the jump counts as motion. Each substep carries the old speed on, corrects it
 * toward the goals, turns the view and passes the pose to the platform camera. Without a target
 * matrix the substeps do nothing.
 */
#include "engine/camera/xCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/camera/xCameraCollide.h"
#include "engine/camera/xCameraFX.h"
#include "engine/env/xEnv.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/math/xMath.h"
#include "engine/objects/xObjAsset.h"
#include "engine/scene/xScene.h"
#include "platform/camera/iCamera.h"

int32_t xcam_do_collis = 1;
// One bit per owner that has switched collisions off; xcam_do_collis is 1 while none is set.
uint32_t xcam_collis_owner_disable = 0;
// Set by xCameraUpdate for the last substep of a frame.
int32_t sCamCollis = 0;
const void* sInvisWallHack = nullptr;
// Length of the previous substep, the divisor for measured speeds; it starts nonzero so that the
// first substep can divide by it.
float last_dt = 0.02f;
float xcam_collis_radius = 0.4f;
float xcam_collis_stiffness = 0.3f;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kMaxLookOff = 0.5236f;   // 30 degrees
constexpr float kNearlyBehind = 0.0873f;  // 5 degrees
// Per second; times the substep it gives the slerp fraction, 0.425 for 0.02 s.
constexpr float kLookRate = 21.25f;

float heading(const xMat4x3* m) { return xatan2(m->at.x, m->at.z); }

// 1 / (time - (accel - decel) / 2): peak speed per unit of distance of a timed change.
float peakFactor(float time, float accel, float decel) { return 1.0f / (time - 0.5f * (accel - decel)); }

// The new speed of one axis of a timed change, from its error, its measured
// speed and its peak speed.
float timedSpeed(float err, float v, float peak, float tmr, float t, float acc, float dec, float dt) {
    // tmr and t are the times left before and after this step, and dec is the time left when
    // braking starts. The speed returned would fall evenly to zero just as the error closes.
    if (t <= dec) return (2.0f * err - v * dt) / tmr;
    if (t > acc) {
        const float s = t + acc - dec;
        const float g = 2.0f / (tmr + acc - dec);
        return (2.0f * err - 0.5f * s * (err * g + peak) - v * dt) / (tmr - acc);
    }
    // Speed to hold until braking starts, so that cruise and braking together cover the error.
    // Error 3, speed 2, 2 s left, braking over 1 s and a step of 0.1 give 5.8 / 2.9 = 2: the speed
    // is kept.
    return (2.0f * err - v * dt) / (2.0f * tmr - dt - dec);
}

void setRotation(xMat4x3& m, const xMat3x3& r) {
    m.right = r.right;
    m.up = r.up;
    m.at = r.at;
}

void eulerMatrix(xCamera* cam) { xMat3x3Euler(&cam->mat, cam->yaw_cur, cam->pitch_cur, cam->roll_cur); }

// at points from the target to the camera across the ground, and right points the way the angle
// grows. Straight above the target there is no such direction, so the view axis is used, and if
// that is vertical too, the last known angle.
void rebuildBasis(xCamera* cam, const xVec3& fromTarget) {
    xVec3 at = {fromTarget.x, 0.0f, fromTarget.z};
    float len = xsqrt(at.x * at.x + at.z * at.z);
    if (len < 1e-5f) {
        at = {cam->mat.at.x, 0.0f, cam->mat.at.z};
        len = xsqrt(at.x * at.x + at.z * at.z);
        if (len < 0.001f) {
            at = {std::sin(cam->pcur), 0.0f, std::cos(cam->pcur)};
            len = 1.0f;
        }
    }
    at = at * (1.0f / len);
    cam->mbasis.at = at;
    cam->mbasis.up = {0.0f, 1.0f, 0.0f};
    cam->mbasis.right = {at.z, 0.0f, -at.x};
}

// Position goals while no timed move runs, axis by axis.
void holdPosition(xCamera* cam, float vd, float vp, float vh, float dt) {
    xVec3& pos = cam->mat.pos;
    const xMat3x3& b = cam->mbasis;
    bool have = false;
    float err = 0.0f;
    // With the hold flag the goal itself is sought; without it the camera is free between the
    // limits and is pulled back only from outside them. Equal or reversed limits switch the range
    // off.
    if (cam->flags & XCAM_HOLD_DIST) {
        if (std::fabs(cam->dcur / cam->dgoal - 1.0f) > 1e-5f) have = true, err = cam->dgoal - cam->dcur;
    } else if (cam->dmin < cam->dmax) {
        if (cam->dcur < cam->dmin) have = true, err = cam->dmin - cam->dcur;
        else if (cam->dcur > cam->dmax) have = true, err = cam->dmax - cam->dcur;
    }
    // The speed timedSpeed gives for braking with 0.7 s left: an error of 0.35 at rest gives 1
    // unit per second. vd is taken off because step has already moved the camera by it.
    if (have) pos += b.at * ((1.0f / 0.7f * (2.0f * err - vd * dt) - vd) * dt);

    have = false;
    if (cam->flags & XCAM_HOLD_HEIGHT) {
        if (std::fabs(cam->hcur / cam->hgoal - 1.0f) > 1e-5f) have = true, err = cam->hgoal - cam->hcur;
    } else if (cam->hmin < cam->hmax) {
        if (cam->hcur < cam->hmin) have = true, err = cam->hmin - cam->hcur;
        else if (cam->hcur > cam->hmax) have = true, err = cam->hmax - cam->hcur;
    }
    if (have) {
        // Just 15% of the measured speed is cancelled here, so most of the vertical motion carries
        // on.
        const float w = 0.15f * vh;
        pos += b.up * ((1.0f / 0.7f * (err - w * dt) - w) * dt);
    }

    have = false;
    bool damp = false;
    if (cam->flags & XCAM_HOLD_YAW) {
        // Times the distance, the angle becomes an arc length like the other errors: 0.1 rad at
        // distance 5 is 0.5.
        if (std::fabs(cam->pcur / cam->pgoal - 1.0f) > 1e-5f)
            have = true, err = xDangleClamp(cam->pgoal - cam->pcur) * cam->dcur;
    } else if (cam->pmax <= cam->pmin) {
        damp = true;
    } else {
        const float a = xDangleClamp(cam->pmax - cam->pcur);
        const float bb = xDangleClamp(cam->pmin - cam->pcur);
        // On a circle a camera can be past both limits at once, and the nearer one wins. With
        // limits -0.5 and 0.5 and the camera at 3.0, a is -2.5 and bb about 2.78, so it returns to
        // the upper one. The 1e-5 aims just inside the range.
        if (bb > 0.0f && !(a <= 0.0f && std::fabs(a) < std::fabs(bb))) have = true, err = (bb + 1e-5f) * cam->dcur;
        else if (a < 0.0f) have = true, err = (a - 1e-5f) * cam->dcur;
        else damp = true;
    }
    if (have) {
        const float w = 0.15f * vp;
        pos += b.right * ((2.5f * (2.0f * err - w * dt) - w) * dt);
    } else if (damp) {
        // Inside the range the sideways speed fades: a 0.02 s substep takes off a tenth of it.
        pos += b.right * (-5.0f * vp * dt * dt);
    }
}

void lookAtTarget(xCamera* cam, float dt) {
    xQuatFromMat(&cam->orn_cur, &cam->mat);
    cam->omat.right = cam->mat.right;
    cam->omat.up = cam->mat.up;
    cam->omat.at = cam->mat.at;

    const xMat4x3* tgt = cam->tgt_mat;
    xVec3 f;
    xMat4x3Toworld(&f, tgt, &cam->focus);
    xVec3 u = {tgt->pos.x - cam->mat.pos.x, 0.0f, tgt->pos.z - cam->mat.pos.z};
    xVec3Normalize(&u, &u);
    // A target facing the camera would turn the view round to look back at
    // it: the focus goes behind the target instead.
    if (xVec3Dot(&tgt->at, &u) < 0.0f) {
        const xVec3 rel = f - tgt->pos;
        // Mirrors the focus across the target along u: a point 10 units toward the camera ends up
        // 10 units beyond the target.
        f += u * (-2.0f * xVec3Dot(&rel, &u));
    }
    xMat3x3 toFocus, toTarget;
    xMat3x3LookAt(&toFocus, &f, &cam->mat.pos);
    xMat3x3LookAt(&toTarget, &tgt->pos, &cam->mat.pos);
    xQuat a, b, goal;
    xQuatFromMat(&a, &toFocus);
    xQuatFromMat(&b, &toTarget);
    const float alpha = xacos(std::clamp(xVec3Dot(&toFocus.at, &toTarget.at), -1.0f, 1.0f));
    goal = a;
    // Keeps the target in view when the focus lies far to one side. At 60 degrees apart the
    // fraction is 0.5, which leaves the view 30 degrees off the target; within 5 degrees of
    // opposite, the view goes straight to the target.
    if (alpha > kMaxLookOff) {
        const float r = kPi - alpha;
        if (r >= 0.5f * kPi) xQuatSlerp(&goal, &b, &a, kMaxLookOff / alpha);
        else if (r <= kNearlyBehind) goal = b;
        else xQuatSlerp(&goal, &b, &a, r / alpha);
    }
    // With a nonzero time this records the goal and its timing but leaves the matrix alone; the
    // slerp below does the turning.
    xCameraLook(cam, 0, &goal, 0.25f, 0.0f, 0.0f);
    xQuat cur = cam->orn_cur;
    xQuatSlerp(&cam->orn_cur, &cur, &goal, kLookRate * dt);
    xMat3x3 r;
    xQuatToMat(&cam->orn_cur, &r);
    setRotation(cam->mat, r);
}

void turnEuler(xCamera* cam, float dt) {
    xVec3 now, before;
    xMat3x3GetEuler(&cam->mat, &now);
    xMat3x3GetEuler(&cam->omat, &before);
    // Turning speed since the last substep, of which the ccv factor says how much is carried on.
    const float wy = xDangleClamp(now.x - before.x) / last_dt * cam->yaw_ccv;
    const float wp = xDangleClamp(now.y - before.y) / last_dt * cam->pitch_ccv;
    const float wr = xDangleClamp(now.z - before.z) / last_dt * cam->roll_ccv;
    // omat may be overwritten only after its angles were read above, and must be before mat is
    // rebuilt, so that the next substep can measure this one's turn.
    cam->omat.right = cam->mat.right;
    cam->omat.up = cam->mat.up;
    cam->omat.at = cam->mat.at;
    cam->yaw_cur += wy * dt;
    cam->pitch_cur += wp * dt;
    cam->roll_cur += wr * dt;
    if (!(cam->flags & XCAM_LOOK_TIMED)) {
        auto spring = [dt](float& cur, float goal, float w, float ct, float cd, float csv) {
            if (std::fabs(cur - goal) <= 1e-5f) return;
            const float err = xDangleClamp(goal - cur);
            // w comes off because it was already added above. With the factors at 1, an error of
            // 0.1 at rest moves 0.004 in 0.02 s.
            cur += ((2.0f * cd * err - w * dt) / ct - w) * csv * dt;
        };
        spring(cam->yaw_cur, cam->yaw_goal, wy, cam->yaw_ct, cam->yaw_cd, cam->yaw_csv);
        spring(cam->pitch_cur, cam->pitch_goal, wp, cam->pitch_ct, cam->pitch_cd, cam->pitch_csv);
        spring(cam->roll_cur, cam->roll_goal, wr, cam->roll_ct, cam->roll_cd, cam->roll_csv);
        eulerMatrix(cam);
        return;
    }
    const float t = cam->ltmr - dt;
    // The angles aren't snapped to the goal when time runs out; from the next substep the springs
    // close what is left.
    if (t <= 0.0f) {
        cam->flags &= ~XCAM_LOOK_TIMED;
        cam->ltmr = 0.0f;
    } else {
        auto timed = [&](float& cur, float goal, float w, float peak) {
            const float err = xDangleClamp(goal - cur);
            cur += (timedSpeed(err, w, peak, cam->ltmr, t, cam->ltm_acc, cam->ltm_dec, dt) - w) * dt;
        };
        timed(cam->yaw_cur, cam->yaw_goal, wy, cam->yaw_epv);
        timed(cam->pitch_cur, cam->pitch_goal, wp, cam->pitch_epv);
        timed(cam->roll_cur, cam->roll_goal, wr, cam->roll_epv);
        cam->ltmr = t;
    }
    eulerMatrix(cam);
}

void step(xCamera* cam, float dt) {
    const xMat4x3* tgt = cam->tgt_mat;
    if (!tgt) return;
    xCam_worldtocyl(cam->dcur, cam->hcur, cam->pcur, tgt, &cam->mat.pos, cam->flags);

    // omat.pos still holds the position from before the last substep's move, hence last_dt and not
    // dt. It is replaced on the next line, before this substep moves anything.
    const xVec3 v = (cam->mat.pos - cam->omat.pos) * (1.0f / last_dt);
    cam->omat.pos = cam->mat.pos;
    rebuildBasis(cam, cam->mat.pos - tgt->pos);
    const xMat3x3& b = cam->mbasis;
    const float vd = xVec3Dot(&v, &b.at), vp = xVec3Dot(&v, &b.right), vh = v.y;
    cam->mat.pos += v * dt;

    if (cam->flags & XCAM_MOVE_TIMED) {
        const float t = cam->tmr - dt;
        if (t <= 0.0f) {
            cam->flags &= ~XCAM_MOVE_TIMED;
            cam->tmr = 0.0f;
            // Making both positions equal ends the move at rest: the next substep measures no
            // speed from it.
            cam->omat.pos = cam->mat.pos;
        } else {
            const float ed = cam->dgoal - cam->dcur, eh = cam->hgoal - cam->hcur;
            // The angle error as an arc at the mean of the present and goal distances: 0.2 rad
            // between 6 and 4 is 1.0.
            const float ep = xDangleClamp(cam->pgoal - cam->pcur) * 0.5f * (cam->dgoal + cam->dcur);
            const float nd = timedSpeed(ed, vd, cam->depv, cam->tmr, t, cam->tm_acc, cam->tm_dec, dt);
            const float nh = timedSpeed(eh, vh, cam->hepv, cam->tmr, t, cam->tm_acc, cam->tm_dec, dt);
            const float np = timedSpeed(ep, vp, cam->pepv, cam->tmr, t, cam->tm_acc, cam->tm_dec, dt);
            cam->mat.pos += (b.right * (np - vp) + b.at * (nd - vd) + b.up * (nh - vh)) * dt;
            cam->tmr = t;
        }
    } else {
        holdPosition(cam, vd, vp, vh, dt);
    }

    if (cam->flags & XCAM_EULER) turnEuler(cam, dt);
    else lookAtTarget(cam, dt);

    if (xcam_do_collis && sCamCollis) xCameraCollide(cam);

    // Must come after the motion and the turn, which both still divide by the previous length.
    last_dt = dt;
    iCameraUpdatePos(cam->lo_cam, &cam->mat);
}

}  // namespace

int32_t xCamAssetLayout(uint8_t* data, uint32_t size) {
    // The table covers everything behind the xBaseAsset header in units of 4 bytes, so a field of
    // another size in xCamAsset would need its own entry.
    static const xSwapField fields[] = {{4, (sizeof(xCamAsset) - sizeof(xBaseAsset)) / 4}};
    if (!xSwapRecord(data + sizeof(xBaseAsset), size - sizeof(xBaseAsset), fields, 1)) return -1;
    return int32_t(sizeof(xCamAsset));
}

// Without XCAM_WORLD_YAW angle 0 is in front of the target and pi behind it: distance 5 at pi from
// a target at the origin facing +z gives z -5. xCam_worldtocyl is the inverse and must be given
// the same flags.
void xCam_cyltoworld(xVec3* v, const xMat4x3* tgt, float d, float h, float p, uint32_t flags) {
    const float yaw = (flags & XCAM_WORLD_YAW) ? p : p + heading(tgt);
    v->x = tgt->pos.x + d * std::sin(yaw);
    v->z = tgt->pos.z + d * std::cos(yaw);
    v->y = (flags & XCAM_WORLD_HEIGHT) ? h : tgt->pos.y + h;
}

void xCam_worldtocyl(float& d, float& h, float& p, const xMat4x3* tgt, const xVec3* v, uint32_t flags) {
    const float dx = v->x - tgt->pos.x, dz = v->z - tgt->pos.z;
    d = xsqrt(dx * dx + dz * dz);
    h = (flags & XCAM_WORLD_HEIGHT) ? v->y : v->y - tgt->pos.y;
    float yaw = xatan2(dx, dz);
    if (!(flags & XCAM_WORLD_YAW)) yaw -= heading(tgt);
    p = xDangleClamp(yaw);
}

// Rounding up keeps a substep from being longer than the nominal length. The negated test also
// sends a NaN to 0.
int32_t xCameraSubSteps(float dt) {
    if (!(dt > 0.0f)) return 0;
    return int32_t(std::ceil(dt * XCAM_SUBSTEPS_PER_SECOND));
}

void xCameraInit(xCamera* cam, uint32_t width, uint32_t height) {
    xCameraFXInit();
    // Made before the field of view is set, because xCameraSetFOV passes the angle on only to an
    // existing platform camera.
    cam->lo_cam = iCameraCreate(int32_t(width), int32_t(height), 1);
    xCameraSetFOV(cam, XCAM_DEFAULT_FOV);
    cam->bound.type = k_XBOUNDTYPE_SPHERE;
    cam->bound.sph.center = {0.0f, 0.0f, 0.0f};
    cam->bound.sph.r = 0.5f;
    cam->tgt_mat = nullptr;
    cam->tgt_omat = nullptr;
    cam->tgt_bound = nullptr;
    cam->scene = nullptr;
    cam->tran_accum = {0.0f, 0.0f, 0.0f};
}

void xCameraExit(xCamera* cam) {
    if (cam->lo_cam) {
        iCameraDestroy(cam->lo_cam);
        cam->lo_cam = nullptr;
    }
}

// Puts the camera behind the target at once, so the target matrix should be set first; without one
// xCameraMove records the goals but does not place it.
void xCameraReset(xCamera* cam, float d, float h, float pitch) {
    sInvisWallHack = xSTFindAsset(XCAM_INVIS_WALL_ASSET, nullptr);
    xMat4x3Identity(&cam->mat);
    cam->omat = cam->mat;
    cam->focus = {0.0f, 0.0f, 10.0f};
    cam->tran_accum = {0.0f, 0.0f, 0.0f};
    cam->flags = 0;
    float yaw = kPi;
    if (cam->tgt_mat) yaw += heading(cam->tgt_mat);
    xCameraMove(cam, 0x2E, d, h, yaw, 0.0f, 2.0f / 3.0f, 2.0f / 3.0f);
    cam->pitch_cur = pitch;
    cam->pitch_goal = pitch;
    cam->roll_cur = 0.0f;
    eulerMatrix(cam);
    // Copied again now that the position and angles are in place, so that the first substep sees a
    // camera at rest.
    cam->omat = cam->mat;
    cam->yaw_ct = 1.0f, cam->yaw_cd = 1.0f, cam->yaw_ccv = 0.65f, cam->yaw_csv = 1.0f;
    cam->pitch_ct = 1.0f, cam->pitch_cd = 1.0f, cam->pitch_ccv = 0.7f, cam->pitch_csv = 1.0f;
    cam->roll_ct = 1.0f, cam->roll_cd = 1.0f, cam->roll_ccv = 0.7f, cam->roll_csv = 1.0f;
    cam->flags |= XCAM_EULER;
    // Clears every owner's veto, including those of owners that have not switched collisions back
    // on.
    xcam_do_collis = 1;
    xcam_collis_owner_disable = 0;
}

void xCameraSetScene(xCamera* cam, xScene* sc) {
    cam->scene = sc;
    iCameraAssignEnv(cam->lo_cam, sc && sc->env ? sc->env->geom : nullptr);
}

void xCameraSetTargetMatrix(xCamera* cam, xMat4x3* mat) { cam->tgt_mat = mat; }

void xCameraSetTargetOMatrix(xCamera* cam, xMat4x3* mat) { cam->tgt_omat = mat; }

void xCameraDoCollisions(int32_t on, int32_t owner) {
    // Owners that differ by a multiple of 32 share a bit. With owners 1 and 3 off the mask is 10;
    // switching 1 on leaves 8, and collisions stay off until 3 follows.
    const uint32_t bit = 1u << (uint32_t(owner) & 31);
    if (on) xcam_collis_owner_disable &= ~bit;
    else xcam_collis_owner_disable |= bit;
    xcam_do_collis = xcam_collis_owner_disable == 0;
}

// A positive time leaves the camera where it is and lets step carry it to the goal; otherwise it
// jumps there. The peak speeds start from dcur, hcur and pcur as the last substep left them.
void xCameraMove(xCamera* cam, uint32_t flags, float d, float h, float yaw, float time, float accel, float decel) {
    cam->flags = (cam->flags & ~XCAM_MOVE_BITS) | (flags & XCAM_MOVE_BITS);
    cam->dgoal = d;
    cam->hgoal = h;
    cam->pgoal = yaw;
    if (time > 0.0f) {
        cam->flags |= XCAM_MOVE_TIMED;
        cam->tmr = time;
        // Stored as time left, since tmr counts down: a 2 s move with 0.5 s of acceleration stops
        // speeding up at 1.5.
        cam->tm_acc = time - accel;
        cam->tm_dec = decel;
        const float k = peakFactor(time, accel, decel);
        cam->depv = k * (d - cam->dcur);
        cam->hepv = k * (h - cam->hcur);
        cam->pepv = 0.5f * (d + cam->dcur) * k * xDangleClamp(yaw - cam->pcur);
        return;
    }
    if (!cam->tgt_mat) return;
    cam->dcur = d;
    cam->hcur = h;
    cam->pcur = yaw;
    xCam_cyltoworld(&cam->mat.pos, cam->tgt_mat, d, h, yaw, cam->flags);
    cam->omat.pos = cam->mat.pos;
    // Turns the view back toward the target, half a circle from the camera's own angle; the choice
    // of sign keeps angles from 0 up to a full turn in that range.
    cam->yaw_cur = cam->yaw_goal = cam->pcur >= kPi ? cam->pcur - kPi : cam->pcur + kPi;
}

void xCameraMove(xCamera* cam, const xVec3& pos) {
    cam->mat.pos = pos;
    cam->omat.pos = pos;
    cam->flags &= ~XCAM_MOVE_BITS;
    cam->tmr = cam->tm_acc = cam->tm_dec = 0.0f;
}

// Goes through the overload above, so it also stops a timed move and leaves no speed. A point 10
// away with maxStep 2 is approached by a fifth of the way.
void xCameraMove(xCamera* cam, const xVec3& pos, float maxStep) {
    xVec3 delta = pos - cam->mat.pos;
    const float len = xVec3Length(&delta);
    xVec3 to = pos;
    if (len > maxStep && len > 0.0f) to = cam->mat.pos + delta * (maxStep / len);
    xCameraMove(cam, to);
}

void xCameraLook(xCamera* cam, uint32_t flags, const xQuat* quat, float time, float accel, float decel) {
    cam->flags = (cam->flags & ~XCAM_LOOK_BITS) | (flags & XCAM_LOOK_BITS);
    cam->orn_goal = *quat;
    if (time > 0.0f) {
        cam->flags |= XCAM_LOOK_TIMED;
        cam->ltmr = time;
        cam->ltm_acc = time - accel;
        cam->ltm_dec = decel;
        xQuatDiff(&cam->orn_diff, &cam->orn_cur, &cam->orn_goal);
        cam->orn_epv = xQuatGetAngle(&cam->orn_diff) * peakFactor(time, accel, decel);
        return;
    }
    if (!cam->tgt_mat) return;
    xMat3x3 r;
    xQuatToMat(quat, &r);
    // Written to both matrices, so the jump does not count as turning speed.
    setRotation(cam->mat, r);
    setRotation(cam->omat, r);
}

void xCameraLookYPR(xCamera* cam, uint32_t flags, float yaw, float pitch, float roll, float time, float accel,
                    float decel) {
    // Euler mode is switched on whatever flags the caller passes, because these goals are read by
    // turnEuler and not by lookAtTarget.
    cam->flags = (cam->flags & ~XCAM_LOOK_BITS) | (flags & XCAM_LOOK_BITS) | XCAM_EULER;
    cam->yaw_goal = yaw;
    cam->pitch_goal = pitch;
    cam->roll_goal = roll;
    if (time > 0.0f) {
        cam->flags |= XCAM_LOOK_TIMED;
        cam->ltmr = time;
        cam->ltm_acc = time - accel;
        cam->ltm_dec = decel;
        const float k = peakFactor(time, accel, decel);
        cam->yaw_epv = k * xDangleClamp(yaw - cam->yaw_cur);
        cam->pitch_epv = k * xDangleClamp(pitch - cam->pitch_cur);
        cam->roll_epv = k * xDangleClamp(roll - cam->roll_cur);
        return;
    }
    if (!cam->tgt_mat) return;
    cam->yaw_cur = yaw;
    cam->pitch_cur = pitch;
    cam->roll_cur = roll;
    eulerMatrix(cam);
    setRotation(cam->omat, cam->mat);
}

void xCameraRotate(xCamera* cam, const xMat3x3& m, float time, float accel, float decel) {
    cam->flags |= XCAM_EULER;
    xVec3 ypr;
    xMat3x3GetEuler(&m, &ypr);
    cam->yaw_goal = ypr.x;
    cam->pitch_goal = ypr.y;
    cam->roll_goal = ypr.z;
    setRotation(cam->mat, m);
    // With time 0 the current angles, the goals and both matrices agree, so turnEuler finds
    // neither speed nor error and the view stays as given.
    if (time == 0.0f) {
        cam->yaw_cur = ypr.x;
        cam->pitch_cur = ypr.y;
        cam->roll_cur = ypr.z;
        setRotation(cam->omat, m);
        cam->ltmr = cam->ltm_acc = cam->ltm_dec = 0.0f;
    } else {
        cam->ltmr = time;
        cam->ltm_acc = accel;
        cam->ltm_dec = decel;
    }
    cam->yaw_epv = cam->pitch_epv = cam->roll_epv = 0.0f;
}

void xCameraRotate(xCamera* cam, const xVec3& dir, float roll, float time, float accel, float decel) {
    cam->flags |= XCAM_EULER;
    cam->yaw_goal = xatan2(dir.x, dir.z);
    // Needs dir at unit length, since its y is taken as a sine. Looking up is negative pitch:
    // straight up gives -pi/2.
    cam->pitch_goal = -xasin(dir.y);
    cam->roll_goal = roll;
    xMat3x3 m;
    xMat3x3Euler(&m, cam->yaw_goal, cam->pitch_goal, cam->roll_goal);
    setRotation(cam->mat, m);
    if (time == 0.0f) {
        cam->yaw_cur = cam->yaw_goal;
        cam->pitch_cur = cam->pitch_goal;
        cam->roll_cur = cam->roll_goal;
        setRotation(cam->omat, m);
        cam->ltmr = cam->ltm_acc = cam->ltm_dec = 0.0f;
    } else {
        cam->ltmr = time;
        cam->ltm_acc = accel;
        cam->ltm_dec = decel;
    }
    cam->yaw_epv = cam->pitch_epv = cam->roll_epv = 0.0f;
}

void xCameraSetFOV(xCamera* cam, float degrees) {
    cam->fov = degrees;
    if (cam->lo_cam) iCameraSetFOV(cam->lo_cam, degrees);
}

float xCameraGetFOV(const xCamera* cam) { return cam->fov; }

void xCameraFOV(xCamera* cam, float fov, float maxRate, float dt) {
    const float most = maxRate * dt;
    float next = fov;
    // A zero rate or a zero dt skips this limit and jumps to fov at once. From 60 toward 75 at 30
    // per second, 0.1 s gives 63.
    if (most != 0.0f) next = cam->fov + std::clamp(fov - cam->fov, -std::fabs(most), std::fabs(most));
    xCameraSetFOV(cam, next);
}

void xCameraUpdate(xCamera* cam, float dt) {
    const int32_t n = xCameraSubSteps(dt);
    for (int32_t i = 0; i < n; ++i) {
        // Only the last substep tests collisions, so their cost is paid once a frame and the pose
        // the frame ends with has been tested.
        sCamCollis = i == n - 1;
        step(cam, dt / float(n));
    }
    sCamCollis = 0;
}

void xCameraBegin(xCamera* cam, int32_t clear) {
    iCameraBegin(cam->lo_cam, clear);
    iCameraFrustumPlanes(cam->lo_cam, cam->frustplane);
    iCameraUpdateFog(cam->lo_cam, 0);
}

void xCameraEnd(xCamera* cam, float dt, int32_t updateScreenFx) {
    // Runs before iCameraEnd, while the camera opened by xCameraBegin is still in use.
    if (updateScreenFx) xScrFxUpdate(cam->lo_cam, dt);
    iCameraEnd(cam->lo_cam);
}

void xCameraShowRaster(xCamera* cam) { iCameraShowRaster(cam->lo_cam); }
