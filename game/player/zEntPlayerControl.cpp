// Steering: the stick turned into a yaw step, an intended displacement and an
// animation rate, relative to the main camera, shaped by the animation
// state's move kind, the character's speeds and the surface; and the motion
// prediction enemies aim with.
#include <cmath>

#include "engine/entity/xEntFrame.h"
#include "engine/trc/xTRC.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"

// Turns pad input into the frame's yaw step and displacement. zEntPlayer_Move reads the stick or
// D-pad and calls PlayerAbsControl, which writes drot and dpos, marks them in the frame's mode
// bits and sets animation rate and lean; Move then adds the ledge turn and attack damping.
// Separately, zEntPlayer_PredictionUpdate smooths speed and turn rate into globals, and
// zEntPlayer_PredictPos extrapolates from them, so its result is as recent as the last update.
float maxVelmag = 0.0f;
xMat4x3 gPlayerAbsMat;
float sCoastSpeed = 0.0f;
// The speed at which coasting began. The loss per second is 1.3333 times this, so a coast that
// decays without a break ends after 0.75 seconds at any starting speed.
float sCoastStart = 0.0f;
float sLeanValue = 1.0f;
// zEntPlayer_Move stops damping attacks once this reaches 2; being on the ground clears it.
float sAirAttackCount = 0.0f;

void zEntPlayer_SlideSteer(xEnt* ent, float m, float stickAngle, float dt);

namespace {
constexpr float kMinTurn = 0.006f;
constexpr float surfAccelWalk = 4.0f;
constexpr float surfAccelRun = 8.0f;
constexpr float surfPeakRatio = 1.25f;
constexpr uint32_t kEventArrive = 31;

float sLastTurnDelta = 0.0f;

// The yaw step toward a heading: 4 delta dt, at least 0.006 in size unless
// the remaining difference is smaller.
float turnStep(float delta, float dt)
{
    // At 60 updates a second a delta of 0.01 would give 0.0007 and is raised to 0.006, while a
    // delta of 0.004 keeps its small step and so does not overshoot.
    float step = 4.0f * delta * dt;
    if (std::fabs(step) < kMinTurn && std::fabs(delta) >= kMinTurn) step = delta > 0.0f ? kMinTurn : -kMinTurn;
    return step;
}

void setTurn(xEntFrame* f, float step)
{
    f->drot.angle = step;
    f->mode |= XENT_FRAME_DROT;
}

void faceYaw(xEntFrame* f, float yaw, float want, float dt)
{
    setTurn(f, turnStep(xDangleClamp(want - yaw), dt));
}

bool padReady()
{
    const int32_t port = globals.activePadIndex;
    return port >= 0 && port < 4 && gTrcPad[port].state == TRC_PadInserted;
}

bool lassoHoldsSwing() { return gCurrentPlayer == ePlayer_Kessra && zEntPlayer_LassoSwingTarget() != nullptr; }
}  // namespace

void zEntPlayer_ResetControlStatics()
{
    maxVelmag = 0.0f;
    sCoastSpeed = 0.0f;
    sCoastStart = 0.0f;
    sLeanValue = 1.0f;
    sAirAttackCount = 0.0f;
    sLastTurnDelta = 0.0f;
    gPlayerAbsMat = globals.camera.mat;
}

// The angle comes from the raw axes, before the dead zone, while the magnitude follows the larger
// axis. With limits 20 and 120, x = 70 and y = 10 give the angle of (70, 10) and a magnitude of
// (70 - 20) / 100 = 0.5.
void DampenControls(float* angle, float* mag, float x, float y)
{
    const float lo = float(globals.AnalogMin), hi = float(globals.AnalogMax);
    float a = xatan2(x, y);
    if (x > -lo && x < lo) x = 0.0f;
    if (y > -lo && y < lo) y = 0.0f;
    if (x == 0.0f && y == 0.0f) {
        *angle = 0.0f;
        *mag = 0.0f;
        return;
    }
    float m = hi > lo ? (std::fmax(std::fabs(x), std::fabs(y)) - lo) / (hi - lo) : 1.0f;
    if (m < 0.0f) {
        a = 0.0f;
        m = 0.0f;
    } else if (m > 1.0f) {
        m = 1.0f;
    }
    *angle = a;
    *mag = m;
}

