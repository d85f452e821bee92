/*
 * Drives an entity along a motion described by its asset: out and back between two places, around
 * an ellipse, along move points, as a pendulum, or as a mechanism that slides and turns.
 * xEntMotionInit derives the fixed numbers and xEntMotionReset sets the starting state, so both
 * have to run, in that order, before xEntMotionMove. The movers do not place the model; they leave
 * a step or a matrix in the frame, with mode bits that tell which. The cyclic kinds read the clock
 * t, while mechanisms and the waits at move points count in tmr.
 */
#include "engine/entity/xEntMotion.h"

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/objects/xMovePoint.h"
#include "engine/objects/xObjAsset.h"
#include "engine/scene/xScene.h"
#include "engine/spline/xSpline.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEpsilon = 0.00001f;
constexpr float kDegToRad = xPi / 180.0f;

// The turn of a frame's rotation about one of its own rows, whatever scale
// the rows carry.
xVec3 unitAxis(const xVec3& row) {
    xVec3 a = row;
    return a.up_normalize();
}

xMat4x3* ownerMatrix(const xEntMotion* m) {
    return (m->owner && m->owner->model) ? xModelGetFrame(m->owner->model) : nullptr;
}

bool isMechSlideFirst(uint8_t kind) {
    return kind == k_XENTMOTIONMECH_SLIDE || kind == k_XENTMOTIONMECH_SLIDE_ROT ||
           kind == k_XENTMOTIONMECH_SLIDE_THEN_ROT;
}

// Whether a return runs the slide (else the turn) first.
bool isMechSlideBackFirst(uint8_t kind) {
    // A two-part motion is undone in reverse order: what went out turn first comes back slide
    // first.
    return kind == k_XENTMOTIONMECH_SLIDE || kind == k_XENTMOTIONMECH_SLIDE_ROT ||
           kind == k_XENTMOTIONMECH_ROT_THEN_SLIDE;
}

// Speeds carry the sign of the way out and are negated for the way back, so a change of direction
// has to call this exactly once.
void negateSpeeds(xEntMechMotion& mech) {
    mech.ss = -mech.ss;
    mech.rs = -mech.rs;
}

// The eased speed at the middle `m` of a phase step: forth the start eases
// over `acc` and the end over `dec` from `fromDec`; back the two swap.
float easedSpeed(float speed, float m, float total, float first, float last, float fromLast) {
    // With speed 2, a total of 4 and ramps of 1, m = 0.5 and m = 3.5 both give 1. The test against
    // kEpsilon keeps a ramp of no length from dividing by zero.
    if (m < first && first > kEpsilon) return speed * m / first;
    if (m > fromLast && last > kEpsilon) return speed * (total - m) / last;
    return speed;
}

void quatFromFrame(xQuat* q, const xMat3x3& m) { xQuatFromMat(q, &m); }

void setRotation(xMat4x3* mat, const xMat3x3& rot) {
    mat->right = rot.right;
    mat->up = rot.up;
    mat->at = rot.at;
}

}  // namespace

bool xEntMotionAssetLayout(uint8_t* data, uint32_t size) {
    if (!data || size < sizeof(xEntMotionAsset)) return false;
    static const xSwapField head[] = {{1, 2}, {2, 1}};
    xSwapRecord(data, size, head, 2);
    // A mechanism's part starts with four bytes; every other part is words.
    if (data[0] == k_XENTMOTIONTYPE_MECH) {
        // A field is an element size and a count, so this is four bytes and ten words, 44 bytes
        // after the head; the other layout covers the same 44 as eleven words.
        static const xSwapField mech[] = {{1, 4}, {4, 10}};
        xSwapRecord(data + 4, size - 4, mech, 2);
    } else {
        static const xSwapField words[] = {{4, 11}};
        xSwapRecord(data + 4, size - 4, words, 1);
    }
    return true;
}

