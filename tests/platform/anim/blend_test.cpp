#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/iAnim.h"

namespace {

xQuat TurnZ(float a) { return xQuat{{0, 0, std::sin(a / 2)}, std::cos(a / 2)}; }
float AngleZ(const xQuat& q) { return 2.0f * std::atan2(q.v.z, q.s); }

struct WeightCase {
    const char* name;
    float blend;
    float recip;
    bool identity;  // pose 2 absent
    float x;        // pose 1 at x = 4, pose 2 at x = 0 unless absent
};

class BlendWeight : public ::testing::TestWithParam<WeightCase> {};

TEST_P(BlendWeight, Translation) {
    const WeightCase& c = GetParam();
    xVec3 t1{4, 0, 0}, t2{0, 0, 0}, out;
    xQuat q1 = TurnZ(0), q2 = TurnZ(0), qo;
    iAnimBlend(c.blend, c.recip, nullptr, nullptr, 1, &t1, &q1, c.identity ? nullptr : &t2,
               c.identity ? nullptr : &q2, &out, &qo);
    EXPECT_FLOAT_EQ(out.x, c.x);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlendWeight,
    ::testing::Values(WeightCase{"Quarter", 0.25f, 1.0f, false, 3.0f},
                      // A negative blend counts down from 1: pose 2 weighted 0.75.
                      WeightCase{"CountDown", -0.25f, 1.0f, false, 1.0f},
                      // The same with the identity: the identity weighted 0.25.
                      WeightCase{"CountDownIdentity", -0.25f, 1.0f, true, 3.0f},
                      WeightCase{"Identity", 0.25f, 1.0f, true, 1.0f},
                      WeightCase{"RateScales", 0.25f, 2.0f, false, 2.0f},
                      WeightCase{"ClampedAbove", 3.0f, 1.0f, false, 0.0f},
                      WeightCase{"Nothing", 0.0f, 1.0f, false, 4.0f}),
    [](const ::testing::TestParamInfo<WeightCase>& i) { return std::string(i.param.name); });

TEST(Blend, PerBoneOffsetsAndWeights) {
    // Bone 0 starts at 0.5 s with rate 2/s, bone 1 steps at 0.25 s, bone 2
    // is past the list's end and takes the plain weight.
    uint16_t offsets[] = {512, 2048, 256, 0, 0xFFFF, 0};
    float weights[] = {1.0f, 0.5f, 1.0f};
    xVec3 t1[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, t2[3] = {{8, 0, 0}, {8, 0, 0}, {8, 0, 0}}, out[3];
    xQuat q[3] = {TurnZ(0), TurnZ(0), TurnZ(0)}, qo[3];
    iAnimBlend(0.75f, 1.0f, offsets, weights, 3, t1, q, t2, q, out, qo);
    EXPECT_FLOAT_EQ(out[0].x, 4.0f);  // (0.75 - 0.5) * 2 = 0.5
    EXPECT_FLOAT_EQ(out[1].x, 4.0f);  // stepped to 1, weighted 0.5
    EXPECT_FLOAT_EQ(out[2].x, 6.0f);  // 0.75
}

TEST(Blend, RotationsSlerpOnTheShortWay) {
    xQuat a = TurnZ(0), b = TurnZ(float(M_PI) / 2), out;
    iAnimBlend(0.5f, 1.0f, nullptr, nullptr, 1, nullptr, &a, nullptr, &b, nullptr, &out);
    EXPECT_NEAR(AngleZ(out), float(M_PI) / 4, 1e-5f);
    EXPECT_NEAR(out.v.x * out.v.x + out.v.y * out.v.y + out.v.z * out.v.z + out.s * out.s, 1.0f, 1e-5f);
    // -b is the same rotation: the blend still turns the short way.
    xQuat nb{{-b.v.x, -b.v.y, -b.v.z}, -b.s};
    iAnimBlend(0.5f, 1.0f, nullptr, nullptr, 1, nullptr, &a, nullptr, &nb, nullptr, &out);
    EXPECT_NEAR(std::fabs(AngleZ(out)), float(M_PI) / 4, 1e-5f);
}

TEST(Blend, OutputMayBeAnInput) {
    xVec3 t1{2, 0, 0}, t2{4, 0, 0};
    xQuat q1 = TurnZ(0), q2 = TurnZ(1.0f);
    iAnimBlend(0.5f, 1.0f, nullptr, nullptr, 1, &t1, &q1, &t2, &q2, &t1, &q1);
    EXPECT_FLOAT_EQ(t1.x, 3.0f);
    EXPECT_NEAR(AngleZ(q1), 0.5f, 1e-5f);
}

TEST(Blend, EndsAreTakenAsTheyAre) {
    xQuat a = TurnZ(0.3f), b = TurnZ(1.2f), out;
    iAnimSlerp(&a, &b, 0.0f, &out);
    EXPECT_EQ(out.s, a.s);
    iAnimSlerp(&a, &b, 1.0f, &out);
    EXPECT_EQ(out.v.z, b.v.z);
    iAnimSlerp(&a, &a, 0.5f, &out);  // nearly equal: plain linear weights
    EXPECT_NEAR(out.v.z, a.v.z, 1e-6f);
}

}  // namespace
