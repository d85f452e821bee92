/*
 * Checks spline evaluation, derivatives and arc length on curves simple enough to work out by
 * hand. Most tests build a spline through straightLine, bentLine or AllocSpline3, optionally add
 * an arc table with xSpline3_ArcInit, and compare positions through expectVec. A spline parameter
 * counts segments, so 1.5 is the middle of the second one, except for the B-spline, whose
 * parameter runs along its knots. The splines come from the engine heap, which the fixture marks
 * and pops around each test.
 */
#include "engine/spline/xSpline.h"

#include "engine/memory/xMemMgr.h"
#include "tests/support/engine_env.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Registered during static initialisation, so the heap is ready before the first test runs;
// googletest owns and deletes the object.
const auto* const kHeaps = ::testing::AddGlobalTestEnvironment(new engineenv::HeapAndConsoleMemory);

class SplineTest : public ::testing::Test {
protected:
    // The tests free no spline themselves. Popping to this mark in TearDown ends their
    // allocations, so no spline may be kept from one test to the next.
    void SetUp() override { mark_ = xMemPushBase(); }
    void TearDown() override { xMemPopBase(mark_); }
    int32_t mark_ = 0;
};

void expectVec(const xVec3& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// A straight Bezier from (0,0,0) to (3,0,0) with its controls at the thirds:
// P(t) = (3t, 0, 0), constant speed.
xSpline3* straightLine() {
    const xVec3 pts[2] = {{0, 0, 0}, {3, 0, 0}};
    const xVec3 a[1] = {{1, 0, 0}}, b[1] = {{2, 0, 0}};
    return xSpline3_Bezier(pts, nullptr, 2, 0, a, b);
}

// Two segments: (0,0,0) -> (2,0,0) -> (2,4,0), each straight at constant speed.
xSpline3* bentLine() {
    const xVec3 pts[3] = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}};
    // Controls at the thirds make each segment's speed constant and equal to its length: 2 per
    // unit of parameter in the first, 4 in the second. Arc length 4 is therefore 2 into the second
    // segment, which is parameter 1.5.
    const xVec3 a[2] = {{2.0f / 3, 0, 0}, {2, 4.0f / 3, 0}}, b[2] = {{4.0f / 3, 0, 0}, {2, 8.0f / 3, 0}};
    return xSpline3_Bezier(pts, nullptr, 3, 0, a, b);
}

TEST_F(SplineTest, ParametersOutsideTheSegmentsClampToTheEnds) {
    xSpline3* s = straightLine();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->N, 1u);
    EXPECT_EQ(s->allocN, 1u);
    struct Case {
        float parameter;
        // A parameter of 1.7 is held at 1 and gives x = 3; NaN counts as the start.
        float x;
    } cases[] = {{1.7f, 3.0f}, {-3.0f, 0.0f}, {1.0f, 3.0f}, {0.0f, 0.0f}, {0.25f, 0.75f}, {NAN, 0.0f}, {1e30f, 3.0f}};
    for (const Case& c : cases) {
        // The nines lie off the curve, so an evaluation that leaves out unwritten cannot pass.
        xVec3 out{9, 9, 9};
        xSpline3_EvalSeg(s, c.parameter, 0, &out);
        SCOPED_TRACE(c.parameter);
        expectVec(out, c.x, 0, 0);
    }
}