void xEntMotionInit(xEntMotion* motion, xEnt* owner, xEntMotionAsset* asset) {
    motion->asset = asset;
    motion->type = asset->type;
    motion->flags = asset->flags;
    switch (motion->type) {
    case k_XENTMOTIONTYPE_ER: {
        xEntERMotion& er = motion->er;
        er.a = asset->er.ret_pos;
        er.b = asset->er.ret_pos + asset->er.ext_dpos;
        er.et = asset->er.ext_tm;
        er.wet = asset->er.ext_wait_tm;
        er.rt = asset->er.ret_tm;
        er.wrt = asset->er.ret_wait_tm;
        // Phase ends on one clock: out 2, wait 1, back 2, wait 1 gives brt 3, ert 5 and a period
        // of 6.
        er.brt = er.et + er.wet;
        er.ert = er.brt + er.rt;
        er.p = er.ert + er.wrt;
        break;
    }
    case k_XENTMOTIONTYPE_ORBIT: {
        xEntOrbitMotion& orb = motion->orb;
        orb.c = asset->orb.center;
        orb.a = asset->orb.w;
        orb.b = asset->orb.h;
        if (asset->orb.period <= kEpsilon) asset->orb.period = 1.0f;
        orb.p = asset->orb.period;
        orb.w = xTwoPi / orb.p;
        break;
    }
    case k_XENTMOTIONTYPE_PEN:
        // Written back to the asset because xEntPenMove reads the period there again to wrap its
        // clock.
        if (asset->pen.period <= kEpsilon) asset->pen.period = 1.0f;
        motion->pen.w = xTwoPi / asset->pen.period;
        break;
    case k_XENTMOTIONTYPE_MECH: {
        // Impossible times are mended in the asset, where resets read them.
        xEntMechData& a = asset->mech;
        if (a.sld_tm < kEpsilon) a.sld_tm = 1.0f;
        // Ramps longer than the whole slide are cut to half of it each. With their sum at most
        // sld_tm, the divisor in xEntMotionReset is at least half of sld_tm: 3 + 3 in a slide of 4
        // become 2 + 2, and the divisor is 2.
        if (a.sld_acc_tm + a.sld_dec_tm > a.sld_tm) a.sld_acc_tm = a.sld_dec_tm = a.sld_tm * 0.5f;
        if (a.rot_tm < kEpsilon) a.rot_tm = 1.0f;
        // Slide and turn share one timer here and the slide alone ends the phase, so the turn
        // takes the slide's time. This has to precede the ramp check below, which measures against
        // rot_tm.
        if (a.type == k_XENTMOTIONMECH_SLIDE_ROT && a.rot_tm != a.sld_tm) a.rot_tm = a.sld_tm;
        if (a.rot_acc_tm + a.rot_dec_tm > a.rot_tm) a.rot_acc_tm = a.rot_dec_tm = a.rot_tm * 0.5f;
        break;
    }
    default:
        break;
    }
    motion->owner = owner;
    motion->target = nullptr;
    xEntMotionDebugAdd(motion);
}

