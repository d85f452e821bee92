// Paddles: blades that rest at one of their orientations and turn to the
// next or the previous one when pushed, or bump and spring back when they
// may not turn that way.
#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/model/xModel.h"
#include "game/event/zEntEvent.h"
#include "game/worldobj/zPlatform.h"
#include "game/worldobj/zPlatformInternal.h"

namespace {

enum : uint32_t {
    kPaddleHitLeft = 361,
    kPaddleHitRight = 362,
};

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kBumpTime = 0.2f;

const zPlatformPaddle& paddleOf(const zPlatform* plat) { return plat->passet->paddle; }

// Entry n of the angle table, n within what the table holds.
float angle(const zPlatform* plat, int32_t n)
{
    if (n < 0) n = 0;
    if (n > kPaddleMaxOrient) n = kPaddleMaxOrient;
    return paddleOf(plat).orient[n];
}

// The target and start angles of the present turn or bump.
void ends(const zPlatform* plat, float* target, float* start)
{
    const int32_t count = zPlatformPaddleCount(plat);
    const int32_t i = plat->ctr;
    *target = angle(plat, i + 1);
    if (plat->state == ZPLATFORM_PADDLE_TURN_BACK || plat->state == ZPLATFORM_PADDLE_BUMP_BACK) {
        *start = i + 1 == count ? angle(plat, 0) : angle(plat, i + 2);
    } else if (i == 0) {
        // Reached by wrapping past the last orientation.
        *target = angle(plat, 0);
        *start = angle(plat, count);
    } else {
        *start = angle(plat, i);
    }
}

// The phase times of a turn through the distance: a trapezoid of speed, or a
// triangle when the distance is too short to reach the top speed; a ramp of
// no time is left out. The top speed actually reached comes back.
float turnPhases(float dist, float top, float accel, float decel, float* t)
{
    t[0] = t[1] = t[2] = 0.0f;
    if (top <= 0.0f) return 0.0f;
    const float ramps = 0.5f * top * (accel + decel);
    if (dist >= ramps) {
        t[0] = accel;
        t[1] = (dist - ramps) / top;
        t[2] = decel;
        return top;
    }
    // Both ramps at their full rates (top / time), meeting at the peak.
    const float peak = std::sqrt(2.0f * dist * top / (accel + decel));
    t[0] = accel * peak / top;
    t[2] = decel * peak / top;
    return peak;
}

// How far along a turn is at the elapsed time, as a share of the distance.
float covered(float dist, float top, float accel, float decel, const float* t, float peak, float remaining)
{
    if (dist <= 0.0f || top <= 0.0f) return 1.0f;
    const float total = t[0] + t[1] + t[2];
    const float e = total - remaining;
    float d;
    if (e < t[0]) {
        d = 0.5f * (top / accel) * e * e;
    } else if (e < t[0] + t[1]) {
        d = 0.5f * peak * t[0] + peak * (e - t[0]);
    } else {
        const float rate = decel > 0.0f ? top / decel : 0.0f;
        d = dist - 0.5f * rate * remaining * remaining;
    }
    const float f = d / dist;
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

void startRotate(zPlatform* plat, int32_t dir, int32_t bumpOnly)
{
    const int32_t count = zPlatformPaddleCount(plat);
    if (bumpOnly) {
        plat->state = dir > 0 ? ZPLATFORM_PADDLE_BUMP_FORWARD : ZPLATFORM_PADDLE_BUMP_BACK;
    } else if (dir > 0) {
        plat->state = ZPLATFORM_PADDLE_TURN_NEXT;
        plat->ctr = plat->ctr + 1 >= count ? 0 : plat->ctr + 1;
    } else {
        plat->state = ZPLATFORM_PADDLE_TURN_BACK;
        plat->ctr = plat->ctr - 1 < 0 ? count - 1 : plat->ctr - 1;
    }
    float t[3];
    SolvePaddleMotion(plat, t, -1.0f);
    plat->tmr = t[0] + t[1] + t[2];
}

float absf(float v) { return std::fabs(v); }

// Mostly vertical: no push from above or below.
bool vertical(const xVec3& v) { return absf(v.y) > absf(v.x) && absf(v.y) > absf(v.z); }

}  // namespace

int32_t zPlatformPaddleCount(const zPlatform* plat)
{
    const int32_t n = paddleOf(plat).orientCount;
    return n < 1 ? 1 : n > kPaddleMaxOrient ? kPaddleMaxOrient : n;
}

int32_t zPlatformPaddleStart(const zPlatform* plat)
{
    const int32_t i = paddleOf(plat).startOrient;
    const int32_t count = zPlatformPaddleCount(plat);
    return i < 0 ? 0 : i >= count ? count - 1 : i;
}

float SolvePaddleMotion(zPlatform* plat, float* phaseTimes, float remaining)
{
    float scratch[3];
    float* t = phaseTimes ? phaseTimes : scratch;
    t[0] = t[1] = t[2] = 0.0f;
    if (plat->state == ZPLATFORM_PADDLE_IDLE) return angle(plat, plat->ctr + 1);
    float target = 0.0f, start = 0.0f;
    ends(plat, &target, &start);
    if (plat->state == ZPLATFORM_PADDLE_BUMP_BACK || plat->state == ZPLATFORM_PADDLE_BUMP_FORWARD) {
        t[1] = kBumpTime;
        if (remaining < 0.0f) return target;
        // Up to 10 degrees past the rest and back over 0.2 s.
        const float u = remaining > 0.5f * kBumpTime ? kBumpTime - remaining : remaining;
        return target + (target >= start ? 100.0f : -100.0f) * u;
    }
    const zPlatformPaddle& pd = paddleOf(plat);
    const float dist = absf(target - start);
    const float peak = turnPhases(dist, pd.speed, pd.accelTime, pd.decelTime, t);
    if (remaining < 0.0f) return start;
    return start + (target - start) * covered(dist, pd.speed, pd.accelTime, pd.decelTime, t, peak, remaining);
}

void zPlatform_PaddleStartRotate(xEnt* ent, int32_t direction, int32_t bumpOnly)
{
    startRotate(reinterpret_cast<zPlatform*>(ent), direction, bumpOnly);
}

void zPlatformPaddleUpdate(zPlatform* plat, float dt)
{
    if (plat->tmr == 0.0f) return;
    plat->tmr -= dt;
    // A turn ending exactly on 0 ends too: a paddle left turning would take
    // no push again.
    if (plat->tmr <= 0.0f) {
        plat->tmr = 0.0f;
        plat->state = ZPLATFORM_PADDLE_IDLE;
    }
    const float deg = SolvePaddleMotion(plat, nullptr, plat->tmr);
    xEnt& ent = plat->ent;
    if (!ent.model || !ent.asset) return;
    xMat4x3* m = xModelGetFrame(ent.model);
    xMat3x3 turn, rest;
    xMat3x3RotY(&turn, deg * kDegToRad);
    xMat3x3Euler(&rest, &ent.asset->ang);
    xMat3x3Mul(m, &turn, &rest);
    m->right *= ent.asset->scale.x;
    m->up *= ent.asset->scale.y;
    m->at *= ent.asset->scale.z;
}

void zPlatformPaddleRun(zPlatform* plat, const float* params)
{
    const int32_t dir = int32_t(params[0]);
    const int32_t count = zPlatformPaddleCount(plat);
    if (dir == 0) {
        const int32_t index = int32_t(params[1]);
        if (index < 0 || index >= count) return;
        plat->tmr = 1e-9f;
        plat->state = ZPLATFORM_PADDLE_TURN_NEXT;
        plat->ctr = index;
        return;
    }
    if (plat->state != ZPLATFORM_PADDLE_IDLE) return;
    if (!(paddleOf(plat).flags & ZPLATFORM_PADDLE_WRAPS)) {
        if (dir > 0 && plat->ctr == count - 1) return;
        if (dir < 0 && plat->ctr == 0) return;
    }
    startRotate(plat, dir, int32_t(params[1]));
}

int32_t zPlatform_PaddleCollide(xCollis* coll, const xVec3* pos, const xVec3* dir, uint32_t worldNormal)
{
    if (!coll || !pos || !dir || !coll->object || !(coll->object->flags & XBASE_ENTITY)) return 0;
    xEnt* ent = reinterpret_cast<xEnt*>(coll->object);
    if (ent->base.baseType != 6 || ent->subtype != ZPLATFORM_PADDLE || !ent->model) return 0;
    zPlatform* plat = reinterpret_cast<zPlatform*>(ent);
    if (plat->state != ZPLATFORM_PADDLE_IDLE) return 0;

    const xMat4x3* m = xModelGetFrame(ent->model);
    xVec3 n = coll->normal;
    if (worldNormal) xMat3x3Tolocal(&n, m, &coll->normal);
    xVec3 p, d;
    xMat4x3Tolocal(&p, m, pos);
    xMat3x3Tolocal(&d, m, dir);
    if (vertical(n) || vertical(d)) return 0;
    xVec3 nn = n, dn = d;
    xVec3Normalize(&nn, &nn);
    xVec3Normalize(&dn, &dn);
    // Within 45 degrees of head-on.
    if (nn.dot(dn) > -0.7071f) return 0;

    xRay3 ray{};
    ray.origin = {pos->x, pos->y - 5.0f, pos->z};
    ray.dir = {0.0f, 1.0f, 0.0f};
    ray.min_t = 0.0f;
    ray.max_t = 10.0f;
    ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
    xCollis hit{};
    xRayHitsBound(&ray, &ent->bound, &hit);
    if (!(hit.flags & k_HIT_IT)) return 0;

    int32_t turn = (p.x > 0.0f) == (p.z > 0.0f) ? 1 : -1;
    if (!(absf(d.x) < absf(d.z))) turn = -turn;

    const uint32_t flags = paddleOf(plat).flags;
    const int32_t last = zPlatformPaddleCount(plat) - 1;
    const bool wraps = (flags & ZPLATFORM_PADDLE_WRAPS) != 0;
    bool bump;
    if (turn > 0)
        bump = !(flags & ZPLATFORM_PADDLE_FORWARD) || (!wraps && plat->ctr == last);
    else
        bump = !(flags & ZPLATFORM_PADDLE_BACKWARD) || (!wraps && plat->ctr == 0);
    if (!bump) zEntEvent(&ent->base, &ent->base, turn > 0 ? kPaddleHitLeft : kPaddleHitRight);
    startRotate(plat, turn, bump ? 1 : 0);
    return 1;
}