// triple holds the speed that plays at rate 1, then the lowest and highest rate. A speed of 3 with
// {2, 0.5, 1.2} asks for 1.5 and gets 1.2. A first value of zero leaves the rate alone.
void CalcAnimSpeed(xEnt*, float speed, const float* triple)
{
    if (!triple || triple[0] == 0.0f) return;
    xAnimSingle* s = zEntPlayer_Single();
    if (!s) return;
    s->currentSpeed = range_limit(speed / triple[0], triple[1], triple[2]);
}

// The lean grows from 0 at 5 degrees of turn to 1 at 15, against the turn's sign, around a neutral
// value of 1. A delta of 0.1746 gives half a lean and a target of 0.5; sLeanValue closes a tenth
// of the gap per update at 60 a second.
void LeanUpdate(float turnDelta, float dt)
{
    const float a = std::fabs(turnDelta);
    float lean;
    if (a < 0.0873f)
        lean = 0.0f;
    else if (a > 0.2618f)
        lean = 1.0f;
    else
        lean = (a - 0.0873f) * 5.7296f;
    if (turnDelta > 0.0f) lean = -lean;
    sLeanValue += 6.0f * (lean + 1.0f - sLeanValue) * dt;
}

// dir must have unit length, as its dot product with the forward vector is used as a cosine. The
// turn is capped at rate times dt. Exactly opposite directions have no cross product, so no turn
// is made.
void TurnToFace(xEnt* ent, const xVec3* dir, float rate, float dt)
{
    xEntFrame* f = ent ? ent->frame : nullptr;
    if (!f || !dir) return;
    xVec3 fwd = f->mat.at;
    const float l = fwd.length();
    if (l < 1e-6f) return;
    fwd *= 1.0f / l;
    const float d = fwd.dot(*dir);
    if (!(d < 0.9999f)) return;
    xVec3 axis = fwd.cross(*dir);
    const float al = axis.length();
    if (al < 1e-6f) return;
    axis *= 1.0f / al;
    float angle = std::fmin(xacos(range_limit(d, -1.0f, 1.0f)), rate * dt);
    if (axis.y < 0.0f) angle = -angle;
    // The player turns about its own upright axis.
    setTurn(f, angle);
}

void PlayerArrive(xEnt* ent, xBase* target)
{
    // Cleared before the events go out, and even without a target, so one arrival is reported
    // once.
    globals.arriveMode = 0;
    if (!target) return;
    zEntEvent(target, &ent->base, kEventArrive);
    if (target->baseType == kBaseMovePoint) zEntEvent(&ent->base, target, kEventArrive);
}