void xEntMotionReset(xEntMotion* motion, xScene* sc) {
    const xEntMotionAsset* asset = motion->asset;
    motion->flags = asset->flags;
    motion->t = 0.0f;
    xMat4x3* M = ownerMatrix(motion);
    switch (motion->type) {
    case k_XENTMOTIONTYPE_ER:
        motion->er.state = 0;
        break;
    case k_XENTMOTIONTYPE_MP: {
        xEntMPMotion& mp = motion->mp;
        xBase* b = sc ? xSceneResolvID(sc, asset->mp.mp_id) : nullptr;
        // An id that is not a move point leaves src null, and xEntMPGetNext then stops the motion.
        mp.src = (b && b->baseType == kMovePointBaseType) ? reinterpret_cast<xMovePoint*>(b) : nullptr;
        mp.dest = nullptr;
        xEntMPSetSpeed(motion, asset->mp.speed);
        xEntMPGetNext(motion, nullptr, sc);
        if (mp.src && M) M->pos = *xMovePointGetPos(mp.src);
        break;
    }
    case k_XENTMOTIONTYPE_ORBIT:
        motion->orb.orig = M ? M->pos : asset->orb.center;
        break;
    case k_XENTMOTIONTYPE_PEN: {
        if (!M) break;
        const xEntPenData& a = asset->pen;
        xMat3x3 R;
        const xVec3 axis = unitAxis(M->at);
        xMat3x3Rot(&R, &axis, a.range * std::sin(a.phase));
        const xVec3 v{0.0f, a.len, 0.0f};
        xVec3 rv;
        xMat3x3RMulVec(&rv, &R, &v);
        xMat3x3Mul(M, M, &R);
        // v reaches from the rest position up to the pivot and rv is the same arm after the swing.
        // Adding v - rv moves the body so that pos + rv is still the old pos + v.
        M->pos += v - rv;
        // The pivot stays the length above the rest position.
        motion->pen.top = M->pos + rv;
        motion->pen.base = *M;
        break;
    }
    case k_XENTMOTIONTYPE_MECH: {
        xEnt* owner = motion->owner;
        // rotptr below points into the owner's frame, so the frame has to stay in place for as
        // long as the mechanism runs.
        if (!owner || !owner->frame || !M) break;
        const xEntMechData& a = asset->mech;
        xEntMechMotion& mech = motion->mech;
        mech.apos = M->pos;
        mech.dir = a.sld_axis == 0 ? M->right : a.sld_axis == 1 ? M->up : M->at;
        mech.bpos = mech.apos + mech.dir * a.sld_dist;
        // The two ramps together cover what half their time at full speed would: 6 units in 4
        // seconds with ramps of 1 and 1 need 6 / 3 = 2.
        mech.ss = a.sld_dist / (a.sld_tm - (a.sld_acc_tm + a.sld_dec_tm) * 0.5f);
        // Start of the closing ramp on either way. Back, the ramps swap: with 4 in all, acc 1 and
        // dec 2, braking starts at 2 going out and at 3 coming back.
        mech.tsfd = a.sld_tm - a.sld_dec_tm;
        mech.tsbd = a.sld_tm - a.sld_acc_tm;
        // The frame's rotation holds (yaw, pitch, roll).
        xVec3& euler = owner->frame->rot.axis;
        mech.rotptr = a.rot_axis == 0 ? &euler.y : a.rot_axis == 1 ? &euler.x : &euler.z;
        mech.arot = *mech.rotptr;
        const float turn = a.rot_dist * kDegToRad;
        // The end angle is wrapped but the speed comes from the unwrapped turn, so a turn of 270
        // degrees goes the long way round instead of 90 the other way.
        mech.brot = xAngleClamp(mech.arot + turn);
        mech.rs = turn / (a.rot_tm - (a.rot_acc_tm + a.rot_dec_tm) * 0.5f);
        mech.trfd = a.rot_tm - a.rot_dec_tm;
        mech.trbd = a.rot_tm - a.rot_acc_tm;
        mech.state = isMechSlideFirst(a.type) ? k_XENTMECH_SLIDE_FORTH : k_XENTMECH_ROT_FORTH;
        motion->tmr = 0.0f;
        break;
    }
    default:
        break;
    }
}

void xEntMotionMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame) {
    if (motion->flags & k_XENTMOTION_STOPPED) return;
    switch (motion->type) {
    case k_XENTMOTIONTYPE_ER: xEntERMove(motion, sc, dt, frame); break;
    case k_XENTMOTIONTYPE_ORBIT: xEntOrbitMove(motion, sc, dt, frame); break;
    case k_XENTMOTIONTYPE_MP: xEntMPMove(motion, sc, dt, frame); break;
    case k_XENTMOTIONTYPE_MECH: xEntMechMove(motion, sc, dt, frame); break;
    case k_XENTMOTIONTYPE_PEN: xEntPenMove(motion, sc, dt, frame); break;
    default: frame->mode = 0; break;
    }
    motion->t += dt;
}