TEST_F(SplineTest, AConstantSpeedSegmentHasALinearArcTable) {
    xSpline3* s = straightLine();
    xSpline3_ArcInit(s, 20);
    ASSERT_NE(s->arcTable, nullptr);
    EXPECT_EQ(s->arcSteps, 20u);
    // Entry n holds the length up to the end of step n, not its start: entry 0 is 0.15 and entry
    // 19 the full 3.
    for (uint32_t n = 0; n < 20; ++n) EXPECT_NEAR(s->arcTable[n], 3.0f * float(n + 1) / 20.0f, 1e-5f) << n;
    xVec3 out;
    // The result is the parameter found for the arc: 1.5 of a length of 3 gives 0.5. The third
    // argument picks the derivative order, 0 being the position.
    EXPECT_NEAR(xSpline3_EvalArcApprox(s, 1.5f, 0, &out), 0.5f, 1e-5f);
    expectVec(out, 1.5f, 0, 0);
    EXPECT_NEAR(xSpline3_EvalArcApprox(s, 1.2f, 1, &out), 0.4f, 1e-5f);
    expectVec(out, 3.0f, 0, 0);  // the derivative: constant velocity
}

TEST_F(SplineTest, ArcLengthZeroAndBeyondTheEndGiveTheEndPoints) {
    xSpline3* s = bentLine();
    xSpline3_ArcInit(s, 20);
    ASSERT_NE(s->arcTable, nullptr);
    // Two segments of 20 steps share one running table of 40 entries, so the last one is the whole
    // length, 2 + 4.
    EXPECT_NEAR(s->arcTable[39], 6.0f, 1e-4f);
    struct Case {
        float arc, parameter, x, y;
    } cases[] = {{0.0f, 0.0f, 0, 0}, {-1.0f, 0.0f, 0, 0},  {6.0f, 2.0f, 2, 4},
                 {50.0f, 2.0f, 2, 4}, {1.0f, 0.5f, 1, 0}, {4.0f, 1.5f, 2, 2}};
    for (const Case& c : cases) {
        xVec3 out{9, 9, 9};
        SCOPED_TRACE(c.arc);
        EXPECT_NEAR(xSpline3_EvalArcApprox(s, c.arc, 0, &out), c.parameter, 1e-4f);
        expectVec(out, c.x, c.y, 0, 1e-4f);
    }
}

TEST_F(SplineTest, ZeroStepsBuildOneStepPerSegment) {
    xSpline3* s = bentLine();
    // Zero steps are raised to one, which leaves one running total for each segment: 2, then 2 + 4
    // = 6.
    xSpline3_ArcInit(s, 0);
    EXPECT_EQ(s->arcSteps, 1u);
    ASSERT_NE(s->arcTable, nullptr);
    EXPECT_NEAR(s->arcTable[0], 2.0f, 1e-5f);
    EXPECT_NEAR(s->arcTable[1], 6.0f, 1e-5f);
}

// A rebuild that asks for more steps than the first build must not write
// past the first table.
TEST_F(SplineTest, ARebuildWithMoreStepsGetsATableLargeEnough) {
    xSpline3* s = bentLine();
    xSpline3_ArcInit(s, 2);
    float* first = s->arcTable;
    xSpline3_ArcInit(s, 2);
    EXPECT_EQ(s->arcTable, first);  // reused
    xSpline3_ArcInit(s, 40);
    // Two segments of 40 steps need 80 entries. Entry 39 closes the first segment at length 2, and
    // entry 79 closes the second at 6.
    ASSERT_GE(s->arcRoom, 80u);
    EXPECT_NEAR(s->arcTable[79], 6.0f, 1e-4f);
    EXPECT_NEAR(s->arcTable[39], 2.0f, 1e-4f);
}

// The total is the table's last entry, whatever the steps; nothing without a table.
TEST_F(SplineTest, TheArcTotalIsTheWholeLength) {
    xSpline3* s = bentLine();
    EXPECT_EQ(xSpline3_ArcTotal(s), 0.0f);
    for (uint32_t steps : {1u, 2u, 20u}) {
        xSpline3_ArcInit(s, steps);
        EXPECT_NEAR(xSpline3_ArcTotal(s), 6.0f, 1e-4f) << steps;
    }
    EXPECT_EQ(xSpline3_ArcTotal(nullptr), 0.0f);
}