// The order of the early returns is the priority: knock-back, hurt, grab or throw, spatula grab,
// lasso swing, slide, then ordinary movement by move kind. Losing the stick does not return early,
// so coasting and scripted arrivals still work.
void PlayerAbsControl(xEnt* ent, float x, float y, float dt)
{
    xEntFrame* f = ent ? ent->frame : nullptr;
    if (!f) return;
    maxVelmag = 0.0f;
    const bool noStick = !padReady() || globals.controlOffMask || sStuckHackTimer > 0.0f || sCatchCapsuleTimer > 0.15f;

    xVec3 ypr;
    xMat3x3GetEuler(&f->mat, &ypr);
    const float yaw = xAngleClamp(ypr.x);
    f->rot.angle = yaw;
    surfMaxSpeed = 0.0f;

    uint32_t flags = zEntPlayer_StateFlags();
    const xAnimState* blendState = zEntPlayer_BlendState();
    const uint32_t blendFlags = blendState ? blendState->userFlags : 0;
    // Bits 1 to 4 hold the move kind. A knocked player in a state without one is given kind 5 and
    // loses bit 0x80, which would otherwise block turning by the stick.
    if (globals.knockAirTimer > 0.0f && zEntPlayer_MoveKind(flags) == 0 && !(flags & 0x1))
        flags = (flags & ~(0x1Eu | 0x80u)) | (5u << 1);

    // Cleared up front so that the early returns below leave no displacement from an earlier
    // frame.
    f->dpos = {0.0f, 0.0f, 0.0f};
    f->mode &= ~uint32_t(XENT_FRAME_DPOS);
    if (globals.knockBackTimer > 0.0f || (flags & 0x100)) return;

    // Hurt, jumping or riding under control: turn toward the velocity only.
    if (globals.controlOffMask & CONTROL_OWNER_HURT) {
        if (f->vel.x * f->vel.x + f->vel.z * f->vel.z > 0.01f) faceYaw(f, yaw, xatan2(f->vel.x, f->vel.z), dt);
        return;
    }

    float angle = 0.0f, m = 0.0f;
    if (!noStick) DampenControls(&angle, &m, x, y);
    gPlayerAbsMat = globals.camera.mat;

    // Grabbing or throwing: turn to the stored yaw, and lerp into the grab.
    if (globals.grabLerpEnd > globals.grabLerpStart || globals.throwTarget) {
        if (!zEntPlayer_InState("Carry_Pickup") && !zEntPlayer_InState("Carry_Throw")) {
            globals.grabLerpStart = globals.grabLerpEnd = globals.grabLerpLast = 0.0f;
            globals.throwTarget = nullptr;
        } else {
            const float delta = xDangleClamp(globals.grabYaw - yaw);
            if (globals.throwTarget) {
                float step = globals.grabTurnRate * dt;
                if (step > std::fabs(delta)) step = std::fabs(delta);
                setTurn(f, delta < 0.0f ? -step : step);
            } else {
                setTurn(f, turnStep(delta, dt));
            }
            const float t = zEntPlayer_StateTime();
            const float span = globals.grabLerpEnd - globals.grabLerpStart;
            if (span > 0.0f && t > globals.grabLerpStart && globals.grabLerpLast < globals.grabLerpEnd) {
                const float now = std::fmin(t, globals.grabLerpEnd);
                // Each update moves by its share of the window, so a completed window subtracts
                // grabOffset once in total. For a window from 0.2 to 0.6, going from 0.3 to 0.4
                // gives 0.1 / 0.4, a quarter. Time before the window does not count.
                const float from = std::fmax(globals.grabLerpLast, globals.grabLerpStart);
                const float frac = (now - from) / span;
                f->dpos = globals.grabOffset * -frac;
                f->mode |= XENT_FRAME_DPOS;
                globals.grabLerpLast = now;
            }
            return;
        }
    }

    if (zEntPlayer_InState("SpatulaGrab01")) {
        const xVec3 d = globals.camera.mat.pos - f->mat.pos;
        faceYaw(f, yaw, xatan2(d.x, d.z), dt);
        return;
    }

    // Steering proper.
    float desired = yaw, c = 0.0f, s = 0.0f, delta = 0.0f;
    if (m > 0.0f) {
        const xVec3& r = gPlayerAbsMat.right;
        // The camera's yaw is read from its right vector; with right at (1, 0, 0) the heading
        // equals the stick angle.
        desired = xAngleClamp(angle - xatan2(r.z, r.x));
        if (!(flags & 0x880)) {
            delta = xDangleClamp(desired - yaw);
            // Move kinds 1, 2 and 5 scale their speed by this cosine, so the player slows while
            // turning and does not advance while the heading is over 90 degrees away.
            c = icos(delta);
            float step = 7.0f * delta * dt;
            if (globals.bowlRolling) {
                // When rolling, the turn is a tenth as fast and the velocity is rotated by the
                // same step, so the path bends with the facing.
                step = 7.0f * delta * 0.1f * dt;
                xMat3x3 turn;
                xMat3x3RotY(&turn, step);
                xVec3 v = f->vel;
                xMat3x3RMulVec(&f->vel, &turn, &v);
            }
            setTurn(f, step);
        }
        if (flags & 0x800) c = 1.0f;
        const zPlayerSettings* ps = globals.playerSettings;
        if (ps) {
            const float* ms = ps->MoveSpeed;
            const float mult = globals.speedMultiplier;
            // ms[1] and ms[2] are speeds, ms[3] to ms[5] stick thresholds. With speeds 2 and 6,
            // thresholds 0.1, 0.4 and 0.9 and a multiplier of 1, a stick of 0.2 gives 1, and one
            // of 0.65 is halfway up the second range and gives 4.
            if (m <= ms[3]) {
                s = 1.0f;
            } else if (m < ms[4]) {
                globals.moveMode = 1;
                maxVelmag = ms[1] * mult;
                s = ms[4] > 0.0f ? m * ms[1] * mult / ms[4] : ms[1] * mult;
            } else {
                globals.moveMode = 2;
                maxVelmag = ms[2] * mult;
                const float span = ms[5] - ms[4];
                const float t = span > 0.0f ? std::fmin(1.0f, (m - ms[4]) / span) : 1.0f;
                s = LERP(t, ms[1], ms[2]) * mult;
            }
        }
    } else {
        c = 0.0f;
        globals.moveMode = 0;
    }
    f->mode &= ~uint32_t(XENT_FRAME_DPOS);

    if (lassoHoldsSwing()) {
        PlayerSwingUpdate(ent, m, angle, dt);
        return;
    }

    if (zEntPlayer_OnTrack() && zEntPlayer_OnGround()) {
        zEntPlayer_SlideSteer(ent, m, angle, dt);
        return;
    }
    if (!zEntPlayer_OnGround() && tslide_airtime > 0.0f) {
        zEntPlayer_SlideSteer(ent, m, angle, dt);
        return;
    }

    uint32_t k = zEntPlayer_MoveKind(flags);
    if (k == 0 && blendState) k = zEntPlayer_MoveKind(blendFlags);
    float heading = desired, v = 0.0f;
    bool motion = k != 0;
    switch (k) {
    case 0:
        break;
    case 1:
    case 2:
        v = s * c;
        motion = m > 0.0f && c > 0.0f;
        break;
    case 3:
        if (m > 0.0f) {
            // The movement heading may lead the yaw by at most 30 degrees: with yaw 0 and desired
            // 1.2 the player moves along 0.5236 while it keeps turning.
            const float off = xDangleClamp(desired - yaw);
            if (off > 0.5236f) heading = yaw + 0.5236f;
            if (off < -0.5236f) heading = yaw - 0.5236f;
        } else {
            heading = yaw;
        }
        if (flags & 0x20) {
            v = sCoastSpeed;
            if (!zEntPlayer_Slippery()) {
                sCoastSpeed -= 1.3333f * sCoastStart * dt;
                if (sCoastSpeed < 0.0f) sCoastSpeed = 0.0f;
            }
        } else {
            v = s;
            sCoastSpeed = sCoastStart = s;
            motion = m > 0.0f;
        }
        break;
    case 5:
        v = s * c;
        motion = m > 0.0f && c > 0.0f;
        break;
    case 6:
        heading = yaw;
        v = 0.0f;
        sCoastSpeed = sCoastStart = 0.0f;
        break;
    default:
        v = m;
        break;
    }

    if (k == 1 && (zEntPlayer_InState("Walk_sneak") || zEntPlayer_InState("Walk_blackknight"))) {
        if (globals.playerSettings) CalcAnimSpeed(ent, v, globals.playerSettings->AnimSneak);
    } else if (k == 2) {
        if (globals.playerSettings) CalcAnimSpeed(ent, v, globals.playerSettings->AnimWalk);
        // A state with its own speed overrides the rate set above, so this has to follow
        // CalcAnimSpeed.
        if (xAnimState* st = zEntPlayer_State())
            if (st->speed != 1.0f)
                if (xAnimSingle* sg = zEntPlayer_Single()) sg->currentSpeed = st->speed;
    } else if (k == 3) {
        if (globals.playerSettings) CalcAnimSpeed(ent, v, globals.playerSettings->AnimRun);
    }

    if (motion && surfSlickRatio > 0.0f && !globals.controlOffMask && v > 0.0f) {
        // Slippery: the stick accelerates the player instead of placing it.
        const float u = 1.3333f * surfSlipTimer;
        const float a = (1.0f - u) * surfSlickRatio + 20.0f * u * surfSlickRatio;
        const float accel = (k == 1 || k == 2 ? surfAccelWalk : surfAccelRun) * a;
        f->vel.x += isin(heading) * accel * dt;
        f->vel.z += icos(heading) * accel * dt;
        const float peak = maxVelmag * surfPeakRatio;
        const float blend = std::fmin(1.0f, 2.5f * surfSlipTimer);
        surfMaxSpeed = LERP(blend, peak, v);
    } else if (motion) {
        float d = v * dt;
        // Past the hold time air control returns gradually: with a hold of 0.2 and a slow time of
        // 0.4, a timer of 0.3 scales the step by 0.25.
        if (tslide_inair_tmr > globals.SlideAirHoldTime && globals.SlideAirSlowTime > 0.0f) {
            const float elapsed = tslide_inair_tmr - globals.SlideAirHoldTime;
            if (elapsed < globals.SlideAirSlowTime) d *= elapsed / globals.SlideAirSlowTime;
        }
        if (tslide_dbl_tmr > 0.0f && tslide_dbl_tmr < globals.SlideAirDblHoldTime && globals.SlideAirDblHoldTime > 0.0f)
            d *= tslide_dbl_tmr / globals.SlideAirDblHoldTime;
        f->dpos = {d * isin(heading), 0.0f, d * icos(heading)};
        f->mode |= XENT_FRAME_DPOS;
    }
    if (globals.controlOffMask && globals.arriveMode != 0 && globals.arriveMode != 4) {
        // A pending arrival replaces the steering displacement with the whole horizontal distance
        // to the target, to be covered in one step.
        f->dpos = {globals.arriveTarget.x - f->mat.pos.x, 0.0f, globals.arriveTarget.z - f->mat.pos.z};
        f->mode |= XENT_FRAME_DPOS;
        PlayerArrive(ent, globals.arriveObject);
    }

    LeanUpdate(delta, dt);
    sLastTurnDelta = delta;
    if (xAnimSingle* sg = zEntPlayer_Single()) {
        if (flags & 0x40) sg->bilinearLerp[0] = sLeanValue;
        if (blendState && (blendFlags & 0x40) && sg->blend) sg->blend->bilinearLerp[0] = sLeanValue;
    }
}