void xEntERMove(xEntMotion* motion, xScene*, float dt, xEntFrame* frame) {
    xEntERMotion& er = motion->er;
    // Subtracting the period instead of zeroing the clock carries the overshoot into the next
    // cycle.
    if (motion->t - er.p > 0.0f) motion->t -= er.p;
    const float t = motion->t;
    if (t < er.et) {
        // The last step arrives exactly.
        frame->dpos = er.et - t < dt ? er.b - frame->mat.pos : (er.b - er.a) * (dt / er.et);
        frame->mode = XENT_FRAME_DPOS;
        er.state = 0;
    } else if (t < er.brt) {
        er.state = 1;
    } else if (t < er.ert) {
        frame->dpos = er.ert - t < dt ? er.a - frame->mat.pos : (er.a - er.b) * (dt / er.rt);
        frame->mode = XENT_FRAME_DPOS;
        er.state = 2;
    } else {
        er.state = 3;
    }
}

void xEntOrbitMove(xEntMotion* motion, xScene*, float dt, xEntFrame* frame) {
    xEntOrbitMotion& orb = motion->orb;
    if (motion->t - orb.p > 0.0f) motion->t -= orb.p;
    const float t = motion->t;
    const float left = orb.p - t;
    if (left > 0.0f && left < dt) {
        frame->dpos = orb.orig - frame->mat.pos;
    } else {
        // The exact step along (a - a cos wt, 0, -b sin wt) from the start.
        const float sh = 2.0f * std::sin(orb.w * dt * 0.5f);
        // Half-angle form of the difference between two points of the path. With a period of 4, a
        // = 3, t = 0 and dt = 1, sh is about 1.414 and sin(m) about 0.707, which gives x = 3, a
        // quarter of the lap.
        const float m = orb.w * (t + dt * 0.5f);
        frame->dpos = xVec3{sh * orb.a * std::sin(m), 0.0f, -sh * orb.b * std::cos(m)};
    }
    frame->mode = XENT_FRAME_DPOS;
}

void xEntMPSetSpeed(xEntMotion* motion, float speed) { motion->mp.speed = speed < 0.0f ? 0.0f : speed; }

void xEntMPGetNext(xEntMotion* motion, xMovePoint* prev, xScene*) {
    xEntMPMotion& mp = motion->mp;
    mp.spl = nullptr;
    mp.d = 0.0f;
    mp.dest = nullptr;
    xVec3 dir{0.0f, 1.0f, 0.0f};
    mp.dist = mp.src ? xMovePointGetNext(mp.src, prev, &mp.dest, &dir) : 0.0f;
    if (!mp.dest || mp.dest == mp.src) {
        xEntMotionStop(motion);
        return;
    }
    if (motion->asset->flags & k_XENTMOTION_ORIENT) {
        if (const xMat4x3* M = ownerMatrix(motion)) quatFromFrame(&mp.q0, *M);
        xMat3x3 look;
        const xVec3 back = -dir;
        xMat3x3LookVec(&look, &back);
        quatFromFrame(&mp.q1, look);
    }
    if (xSpline3* spl = mp.dest->spline) {
        // The leg runs along the curve to the first point past its controls.
        xMovePoint* at = mp.dest;
        // A nonzero bezIndex marks a control point. The limit of four hops ends the walk when
        // controls lead around in a ring.
        for (uint32_t hops = 0; at && at->asset->bezIndex && hops < 4; ++hops)
            at = at->nodes && at->asset->numPoints ? at->nodes[0] : nullptr;
        if (!at || at->asset->bezIndex || !spl->arcTable || spl->N * spl->arcSteps == 0) {
            mp.dest = nullptr;
            xEntMotionStop(motion);
            return;
        }
        mp.spl = spl;
        mp.dest = at;
        mp.dist = spl->arcTable[spl->N * spl->arcSteps - 1];
    }
}

void xEntMPMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame) {
    xEntMPMotion& mp = motion->mp;
    if (!mp.dest || mp.dest == mp.src) return;
    if (motion->tmr > 0.0f) {
        motion->tmr -= dt;
        return;
    }
    frame->mode = XENT_FRAME_DPOS;
    const float n = mp.d + mp.speed * dt;
    // Arrival steps exactly onto the point; distance beyond it is dropped and the next leg starts
    // at 0.
    if (n >= mp.dist) {
        frame->dpos = *xMovePointGetPos(mp.dest) - frame->mat.pos;
        if (motion->asset->mp.flags & k_XENTMOTIONMP_STOP_AT_POINT) xEntMotionStop(motion);
        xMovePoint* was = mp.src;
        // The point just reached becomes the source before the next leg is chosen, and
        // xEntMPGetNext gets the one left behind. A stop above still prepares that leg, so running
        // again continues from here.
        mp.src = mp.dest;
        xEntMPGetNext(motion, was, sc);
        motion->tmr = mp.src->asset->delay;
        return;
    }
    mp.d = n;
    xVec3 target;
    float u = 0.0f;
    if (mp.spl)
        u = xSpline3_EvalArcApprox(mp.spl, mp.d, 0, &target);
    else
        xVec3Lerp(&target, xMovePointGetPos(mp.src), xMovePointGetPos(mp.dest), mp.d / mp.dist);

    const bool orient = (motion->asset->flags & k_XENTMOTION_ORIENT) != 0;
    if (orient && mp.spl) {
        const bool banking = motion->asset->use_banking != 0;
        xVec3 tangent, bend{0.0f, 0.0f, 0.0f};
        xSpline3_EvalSeg(mp.spl, u, 1, &tangent);
        if (banking) xSpline3_EvalSeg(mp.spl, u, 2, &bend);
        // Where the curve stands still it has no direction, so the tangent is taken slightly
        // inside: u = 0 moves to 0.01, u = 3 to 2.99.
        if (tangent.length2() < 0.000001f) {
            u += u < 0.1f ? 0.01f : -0.01f;
            xSpline3_EvalSeg(mp.spl, u, 1, &tangent);
            if (banking) xSpline3_EvalSeg(mp.spl, u, 2, &bend);
        }
        xMat3x3 want;
        if (!banking) {
            const xVec3 back = -tangent;
            xMat3x3LookVec(&want, &back);
        } else {
            const float gravity = sc ? sc->gravity : 0.0f;
            // Up starts from the reverse of gravity and leans toward the inside of the bend, more
            // with speed. Its part along the tangent is then removed to make the rows
            // perpendicular: tangent (0, 0, 1) and up (3, 4, 5) give (3, 4, 0), normalized to
            // (0.6, 0.8, 0).
            xVec3 up = xVec3{0.0f, -gravity, 0.0f} + bend * (mp.speed * 0.01f);
            tangent.up_normalize();
            up -= tangent * up.dot(tangent);
            up.up_normalize();
            want.right = up.cross(tangent);
            want.up = up;
            want.at = tangent;
            want.flags = 0;
        }
        // Turns toward the curve at most half a turn per second.
        xQuat qt, qf;
        quatFromFrame(&qt, want);
        quatFromFrame(&qf, frame->mat);
        float c = xQuatDot(&qt, &qf);
        // A quaternion and its negative are the same rotation; the flip picks the shorter way
        // round. The cap at 1 keeps rounding from pushing acos out of its domain.
        if (c < 0.0f) {
            xQuatFlip(&qt, &qt);
            c = -c;
        }
        c = std::min(c, 1.0f);
        const float angle = 2.0f * std::acos(c);
        const float most = xPi * dt;
        if (angle <= most) {
            setRotation(&frame->mat, want);
            frame->mode |= k_XENTMOTION_FRAME_ROT;
        } else {
            xQuat q;
            // With 90 degrees left and dt = 1/30 the limit is 6 degrees, so the blend takes 1/15
            // of the way.
            xQuatSlerp(&q, &qf, &qt, most / angle);
            xQuatNormalize(&q, &q);
            xMat3x3 r;
            xQuatToMat(&q, &r);
            setRotation(&frame->mat, r);
        }
    } else if (orient && !xQuatEquals(&mp.q0, &mp.q1)) {
        // The turn is complete at the leg's middle.
        xQuat q;
        xQuatSlerp(&q, &mp.q0, &mp.q1, std::min(1.0f, 2.0f * mp.d / mp.dist));
        xMat3x3 r;
        xQuatToMat(&q, &r);
        setRotation(&frame->mat, r);
        frame->mode |= k_XENTMOTION_FRAME_ROT;
    }
    // Measured from where the frame is now, so a push from elsewhere is made good in one step.
    frame->dpos = target - frame->mat.pos;
}

