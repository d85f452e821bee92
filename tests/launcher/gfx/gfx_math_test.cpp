/*
 * Checks the matrix functions, the start-up tables and the frame step against values worked out by
 * hand. View matrices are built from eye, target and up vectors, and their inverses are tested by
 * multiplying back to the identity. The tables need mthInitializeModule first; the matrix tests
 * use none of its results directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "launcher/gfx/gfx_math.h"
#include "launcher/qlvr.h"

namespace {

void expectRows(const sMTHMATRIX44& m, const float (&rows)[16], float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], rows[i], tol) << "element " << i;
}

TEST(GfxMath, ViewLooksAlongY) {
    sMTHMATRIX44 m;
    // The columns are right (-1, 0, 0), up (0, 0, 1) and direction (0, 1, 0), so the rows below
    // read across them.
    const MTH_VECTOR3 from{0, 0, 0}, to{0, 1, 0}, up{0, 0, 1};
    mthMat44_ComputeView(&m, &from, &to, &up, 0.0f);
    expectRows(m, {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
}

TEST(GfxMath, ViewStraightUpUsesTheFallback) {
    sMTHMATRIX44 m;
    // Looking along the up vector makes their cross product zero, with nothing to normalise. The
    // fallback gives the direction 0.00001 in x, enough to fix the other two axes.
    const MTH_VECTOR3 from{0, 0, 0}, to{0, 0, 5}, up{0, 0, 1};
    mthMat44_ComputeView(&m, &from, &to, &up, 0.0f);
    // columns r, u, d
    EXPECT_NEAR(m.at(0, 2), 0.00001f, 1e-9f);
    EXPECT_NEAR(m.at(1, 0), -1.0f, 1e-5f);  // r = (0, -1, 0)
    EXPECT_NEAR(m.at(0, 1), 1.0f, 1e-5f);   // u = (1, 0, -0.00001)
    EXPECT_NEAR(m.at(2, 1), -0.00001f, 1e-7f);
}

TEST(GfxMath, RollAndPerspective) {
    sMTHMATRIX44 roll;
    mthMat44_ComputeRoll(&roll, 3.14159265f / 2);
    expectRows(roll, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    sMTHMATRIX44 p;
    // Half the angle is 45 degrees, and its sine and cosine are both 0.70711. Element 14 is minus
    // element 10 times the near distance, which is 1 here.
    mthMat44_ComputePerspective(&p, 1.0f, 819200.0f, 3.14159265f / 2);
    EXPECT_NEAR(p.m[0], 0.70711f, 1e-5f);
    EXPECT_NEAR(p.m[5], 0.70711f, 1e-5f);
    EXPECT_NEAR(p.m[11], 0.70711f, 1e-5f);
    EXPECT_NEAR(p.m[10], 0.70711f / (1 - 1 / 819200.0f), 1e-5f);
    EXPECT_FLOAT_EQ(p.m[14], -p.m[10]);
}

TEST(GfxMath, InverseOfRigidAndScaled) {
    // A transpose would invert a pure rotation but leave this scale at 2, so 0.5 shows that the
    // scale is handled.
    sMTHMATRIX44 s{};
    s.m[0] = s.m[5] = s.m[10] = 2.0f;
    s.m[15] = 1.0f;
    sMTHMATRIX44 inv;
    mthMat44_ComputeInverse(&s, &inv);
    EXPECT_FLOAT_EQ(inv.m[0], 0.5f);
    EXPECT_FLOAT_EQ(inv.m[15], 1.0f);
    sMTHMATRIX44 view;
    const MTH_VECTOR3 from{1, 2, 3}, to{4, 6, 3}, up{0, 0, 1};
    mthMat44_ComputeView(&view, &from, &to, &up, 0.3f);
    sMTHMATRIX44 vi, prod;
    mthMat44_ComputeInverse(&view, &vi);
    mthMat44_MulMatF(&prod, &view, &vi);
    expectRows(prod, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-4f);
    mthMat44_ComputeInverse(&s, nullptr);  // in place
    EXPECT_FLOAT_EQ(s.m[5], 0.5f);
}

TEST(GfxMath, Apply2D) {
    // x becomes 0 * x - 1 * y + 10 and y becomes 1 * x + 0 * y + 20, so (1, 0) goes to (10, 21).
    const sMTHMATRIX32 m{{0, 1, -1, 0, 10, 20}};
    MTH_VECTOR2 a{1, 0}, b{0, 1};
    mthMat32_ApplyV2(&m, &a);
    mthMat32_ApplyV2(&m, &b);
    EXPECT_FLOAT_EQ(a.x, 10);
    EXPECT_FLOAT_EQ(a.y, 21);
    EXPECT_FLOAT_EQ(b.x, 9);
    EXPECT_FLOAT_EQ(b.y, 20);
}

TEST(GfxMath, TablesAfterStartUp) {
    mthInitializeModule();
    EXPECT_EQ(__mthrndseed[1], 180u);
    EXPECT_NEAR(__sintable[0], 0.0f, 1e-6f);
    EXPECT_NEAR(__sintable[256], -1.0f, 1e-6f);
    EXPECT_NEAR(__asintable[1023], 3.14159265f / 2, 1e-5f);
}

TEST(FrameStep, ClampedBetweenOneAndTenFrames) {
    // Clock values are microseconds: 5000 is raised to one frame of 1/60 s, two seconds are cut to
    // ten frames, and the wrapped case gives 10000 + 9999 = 19999.
    const struct {
        u64 previous, now;
        float dt;
    } cases[] = {
        {1000, 6000, 0.016666f},            // 5 ms
        {0, 2000000, 0.16666f},             // 2 s
        {0, 20000, 0.02f},                  // inside the range
        {~u64(0) - 9999, 10000, 0.019999f},  // the clock wrapped: now + (2^64 - 1 - previous)
    };
    for (const auto& c : cases) EXPECT_NEAR(mscFrameStep(c.previous, c.now), c.dt, 1e-6f) << c.now;
}

}  // namespace