void zEntPlayer_Move(xEnt* ent, xScene*, float dt, xEntFrame* frame)
{
    if (!ent || !frame) return;
    frame->mode = 0;
    if (globals.health > 0) {
        float x = globals.activePad ? -float(globals.activePad->stickX) : 0.0f;
        float y = globals.activePad ? -float(globals.activePad->stickY) : 0.0f;
        if (!globals.CheatPlayerSwitch) {
            const uint32_t held = zEntPlayer_PadHeld();
            const float full = float(globals.AnalogMax);
            if (held & XPAD_LEFT)
                x = full;
            else if (held & XPAD_RIGHT)
                x = -full;
            if (held & XPAD_UP)
                y = full;
            else if (held & XPAD_DOWN)
                y = -full;
        }
        PlayerAbsControl(ent, x, y, dt);
    }
    if (zEntPlayer_LedgeState() == 1) {
        frame->mode |= XENT_FRAME_KEEP_MODEL_POS;
        if (const xVec3* wall = zEntPlayer_LedgeWallNormal()) {
            // Faces into the wall. This runs after the steering, so a turn made here replaces the
            // stick's yaw step.
            const xVec3 in = -*wall;
            TurnToFace(ent, &in, 10.0f, dt);
        }
    }
    if (zEntPlayer_OnGround()) sAirAttackCount = 0.0f;
    const bool damp = globals.spinActive || zEntPlayer_InState("Melee01") || zEntPlayer_InState("JumpMelee01");
    if (sAirAttackCount < 2.0f && !zEntPlayer_Slippery() && damp) {
        const zPlayerSettings& wx = globals.characterSettings[ePlayer_Wexley];
        const xVec3 d = {wx.spin_damp_xz, wx.spin_damp_y, wx.spin_damp_xz};
        dampen_velocity(&frame->vel, &d, dt);
        // dpos is damped as well because steering moves the player through it and not through the
        // velocity.
        dampen_velocity(&frame->dpos, &d, dt);
    }
}

