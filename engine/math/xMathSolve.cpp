/*
 * Solves quadratics and cubics for their real roots and steps one-dimensional motion under
 * acceleration. The solvers return how many roots they wrote and leave the other outputs
 * untouched; a cubic whose leading coefficient is 0 is handed to the quadratic solver. The motion
 * functions update x and v in place over one step dt, towards a target position, towards a speed
 * or to rest. xAccelMoveTime instead gives the duration of a whole move in closed form.
 */
#include "engine/math/xMath.h"

#include <cmath>

namespace {
bool negative(float v)
{
    return v < 0.0f;
}

float signed_cbrt(float z)
{
    const float third = 1.0f / 3.0f;
    // A fractional power of a negative number is not real, so the sign is taken out first: -8
    // gives -2.
    return z >= 0.0f ? xpow(z, third) : -xpow(-z, third);
}
} // namespace

int xMathSolveQuadratic(float a, float b, float c, float* x1, float* x2)
{
    if (a == 0.0f)
    {
        if (b == 0.0f)
            return 0;
        *x1 = -c / b;
        return 1;
    }
    float d = b * b - 4.0f * a * c;
    if (d < 0.0f)
        return 0;
    float k = 1.0f / (2.0f * a);
    *x1 = -b * k;
    if (d == 0.0f)
        return 1;
    *x2 = *x1;
    float s = k * xsqrt(d);
    // s has the sign of a, so the two branches keep x1 the smaller root in either case.
    // Coefficients 1, -3, 2 give d = 1 and s = 0.5, hence roots 1 and 2.
    if (a > 0.0f)
    {
        *x1 -= s;
        *x2 += s;
    }
    else
    {
        *x1 += s;
        *x2 -= s;
    }
    return 2;
}

int xMathSolveCubic(float a, float b, float c, float d, float* x1, float* x2, float* x3)
{
    if (a == 0.0f)
        return xMathSolveQuadratic(b, c, d, x1, x2);
    if (a != 1.0f)
    {
        b /= a;
        c /= a;
        d /= a;
    }
    // Substituting x = y - b / 3 removes the square term and leaves y^3 + p * y + q = 0;
    // subtracting shift later turns y back into x.
    float p = (3.0f * c - b * b) * (1.0f / 3.0f);
    float q = (2.0f * b * b * b - 9.0f * b * c + 27.0f * d) * (1.0f / 27.0f);
    float disc = q * q / 4.0f + p * p * p / 27.0f;
    // Rounding can leave a repeated root with a tiny non-zero discriminant, so values near 0 are
    // treated as 0.
    if (std::fabs(disc) < 0.000001f)
        disc = 0.0f;
    float shift = b / 3.0f;
    if (disc > 0.0f)
    {
        float s = xsqrt(disc);
        float u = -q / 2.0f + s;
        float w = -q / 2.0f - s;
        *x1 = signed_cbrt(u) + signed_cbrt(w) - shift;
        return 1;
    }
    if (disc < 0.0f)
    {
        // A negative disc implies a negative p, so this root is real. Coefficients 1, -6, 11, -6
        // give p = -1, q = 0 and theta = 30 degrees, then x1 = 3, x2 = 1, x3 = 2: the largest,
        // smallest and middle root.
        float r = xsqrt(-p / 3.0f);
        float theta = xatan2(xsqrt(-disc), -q / 2.0f) / 3.0f;
        float cs = icos(theta);
        float sn = isin(theta);
        const float root3 = 1.7320508f;
        *x1 = 2.0f * r * cs - shift;
        *x2 = -r * (cs + root3 * sn) - shift;
        *x3 = -r * (cs - root3 * sn) - shift;
        return 3;
    }
    float n = signed_cbrt(-q / 2.0f);
    *x1 = 2.0f * n - shift;
    *x2 = -n - shift;
    return 2;
}

void xAccelMove(float& x, float& v, float accel, float dt, float target, float maxspeed)
{
    float d = target - x;
    // Standing still or moving away gets a huge time to target, so the test below does not choose
    // braking.
    bool approaching = !(std::fabs(v) < 0.001f || negative(v) != negative(d));
    float timeToTarget = approaching ? d / v : 1e38f;
    float timeToStop = std::fabs(v / accel);

    if (timeToTarget < timeToStop)
        accel = -accel;
    if (d < 0.0f)
        accel = -accel;

    float dv = accel * dt;
    float u = v;
    float w = u + dv;
    float extra;
    if (std::fabs(w) <= maxspeed)
    {
        v = w;
        extra = dv * dt / 2.0f;
    }
    else if (std::fabs(u) <= maxspeed)
    {
        v = range_limit(w, -maxspeed, maxspeed);
        extra = v == u ? 0.0f : (v - u) * (v - u) / (2.0f * accel);
    }
    else if (negative(dv) != negative(w))
    {
        // Over the limit but slowing down, so the change is let through; the last branch holds the
        // speed rather than let it grow further.
        v = w;
        extra = dv * dt / 2.0f;
    }
    else
    {
        v = u;
        extra = 0.0f;
    }

    float step = u * dt + extra;
    if (timeToTarget > timeToStop)
    {
        // The step would pass the target, so it is cut to end there at rest. A body already
        // resting on the target also lands here, which cancels the push it was just given.
        if (negative(step) == negative(d) && std::fabs(step) > std::fabs(d))
        {
            v = 0.0f;
            step = d;
        }
    }
    else if (negative(step) != negative(d))
    {
        v = 0.0f;
        step = d;
    }
    x += step;
}

void xAccelMove(float& x, float& v, float accel, float dt, float speed)
{
    if (std::fabs(v) > std::fabs(speed))
        accel = v >= 0.0f ? -std::fabs(accel) : std::fabs(accel);
    // The goal speed takes its sign from accel; the sign the caller gave it is ignored.
    speed = accel < 0.0f ? -std::fabs(speed) : std::fabs(speed);

    float dv = accel * dt;
    float delta = speed - v;
    if (std::fabs(delta) < std::fabs(dv))
    {
        x += v * dt + delta * delta / (2.0f * accel);
        v = speed;
    }
    else
    {
        x += v * dt + accel * dt * dt / 2.0f;
        v += dv;
    }
}

void xAccelStop(float& x, float& v, float decel, float dt)
{
    if (v >= -0.00001f && v <= 0.00001f)
        return;
    decel = v > 0.0f ? -std::fabs(decel) : std::fabs(decel);
    float next = v + decel * dt;
    if (negative(next) == negative(v))
    {
        x += v * dt + decel * dt * dt / 2.0f;
        v = next;
        return;
    }
    // The speed would change sign within this step, so the body travels only its stopping
    // distance. decel opposes v, hence the subtraction: v = 1 with decel = -2 adds 0.25 to x.
    if (std::fabs(decel) > 0.00001f)
        x -= v * v / (2.0f * decel);
    v = 0.0f;
}

float xAccelMoveTime(float distance, float accel, float, float maxspeed)
{
    // A move ramps up, cruises and ramps down symmetrically, so half of it is timed and doubled.
    // Distance 10, accel 2 and maxspeed 2 give t1 = 1, d1 = 1 and 2 * (1 + 4 / 2) = 6. If the ramp
    // fills the half, maxspeed plays no part.
    float t1 = maxspeed / accel;
    float d1 = accel * t1 * t1 / 2.0f;
    float half = distance / 2.0f;
    if (d1 < half)
        return 2.0f * (t1 + (half - d1) / maxspeed);
    return 2.0f * xsqrt(distance / accel);
}