TEST_F(SplineTest, WithoutAnArcTableTheArcIsTheParameter) {
    xSpline3* s = bentLine();
    xVec3 out;
    // With no table to search, 1.5 is used as the parameter itself: halfway along the second
    // segment, at (2, 2, 0). As an arc length it would have given (1.5, 0, 0).
    EXPECT_FLOAT_EQ(xSpline3_EvalArcApprox(s, 1.5f, 0, &out), 1.5f);
    expectVec(out, 2, 2, 0, 1e-4f);
}

TEST_F(SplineTest, MissingControlsBendTheCurveTowardTheOrigin) {
    const xVec3 pts[2] = {{8, 0, 0}, {0, 8, 0}};
    const xVec3 a[1] = {{5, 5, 5}};
    // One control array without the other counts as neither: the {5, 5, 5} is dropped and both
    // inner controls are zero. At t = 0.5 the end points weigh 1/8 each, which gives (8, 8, 0) /
    // 8.
    xSpline3* s = xSpline3_Bezier(pts, nullptr, 2, 0, a, nullptr);
    ASSERT_NE(s, nullptr);
    expectVec(s->tangents[0], 0, 0, 0);
    expectVec(s->tangents[1], 0, 0, 0);
    xVec3 mid;
    xSpline3_EvalSeg(s, 0.5f, 0, &mid);
    expectVec(mid, 1, 1, 0);  // (P0 + P1) / 8
}

TEST_F(SplineTest, CoefficientsAndTheirDerivatives) {
    // x = 2t^3 - t^2 + 3t + 5, y = t, z = 0
    xCoef3 c{{{2, -1, 3, 5}}, {{0, 0, 1, 0}}, {{0, 0, 0, 0}}};
    struct Case {
        uint32_t order;
        // At t = 2 the value and the first derivative of x are both 23, so y, 2 against 1, tells
        // these two orders apart. Orders above the third give zero.
        float x, y;
    } cases[] = {{0, 2 * 8 - 4 + 6 + 5, 2}, {1, 6 * 4 - 2 * 2 + 3, 1}, {2, 12 * 2 - 2, 0}, {3, 12, 0}, {4, 0, 0}};
    for (const Case& k : cases) {
        xVec3 out{9, 9, 9};
        EvalCoef3(&c, 2.0f, k.order, &out);
        SCOPED_TRACE(k.order);
        expectVec(out, k.x, k.y, 0);
    }
}

TEST_F(SplineTest, HermiteSegmentsMeetTheirPointsAndTangents) {
    const xVec3 pts[2] = {{0, 0, 0}, {1, 1, 0}};
    xSpline3* s = AllocSpline3(pts, nullptr, 2, 0, 0, XSPLINE_HERMITE);
    ASSERT_NE(s, nullptr);
    xVec3 tangents[2] = {{4, 0, 0}, {0, -2, 0}};
    // The spline points at this local array, which must therefore outlive the evaluations below.
    // The first derivative at each end of the segment has to equal the tangent stored there.
    s->tangents = tangents;
    xVec3 out;
    xSpline3_EvalSeg(s, 0.0f, 1, &out);
    expectVec(out, 4, 0, 0);
    xSpline3_EvalSeg(s, 1.0f, 1, &out);
    expectVec(out, 0, -2, 0);
    xSpline3_EvalSeg(s, 1.0f, 0, &out);
    expectVec(out, 1, 1, 0);
}

TEST_F(SplineTest, ArcLengthOfAParabola) {
    xCoef3 c{{{0, 0, 1, 0}}, {{0, 1, 0, 0}}, {{0, 0, 0, 0}}};  // (t, t^2, 0)
    // The speed is sqrt(1 + 4t^2), and its integral from 0 to 1 has this closed form, about 1.479.
    const double exact = (2 * std::sqrt(5.0) + std::asinh(2.0)) / 4;
    EXPECT_NEAR(ArcLength3(&c, 0.0f, 1.0f), exact, 1e-6);
    EXPECT_NEAR(ArcLength3(&c, 0.0f, 0.0f), 0.0, 1e-9);
}