void zEntPlayer_PredictionUpdate(xEnt* ent, float dt)
{
    xEntFrame* f = ent ? ent->frame : nullptr;
    const xMat4x3* m = zEntPlayer_ModelMat();
    if (!f || !m) return;
    const float pdt = last_update_dt > 0.0f ? last_update_dt : dt;
    xVec3 v = f->mat.pos - f->oldmat.pos;
    v.y = 0.0f;
    if (pdt > 0.0f) v *= 1.0f / pdt;
    const float vl = v.length();
    const xVec3 oldHeading = globals.predictHeading;
    xVec3 heading;
    if (vl > 0.05f) {
        heading = v * (1.0f / vl);
    } else {
        heading = {m->at.x, 0.0f, m->at.z};
        const float l = heading.length();
        heading = l > 1e-6f ? heading * (1.0f / l) : xVec3{0.0f, 0.0f, 1.0f};
    }
    globals.predictHeading = heading;
    // A tenth of the new value is taken per update: a jump from 0 to 5 reads 0.5, then 0.95.
    globals.predictSpeed = 0.1f * vl + 0.9f * globals.predictSpeed;
    if (globals.predictSpeed > 0.05f && dt > 0.0f) {
        // The signed turn between the old and the new heading.
        const float cy = oldHeading.z * heading.x - oldHeading.x * heading.z;
        float a = xasin(range_limit(cy, -1.0f, 1.0f));
        // The arcsine covers a quarter turn either way, so it is mirrored when the headings are
        // over 90 degrees apart: a turn of 135 degrees first gives 0.785 and becomes 2.356.
        if (oldHeading.dot(heading) < 0.0f) a = a >= 0.0f ? xPi - a : -xPi - a;
        const float rate = a / dt;
        globals.predictTurnRate = 0.1f * rate + 0.9f * globals.predictTurnRate;
        // zEntPlayer_PredictPos applies the same limit, so it does not read arc values that were
        // not refreshed here.
        if (std::fabs(globals.predictTurnRate) > 0.05f) {
            const float radius = globals.predictSpeed / globals.predictTurnRate;
            // The offset runs from the circle's centre to the player. Heading (0, 0, 1) at speed 6
            // and turn rate 2 gives radius 3 and offset (-3, 0, 0), so the centre lies 3 towards
            // +x, the side a positive turn leads to.
            globals.predictArcOffset = xVec3{-heading.z, 0.0f, heading.x} * radius;
            globals.predictArcCenter = m->pos - globals.predictArcOffset;
        }
    } else {
        globals.predictTurnRate = 0.0f;
    }
}

// The arc case rotates the stored offset about the circle's centre. Otherwise the guess is a
// straight line: speed 4 for 0.5 seconds at scale 1 lands 2 ahead, and a scaled speed of 0.05 or
// less stays at the present position.
void zEntPlayer_PredictPos(xVec3* out, float t, float scale, int32_t useArc)
{
    if (!out) return;
    const xMat4x3* m = zEntPlayer_ModelMat();
    const xVec3 pos = m ? m->pos : xVec3{0.0f, 0.0f, 0.0f};
    if (useArc && std::fabs(globals.predictTurnRate) > 0.05f) {
        xMat3x3 turn;
        xMat3x3RotY(&turn, t * globals.predictTurnRate * scale);
        xVec3 o;
        xMat3x3RMulVec(&o, &turn, &globals.predictArcOffset);
        *out = globals.predictArcCenter + o;
        return;
    }
    *out = pos;
    if (globals.predictSpeed * scale > 0.05f) *out += globals.predictHeading * (t * globals.predictSpeed * scale);
}