void xEntPenMove(xEntMotion* motion, xScene*, float dt, xEntFrame* frame) {
    const xEntPenData& a = motion->asset->pen;
    xEntPenMotion& pen = motion->pen;
    if (motion->t - a.period > 0.0f) motion->t -= a.period;
    const float t = motion->t;
    const float left = a.period - t;
    if (left > 0.0f && left < dt) {
        frame->mat = pen.base;
        frame->mode = k_XENTMOTION_FRAME_MAT | k_XENTMOTION_FRAME_ROT;
        return;
    }
    // The exact step of range * sin(w t + phase).
    const float step = 2.0f * a.range * std::sin(pen.w * dt * 0.5f) * std::cos(pen.w * (t + dt * 0.5f) + a.phase);
    xMat4x3 R;
    const xVec3 axis = unitAxis(frame->mat.at);
    // The step is the difference between two swing angles, and turning about pen.top changes
    // position and rotation together, which keeps the arm's length.
    xMat4x3Rot(&R, &axis, step, &pen.top);
    xMat4x3Mul(&frame->mat, &frame->mat, &R);
    frame->mode = k_XENTMOTION_FRAME_MAT | k_XENTMOTION_FRAME_SWING;
}

bool xEntSldMove(xEntMotion* motion, xScene*, float dt, xEntFrame* frame) {
    const xEntMechData& a = motion->asset->mech;
    xEntMechMotion& mech = motion->mech;
    const bool forth = mech.state == k_XENTMECH_SLIDE_FORTH;
    frame->mode |= XENT_FRAME_DPOS;
    // The end is reached by stepping onto the stored place rather than by the sum of steps, so
    // drift does not outlast the phase.
    if (motion->tmr + dt >= a.sld_tm) {
        frame->dpos = (forth ? mech.bpos : mech.apos) - frame->mat.pos;
        return true;
    }
    // Speed at the middle of the step: on a straight ramp it is the step's average, so the
    // distance is exact there.
    const float m = motion->tmr + dt * 0.5f;
    const float v = forth ? easedSpeed(mech.ss, m, a.sld_tm, a.sld_acc_tm, a.sld_dec_tm, mech.tsfd)
                          : easedSpeed(mech.ss, m, a.sld_tm, a.sld_dec_tm, a.sld_acc_tm, mech.tsbd);
    frame->dpos = mech.dir * (v * dt);
    return false;
}

bool xEntRotMove(xEntMotion* motion, xScene*, float dt, xEntFrame* frame) {
    const xEntMechData& a = motion->asset->mech;
    xEntMechMotion& mech = motion->mech;
    const bool forth =
        mech.state == k_XENTMECH_ROT_FORTH || (mech.state == k_XENTMECH_SLIDE_FORTH && a.type == k_XENTMOTIONMECH_SLIDE_ROT);
    bool done = false;
    if (motion->tmr + dt >= a.rot_tm) {
        *mech.rotptr = forth ? mech.brot : mech.arot;
        done = true;
    } else {
        const float m = motion->tmr + dt * 0.5f;
        const float v = forth ? easedSpeed(mech.rs, m, a.rot_tm, a.rot_acc_tm, a.rot_dec_tm, mech.trfd)
                              : easedSpeed(mech.rs, m, a.rot_tm, a.rot_dec_tm, a.rot_acc_tm, mech.trbd);
        *mech.rotptr = xAngleClamp(*mech.rotptr + v * dt);
    }
    // rotptr writes into the owner's frame, so the frame passed in has to be that same one. The
    // rebuilt matrix has unit rows, which is why the asset's scale goes back on.
    xMat3x3Euler(&frame->mat, &frame->rot.axis);
    if (const xEntAsset* oa = motion->owner ? motion->owner->asset : nullptr) {
        frame->mat.right *= oa->scale.x;
        frame->mat.up *= oa->scale.y;
        frame->mat.at *= oa->scale.z;
    }
    frame->mode |= k_XENTMOTION_FRAME_ROT;
    return done;
}

void xEntMechMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame) {
    const xEntMechData& a = motion->asset->mech;
    xEntMechMotion& mech = motion->mech;
    const bool returns = (a.flags & k_XENTMOTIONMECH_RETURNS) != 0;
    const bool once = (a.flags & k_XENTMOTIONMECH_ONCE) != 0;
    frame->mode = 0;
    bool done = false;
    // A phase done at the far end: return, stop, or wait to begin again.
    auto atFarEnd = [&](bool waitAlways) {
        // Returning wins over stopping; with both set, the stop takes effect after the way back,
        // as UNDONE.
        if (returns) {
            mech.state = k_XENTMECH_WAIT_RETURN;
            negateSpeeds(mech);
        } else if (once) {
            mech.state = k_XENTMECH_DONE;
        } else if (waitAlways || a.post_ret_delay != 0.0f) {
            mech.state = k_XENTMECH_WAIT_AGAIN;
        }
    };
    switch (mech.state) {
    case k_XENTMECH_SLIDE_FORTH:
        done = xEntSldMove(motion, sc, dt, frame);
        if (a.type == k_XENTMOTIONMECH_SLIDE_ROT) xEntRotMove(motion, sc, dt, frame);
        if (!done) break;
        if (a.type == k_XENTMOTIONMECH_SLIDE_THEN_ROT)
            mech.state = k_XENTMECH_ROT_FORTH;
        else
            atFarEnd(true);
        break;
    case k_XENTMECH_ROT_FORTH:
        done = xEntRotMove(motion, sc, dt, frame);
        if (!done) break;
        // Without a delay a turn that neither returns nor stops turns on.
        if (a.type == k_XENTMOTIONMECH_ROT_THEN_SLIDE)
            mech.state = k_XENTMECH_SLIDE_FORTH;
        else
            atFarEnd(false);
        break;
    case k_XENTMECH_WAIT_RETURN:
        if (motion->tmr >= a.ret_delay) {
            mech.state = isMechSlideBackFirst(a.type) ? k_XENTMECH_SLIDE_BACK : k_XENTMECH_ROT_BACK;
            done = true;
        }
        break;
    case k_XENTMECH_SLIDE_BACK:
        done = xEntSldMove(motion, sc, dt, frame);
        if (a.type == k_XENTMOTIONMECH_SLIDE_ROT) xEntRotMove(motion, sc, dt, frame);
        if (!done) break;
        mech.state = a.type == k_XENTMOTIONMECH_ROT_THEN_SLIDE ? k_XENTMECH_ROT_BACK
                     : once                                    ? k_XENTMECH_UNDONE
                                                               : k_XENTMECH_WAIT_AGAIN;
        break;
    case k_XENTMECH_ROT_BACK:
        done = xEntRotMove(motion, sc, dt, frame);
        if (!done) break;
        mech.state = a.type == k_XENTMOTIONMECH_SLIDE_THEN_ROT ? k_XENTMECH_SLIDE_BACK
                     : once                                    ? k_XENTMECH_UNDONE
                                                               : k_XENTMECH_WAIT_AGAIN;
        break;
    case k_XENTMECH_WAIT_AGAIN:
        if (motion->tmr >= a.post_ret_delay) {
            // A mechanism that does not return starts again from where it stands, since the reset
            // reads the current place: a slide of 6 goes from 0 to 6, then to 12.
            xEntMotionReset(motion, sc);
            xEntMotionRun(motion);
            done = true;
        }
        break;
    default:
        break;
    }
    // A new phase starts at zero; the part of dt left over from the old one is dropped.
    motion->tmr = done ? 0.0f : motion->tmr + dt;
}