TEST_F(SplineTest, TimesAndCapacityAreKept) {
    const xVec3 pts[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const float times[3] = {0, 0.5f, 2};
    // Three points make N = 2 segments, and room for six points makes allocN = 5. No points at all
    // gives null, even with capacity asked for.
    xSpline3* s = AllocSpline3(pts, times, 3, 6, 7, XSPLINE_BEZIER);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->N, 2u);
    EXPECT_EQ(s->allocN, 5u);
    EXPECT_EQ(s->flags, 7);
    EXPECT_FLOAT_EQ(s->times[2], 2.0f);
    expectVec(s->points[2], 2, 0, 0);
    EXPECT_EQ(AllocSpline3(pts, nullptr, 0, 4, 0, XSPLINE_BEZIER), nullptr);
}

TEST_F(SplineTest, OnePointStandsStill) {
    const xVec3 pt{1, 2, 3};
    xSpline3* s = xSpline3_Bezier(&pt, nullptr, 1, 0, &pt, &pt);
    ASSERT_NE(s, nullptr);
    xSpline3_ArcInit(s, 20);
    xVec3 out;
    // A single point has no segment and no length to search, so the arc 5 comes back unchanged and
    // the position is the point itself.
    EXPECT_EQ(xSpline3_EvalArcApprox(s, 5.0f, 0, &out), 5.0f);
    expectVec(out, 1, 2, 3);
}

// An interpolating B-spline over a clamped knot vector passes through its
// points at the knots, by parameter and through its unit-segment cubics.
TEST_F(SplineTest, BsplineInterpolatesItsPointsAtTheKnots) {
    const xVec3 pts[4] = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 0, -1}};
    xSpline3* s = AllocSpline3(pts, nullptr, 4, 0, 0, XSPLINE_BSPLINE);
    ASSERT_NE(s, nullptr);
    // Each end knot appears four times, as a clamped cubic needs. That leaves the distinct knots
    // 0, 1, 2.5 and 4, one for each point, and three segments between them.
    float knots[10] = {0, 0, 0, 0, 1, 2.5f, 4, 4, 4, 4};
    s->knots = knots;
    // The knots must be set before this call, which builds the control points in bctrl from them.
    xSpline3_Update(s);
    ASSERT_NE(s->bctrl, nullptr);
    const float at[4] = {0, 1, 2.5f, 4};
    for (int k = 0; k < 4; ++k) {
        xVec3 out{9, 9, 9};
        xSpline3_EvalSeg(s, at[k], 0, &out);
        SCOPED_TRACE(k);
        expectVec(out, pts[k].x, pts[k].y, pts[k].z, 1e-4f);
    }
    xVec3 out;
    xSpline3_EvalSeg(s, 9.0f, 0, &out);  // clamped to the last knot
    expectVec(out, 4, 0, -1, 1e-4f);
    for (uint32_t seg = 0; seg < 3; ++seg) {
        xCoef3 scratch{};
        // Each cubic runs from 0 to 1 whatever its knot span: segment 1 covers knots 1 to 2.5, yet
        // 0 gives pts[1] and 1 gives pts[2]. The result may point into scratch, so scratch has to
        // stay alive while c is used.
        const xCoef3* c = CoefSeg3(s, seg, &scratch);
        EvalCoef3(c, 0.0f, 0, &out);
        expectVec(out, pts[seg].x, pts[seg].y, pts[seg].z, 1e-4f);
        EvalCoef3(c, 1.0f, 0, &out);
        expectVec(out, pts[seg + 1].x, pts[seg + 1].y, pts[seg + 1].z, 1e-4f);
    }
    xSpline3_ArcInit(s, 10);
    EXPECT_NEAR(xSpline3_EvalArcApprox(s, 0.0f, 0, &out), 0.0f, 1e-6f);
    expectVec(out, 0, 0, 0, 1e-4f);
}

}  // namespace
