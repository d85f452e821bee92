/*
 * Checks the scalar math helpers against worked values: roots and angles, interpolation, random
 * numbers, equation solvers, accelerated motion and piecewise polynomials. Many cases sit where
 * float rounding or a range limit decides the result. The random functions share one global seed,
 * so each of those tests sets it before drawing. The motion functions change position and speed
 * through references, so the tests set both again before a new case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/xMath.h"

namespace {

// Inputs that are zero, negative or infinite come back unchanged, so a negative input gives
// neither NaN nor zero.
TEST(xsqrt, KeepsNonPositiveAndInfiniteInputs)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float in;
        float out;
    } cases[] = {{-4.0f, -4.0f}, {0.0f, 0.0f}, {inf, inf}, {-inf, -inf}};
    for (const Case& c : cases)
        EXPECT_EQ(xsqrt(c.in), c.out) << c.in;
}

TEST(xsqrt, IsCloseToTheTrueRoot)
{
    for (float x : {1e-6f, 0.25f, 2.0f, 4.0f, 12345.0f, 1e8f})
        EXPECT_NEAR(xsqrt(x), std::sqrt(x), std::sqrt(x) * 1e-6f) << x;
}

TEST(xsqrt, CapsWhenTheReciprocalVanishes)
{
    // The true root is 1000000, but its reciprocal is so small that a fixed 100000 is returned
    // instead.
    EXPECT_EQ(xsqrt(1e12f), 100000.0f);
}

TEST(xatan2, QuadrantsLieInOneTurn)
{
    struct Case
    {
        float y, x, angle;
    } cases[] = {
        {0.0f, 1.0f, 0.0f},           {1.0f, 1.0f, xPi / 4},         {1.0f, 0.0f, xHalfPi},
        {1.0f, -1.0f, 3 * xPi / 4},   {0.0f, -1.0f, xPi},            {-1.0f, -1.0f, 5 * xPi / 4},
        {-1.0f, 0.0f, 4.712389f},     {-1.0f, 1.0f, 7 * xPi / 4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(xatan2(c.y, c.x), c.angle, 1e-6f) << c.y << "," << c.x;
}

// Floats near 2 pi are about 4.8e-7 apart, so adding a full turn to -1e-7 rounds to 2 pi itself.
// Such angles have to become 0, and a positive zero even for an input of -0.
TEST(xatan2, TinyNegativeAnglesStayBelowAFullTurn)
{
    for (float y : {-1e-9f, -1e-30f, -0.0f, -1e-7f})
    {
        float a = xatan2(y, 1.0f);
        EXPECT_GE(a, 0.0f) << y;
        EXPECT_FALSE(std::signbit(a)) << y;
        EXPECT_LT(a, xTwoPi) << y;
    }
}

TEST(Angles, ClampRules)
{
    // The fast version takes off a single turn, so 5 pi gives 3 pi, still out of range. The full
    // version brings it down to pi.
    EXPECT_NEAR(xAngleClampFast(5 * xPi), 3 * xPi, 1e-5f);
    EXPECT_NEAR(xAngleClamp(5 * xPi), xPi, 1e-5f);
    EXPECT_NEAR(xAngleClamp(-xHalfPi), 3 * xHalfPi, 1e-6f);
    EXPECT_LT(xAngleClamp(-1e-9f), xTwoPi);
    // The range includes -pi but not pi, so both ends of the half turn give the same value.
    EXPECT_FLOAT_EQ(xDangleClamp(xPi), -xPi);
    EXPECT_FLOAT_EQ(xDangleClamp(-xPi), -xPi);
    EXPECT_NEAR(xDangleClamp(3 * xHalfPi), -xHalfPi, 1e-6f);
    // A negative full turn comes back as a full turn and not as 0, so the result can reach the
    // upper end.
    EXPECT_FLOAT_EQ(xrmod(-xTwoPi), xTwoPi);
    EXPECT_FLOAT_EQ(xrmod(0.5f), 0.5f);
    EXPECT_NEAR(xrmod(xTwoPi + 1.0f), 1.0f, 1e-5f);
}

TEST(Interpolation, CurvesAndBytes)
{
    EXPECT_FLOAT_EQ(LERP(0.25f, 2.0f, 6.0f), 3.0f);
    EXPECT_EQ(LERP(0.5f, uint8_t{10}, uint8_t{20}), 15);
    EXPECT_EQ(LERP(0.5f, uint8_t{20}, uint8_t{10}), 15);
    // The change is cut to a whole number before it is added: 0.99 * 255 = 252.45 becomes 252.
    // Going down, 255 - 252 gives 3, so both directions round towards the start value.
    EXPECT_EQ(LERP(0.99f, uint8_t{0}, uint8_t{255}), 252);
    EXPECT_EQ(LERP(0.99f, uint8_t{255}, uint8_t{0}), 3);
    EXPECT_FLOAT_EQ(EASE(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(EASE(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(SMOOTH(0.5f, 2.0f, 4.0f), 3.0f);
    // Below one half the curve is 2 * 0.25 * 0.25 = 0.125, and above it the mirror image, 1 -
    // 0.125 = 0.875.
    EXPECT_FLOAT_EQ(xSCurve(0.25f), 0.125f);
    EXPECT_FLOAT_EQ(xSCurve(0.75f), 0.875f);
    // When the limits are the wrong way round, the lower limit wins.
    EXPECT_EQ(range_limit(5.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(range_limit(15, 0, 10), 10);
    iColor_tag c = xColorFromRGBA(1, 2, 3, 4);
    EXPECT_EQ(c.r, 1);
    EXPECT_EQ(c.a, 4);
}

// The step is seed * 1103515245 + 12345 modulo 2^32, so seed 0 draws 12345. The draw is also the
// next seed.
TEST(Random, KnownSequenceAfterSeedZero)
{
    xsrand(0);
    EXPECT_EQ(xrand(), 12345u);
    EXPECT_EQ(xrand(), 3554416254u);
    EXPECT_EQ(xrand(), 2802067423u);
}

TEST(Random, SameSeedSameSequence)
{
    xsrand(0xDEADBEEF);
    uint32_t first[16];
    for (uint32_t& v : first)
        v = xrand();
    xsrand(0xDEADBEEF);
    for (uint32_t v : first)
        EXPECT_EQ(xrand(), v);
}

// No other test of this program starts the math module, so the first call
// here is its first start.
TEST(Random, InitResetsTheSeedOnce)
{
    xsrand(77);
    xMathInit();
    EXPECT_EQ(rndseed, 0u);
    xsrand(77);
    // The second start must leave the seed alone, or a late call would restart a sequence already
    // in use.
    xMathInit();
    EXPECT_EQ(rndseed, 77u);
}

// The seed whose next draw is 0xFFFFFFFF, found by inverting the step.
uint32_t seed_before(uint32_t draw)
{
    uint32_t a = 1103515245u;
    // An odd number is its own inverse in the lowest 3 bits. The correct bits then grow to 6, 12,
    // 24 and 48, so five steps more than cover the 32 bits. Unsigned overflow supplies the modulo.
    uint32_t inv = a; // Newton iteration doubles the correct low bits each step.
    for (int i = 0; i < 5; ++i)
        inv *= 2u - a * inv;
    return (draw - 12345u) * inv;
}

TEST(Random, UniformStaysBelowOne)
{
    // Floats just below 2^32 are 256 apart, so 0xFFFFFF80 and above round up to 2^32, and a plain
    // division would give 1. 0xFFFFFF7F is the largest draw that rounds down.
    for (uint32_t draw : {0xFFFFFFFFu, 0xFFFFFF80u, 0xFFFFFF7Fu, 0x80000000u, 0u})
    {
        xsrand(seed_before(draw));
        float u = xurand();
        ASSERT_EQ(rndseed, draw);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f) << std::hex << draw;
        // An index picked as floor(u * n) must stay below n. The product is rounded too, so it is
        // checked for its own sake.
        for (int n : {1, 2, 3, 7, 10, 100, 1000, 65535, 1 << 20})
            EXPECT_LT(static_cast<int>(std::floor(u * static_cast<float>(n))), n) << n;
    }
}

TEST(Random, UniformDrawsCoverTheRange)
{
    xsrand(12345);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 10000; ++i)
    {
        float u = xurand();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

// With a = 0 the equation is linear: 2x - 4 = 0 has the one root 2. Two roots come in ascending
// order even when a is negative, and a double root is counted once.
TEST(Solvers, Quadratic)
{
    struct Case
    {
        float a, b, c;
        int roots;
        float x1, x2;
    } cases[] = {
        {0, 0, 5, 0, 0, 0}, {0, 2, -4, 1, 2, 0}, {1, -3, 2, 2, 1, 2},
        {-1, 3, -2, 2, 1, 2}, {1, 0, 1, 0, 0, 0}, {1, -2, 1, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        // Roots beyond the returned count are not checked, so a caller should not rely on what
        // they hold.
        float x1 = -99, x2 = -99;
        ASSERT_EQ(xMathSolveQuadratic(c.a, c.b, c.c, &x1, &x2), c.roots) << c.a << c.b << c.c;
        if (c.roots >= 1)
        {
            EXPECT_NEAR(x1, c.x1, 1e-5f);
        }
        if (c.roots == 2)
        {
            EXPECT_NEAR(x2, c.x2, 1e-5f);
        }
    }
}

TEST(Solvers, Cubic)
{
    float x[3] = {};
    ASSERT_EQ(xMathSolveCubic(1, -6, 11, -6, &x[0], &x[1], &x[2]), 3);
    // Three roots come back as 3, 1, 2, so a caller that needs them in order has to sort them.
    EXPECT_NEAR(x[0], 3.0f, 1e-4f);
    EXPECT_NEAR(x[1], 1.0f, 1e-4f);
    EXPECT_NEAR(x[2], 2.0f, 1e-4f);

    ASSERT_EQ(xMathSolveCubic(2, 0, 0, -16, &x[0], &x[1], &x[2]), 1);
    EXPECT_NEAR(x[0], 2.0f, 1e-4f);

    ASSERT_EQ(xMathSolveCubic(1, 0, -3, 2, &x[0], &x[1], &x[2]), 2); // (x-1)^2 (x+2)
    EXPECT_NEAR(x[0], -2.0f, 1e-3f);
    EXPECT_NEAR(x[1], 1.0f, 1e-3f);

    // With no cubic term this is x^2 - 3x + 2 = 0, whose two roots are 1 and 2.
    ASSERT_EQ(xMathSolveCubic(0, 1, -3, 2, &x[0], &x[1], &x[2]), 2);
    EXPECT_NEAR(x[0], 1.0f, 1e-5f);
}

TEST(Motion, AccelMoveLandsOnTheTarget)
{
    float x = 0, v = 0;
    // Speeding up and braking at 10 over a distance of 1 takes 2 * sqrt(1 / 10), about 0.63
    // seconds. That fits in the step of 1, so position and speed are set exactly.
    xAccelMove(x, v, 10.0f, 1.0f, 1.0f, 100.0f);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST(Motion, AccelMoveRespectsTheSpeedLimit)
{
    float x = 0, v = 0;
    // 600 steps make 10 seconds. The way takes about 10 / 3 + 3 / 5 = 3.9 seconds, which leaves
    // time to settle at the target.
    for (int i = 0; i < 600; ++i)
    {
        xAccelMove(x, v, 5.0f, 1.0f / 60, 10.0f, 3.0f);
        EXPECT_LE(std::fabs(v), 3.0f);
    }
    EXPECT_NEAR(x, 10.0f, 0.05f);
    EXPECT_NEAR(v, 0.0f, 0.2f);
}

TEST(Motion, AccelToSpeed)
{
    float x = 0, v = 0;
    xAccelMove(x, v, 2.0f, 1.0f, 1.0f); // reaches the rate within the step
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(v, 1.0f);

    x = 0, v = 0;
    xAccelMove(x, v, 1.0f, 1.0f, 5.0f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(v, 1.0f);

    x = 0, v = 10;
    // The speed falls from 10 to 10 - 4 = 6, and the average of 8 over one second is the distance.
    xAccelMove(x, v, 4.0f, 1.0f, 2.0f); // above the limit: brakes
    EXPECT_FLOAT_EQ(v, 6.0f);
    EXPECT_FLOAT_EQ(x, 8.0f);
}

TEST(Motion, AccelStop)
{
    float x = 3, v = 0.000005f;
    xAccelStop(x, v, 1.0f, 1.0f);
    // A speed this small counts as standing still: neither value is touched, so the speed is not
    // set to zero.
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(v, 0.000005f);

    x = 0, v = 4;
    xAccelStop(x, v, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(v, 3.0f);
    EXPECT_FLOAT_EQ(x, 3.5f);

    x = 0, v = -2;
    // Stopping takes half a second, less than the step. The distance is 2 * 2 / (2 * 4) = 0.5, and
    // the speed must not turn positive.
    xAccelStop(x, v, 4.0f, 1.0f); // would cross zero: exact stopping distance
    EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_FLOAT_EQ(x, -0.5f);
}

TEST(Motion, MoveTime)
{
    // Reaching speed 2 and braking from it take 2 seconds and 2 units each. The other 96 units
    // take 48 seconds, 52 in all.
    EXPECT_FLOAT_EQ(xAccelMoveTime(100.0f, 1.0f, 0.0f, 2.0f), 52.0f);
    // The limit of 100 is not reached here, so the time is that of speeding up for half the way
    // and braking for the other half.
    EXPECT_NEAR(xAccelMoveTime(10.0f, 1.0f, 1e9f, 100.0f), 2.0f * std::sqrt(10.0f), 1e-4f);
}

TEST(FuncPiece, EndPointsAndChain)
{
    xFuncPiece second = {};
    xFuncPiece first = {};
    // A line from (2, 1) to (4, 5) has slope 2, so it gives 3 at x = 3.
    xFuncPiece_EndPoints(&first, 2.0f, 4.0f, 1.0f, 5.0f);
    xFuncPiece_EndPoints(&second, 4.0f, 6.0f, 5.0f, 5.0f);
    first.next = &second;
    EXPECT_FLOAT_EQ(first.end, 4.0f);

    xFuncPiece* used = nullptr;
    EXPECT_FLOAT_EQ(xFuncPiece_Eval(&first, 3.0f, &used), 3.0f);
    EXPECT_EQ(used, &first);
    // Slightly past the end still belongs to the first piece, so rounding at a joint does not
    // switch pieces too early.
    EXPECT_NEAR(xFuncPiece_Eval(&first, 4.000005f, &used), 5.0f, 1e-4f);
    EXPECT_EQ(used, &first);
    EXPECT_FLOAT_EQ(xFuncPiece_Eval(&first, 5.0f, &used), 5.0f);
    EXPECT_EQ(used, &second);
    // Beyond the last piece there is no value: the result is 0, and the null piece tells it apart
    // from a real 0.
    EXPECT_EQ(xFuncPiece_Eval(&first, 7.0f, &used), 0.0f);
    EXPECT_EQ(used, nullptr);
}

TEST(FuncPiece, TaylorShift)
{
    xFuncPiece p = {{1, 2, 3, 0, 0}, 10.0f, 2, nullptr};
    xFuncPiece q;
    // Expanding gives 1 + 2 + 3 = 6, then 2 + 2 * 3 = 8, then 3. The end moves back by the same
    // shift, from 10 to 9.
    xFuncPiece_ShiftPiece(&q, &p, 1.0f); // 1 + 2(x+1) + 3(x+1)^2
    EXPECT_FLOAT_EQ(q.coef[0], 6.0f);
    EXPECT_FLOAT_EQ(q.coef[1], 8.0f);
    EXPECT_FLOAT_EQ(q.coef[2], 3.0f);
    EXPECT_EQ(q.order, 2);
    EXPECT_FLOAT_EQ(q.end, 9.0f);
    for (float x : {-2.0f, 0.5f, 3.0f})
        EXPECT_NEAR(xFuncPiece_Eval(&q, x, nullptr), 1 + 2 * (x + 1) + 3 * (x + 1) * (x + 1), 1e-4f);
}

} // namespace