namespace {

// The phase time of the current slide or turn.
float phaseTime(const xEntMotion* motion, bool slide) {
    return slide ? motion->asset->mech.sld_tm : motion->asset->mech.rot_tm;
}

}  // namespace

void xEntMechForward(xEntMotion* motion) {
    xEntMotionRun(motion);
    xEntMechMotion& mech = motion->mech;
    const uint8_t kind = motion->asset->mech.type;
    switch (mech.state) {
    case k_XENTMECH_SLIDE_BACK:
        mech.state = k_XENTMECH_SLIDE_FORTH;
        negateSpeeds(mech);
        // Mirrors the time: 1.5 into a return of 4 is 2.5 into the way out. The ramps swap along
        // with it, so place and speed carry over.
        motion->tmr = phaseTime(motion, true) - motion->tmr;
        break;
    case k_XENTMECH_ROT_BACK:
        mech.state = k_XENTMECH_ROT_FORTH;
        negateSpeeds(mech);
        motion->tmr = phaseTime(motion, false) - motion->tmr;
        break;
    case k_XENTMECH_UNDONE:
        negateSpeeds(mech);
        motion->tmr = 0.0f;
        mech.state = isMechSlideFirst(kind) ? k_XENTMECH_SLIDE_FORTH : k_XENTMECH_ROT_FORTH;
        break;
    default:
        break;
    }
}

void xEntMechReverse(xEntMotion* motion) {
    xEntMotionRun(motion);
    xEntMechMotion& mech = motion->mech;
    const uint8_t kind = motion->asset->mech.type;
    switch (mech.state) {
    case k_XENTMECH_SLIDE_FORTH:
        mech.state = k_XENTMECH_SLIDE_BACK;
        negateSpeeds(mech);
        motion->tmr = phaseTime(motion, true) - motion->tmr;
        break;
    case k_XENTMECH_ROT_FORTH:
        mech.state = k_XENTMECH_ROT_BACK;
        negateSpeeds(mech);
        motion->tmr = phaseTime(motion, false) - motion->tmr;
        break;
    case k_XENTMECH_DONE:
        // DONE was reached without negating the speeds, unlike WAIT_RETURN, so it happens here; a
        // mechanism already waiting to return is left as it is.
        negateSpeeds(mech);
        motion->tmr = 0.0f;
        mech.state = isMechSlideBackFirst(kind) ? k_XENTMECH_SLIDE_BACK : k_XENTMECH_ROT_BACK;
        break;
    default:
        break;
    }
}

// Shifts the stored world places for an owner moved from outside; without this the steps that aim
// at an end place would pull it back. Move points are separate objects and are not touched.
void xEntMotionTranslate(xEntMotion* motion, const xVec3* dpos, xMat4x3* dmat) {
    auto point = [&](xVec3& p) {
        if (dmat)
            xMat4x3Toworld(&p, dmat, &p);
        else if (dpos)
            p += *dpos;
    };
    switch (motion->type) {
    case k_XENTMOTIONTYPE_ER:
        point(motion->er.a);
        point(motion->er.b);
        break;
    case k_XENTMOTIONTYPE_ORBIT:
        point(motion->orb.orig);
        point(motion->orb.c);
        break;
    case k_XENTMOTIONTYPE_PEN:
        point(motion->pen.top);
        if (dmat)
            xMat4x3Mul(&motion->pen.base, &motion->pen.base, dmat);
        else if (dpos)
            motion->pen.base.pos += *dpos;
        break;
    case k_XENTMOTIONTYPE_MECH:
        point(motion->mech.apos);
        point(motion->mech.bpos);
        // A direction turns with the matrix but has no place to shift, so dpos does not affect it.
        if (dmat) xMat3x3RMulVec(&motion->mech.dir, dmat, &motion->mech.dir);
        break;
    default:
        break;
    }
}
