/*
 * Scalar maths shared by the engine: a square root, thin wrappers over the C library, angle
 * wrapping, blends and eases, and the seed of the random sequence. The angle routines differ in
 * the range they return and in how far outside it an input may lie; xatan2 relies on the
 * single-turn one because an arc tangent is never more than half a turn out. Initialising zeroes
 * the seed the first time and does nothing after that.
 */
#include "engine/math/xMath.h"

#include <cmath>
#include <cstdlib>

uint32_t rndseed = 0;

namespace {
bool xmath_inited = false;
bool xmath_exited = false;

// Float rounding can carry a wrapped angle just below zero up to exactly 2pi.
float below_full_turn(float a)
{
    return a >= xTwoPi ? 0.0f : a;
}
} // namespace

float xsqrt(float x)
{
    if (x <= 0.0f || std::isinf(x))
        return x;
    // Stands in for the processor's estimate; one Newton step as on the console.
    float r = 1.0f / std::sqrt(x);
    // Newton's step toward 1/sqrt(x). At x = 4 the estimate 0.5 gives (3 - 1) * 0.25, which is 0.5
    // again.
    r = (3.0f - r * r * x) * (r * 0.5f);
    return r > 0.00001f ? 1.0f / r : 100000.0f;
}

float xasin(float x)
{
    return std::asin(x);
}

float xacos(float x)
{
    return std::acos(x);
}

float xexp(float x)
{
    return std::exp(x);
}

float xlog(float x)
{
    return std::log(x);
}

float xpow(float x, float y)
{
    return std::pow(x, y);
}

float xfmod(float x, float y)
{
    return std::fmod(x, y);
}

float xatof(const char* text)
{
    return static_cast<float>(std::atof(text));
}

float xatan2(float y, float x)
{
    float a = xAngleClampFast(std::atan2(y, x));
    // Minus zero compares equal to zero, so it is returned as plain 0.
    return a == 0.0f ? 0.0f : below_full_turn(a);
}

float xAngleClamp(float a)
{
    float r = std::fmod(a, xTwoPi);
    if (r < 0.0f)
        return below_full_turn(r + xTwoPi);
    return r;
}

float xAngleClampFast(float a)
{
    // Inputs must lie within a turn of the range: -7 comes back as about -0.72, still negative.
    if (a < 0.0f)
        return a + xTwoPi;
    if (a >= xTwoPi)
        return a - xTwoPi;
    return a;
}

float xDangleClamp(float a)
{
    // The remainder keeps the sign of a and is less than a turn, so one correction is enough: 4
    // becomes about -2.28.
    float r = std::fmod(a, xTwoPi);
    if (r >= xPi)
        return r - xTwoPi;
    if (r < -xPi)
        return r + xTwoPi;
    return r;
}

float xrmod(float a)
{
    // The factor is 1 / 2pi, so t counts turns: -0.25 gives three quarters of a turn.
    float t = a * 0.15915494f;
    if (t < 0.0f)
        return xTwoPi * (1.0f + t - std::ceil(t));
    if (t >= 1.0f)
        return xTwoPi * (t - std::floor(t));
    return a;
}

uint8_t LERP(float t, uint8_t a, uint8_t b)
{
    // Signed so that b may be below a: from 200 to 100 at t = 0.5 the step is -50 and the result
    // 150. The step is cut toward zero, and t is expected in 0 to 1.
    int span = static_cast<int>(b) - static_cast<int>(a);
    int step = static_cast<int>(t * static_cast<float>(span));
    return static_cast<uint8_t>(a + step);
}

float xSCurve(float x)
{
    if (x <= 0.5f)
        return 2.0f * x * x;
    float r = 1.0f - x;
    return 1.0f - 2.0f * r * r;
}

float xSCurve(float x, float k)
{
    if (!(k > 0.0f)) return x;
    // This divisor makes the parabola meet the straight part with equal height and slope. At k =
    // 0.25 it is 0.375, and both give about 0.167 at x = 0.25.
    const float d = 2.0f * k * (1.0f - k);
    if (x < k) return x * x / d;
    if (x > 1.0f - k) {
        const float r = 1.0f - x;
        return 1.0f - r * r / d;
    }
    return (x - 0.5f * k) / (1.0f - k);
}

void xMathInit()
{
    if (xmath_inited)
        return;
    xmath_inited = true;
    rndseed = 0;
}

void xMathExit()
{
    if (xmath_exited)
        return;
    xmath_exited = true;
}

void xsrand(uint32_t seed)
{
    rndseed = seed;
}

