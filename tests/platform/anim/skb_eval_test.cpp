/*
 * Evaluates prepared skeleton animations at chosen times and compares the poses with values worked
 * out by hand. Most tests build the fixture's two-bone animation, let its wrapper prepare the
 * bytes, and pass them to the evaluator with arrays for translations and rotations. Tolerances
 * allow for the 16-bit form in which components are stored. The later tests cover partial poses,
 * data without bones and the layout of the shared scratch poses.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/iAnim.h"
#include "tests/platform/anim/skb_fixture.h"

namespace {

using skbtest::Key;
using skbtest::Prepared;

// The stored form of a rotation component and of a translation on a scale.
float Q(float v) { return std::round(v * 32767.0f) / 32767.0f; }
// A translation is stored as a whole number of steps of max / 32767. With a max of 2, the value 1
// falls near 16383.5 steps, so what comes back is about 0.00003 off, and an exact comparison needs
// this rounded value.
float T(float v, float max) { return std::round(v / (max / 32767.0f)) * (max / 32767.0f); }

// A turn by a about z has v.z = sin(a / 2) and s = cos(a / 2), so the half angle from atan2 is
// doubled.
float AngleZ(const xQuat& q) { return 2.0f * std::atan2(q.v.z, q.s); }

struct EvalCase {
    float time;
    float angle;  // bone 1 about z
    float x;      // bone 1
};

class SkbEval : public ::testing::TestWithParam<EvalCase> {};

TEST_P(SkbEval, PoseAtTime) {
    Prepared a(skbtest::Bytes(skbtest::TwoBones()));
    xVec3 tran[2];
    xQuat quat[2];
    iAnimEval(a.raw(), GetParam().time, 0, tran, quat);
    EXPECT_NEAR(AngleZ(quat[1]), GetParam().angle, 2e-4f);
    EXPECT_NEAR(tran[1].x, GetParam().x, 1e-4f);
    // The root has keys at 0 and 1 but none at 0.5, and must stay still while bone 1 moves.
    EXPECT_NEAR(tran[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(quat[0].s, 1.0f, 1e-4f);
}

// At 0.75 bone 1 is half way between its keys at 0.5 and 1, so x goes from 1 to 1.5. Times outside
// the range hold the nearest end, and a time that is not a number gives the first pose.
INSTANTIATE_TEST_SUITE_P(Times, SkbEval,
                         ::testing::Values(EvalCase{0.0f, 0.0f, 0.0f},                   // the first key
                                           EvalCase{0.5f, float(M_PI) / 4, 1.0f},         // exactly on a key
                                           EvalCase{0.25f, float(M_PI) / 8, 0.5f},        // half way: slerp
                                           EvalCase{0.75f, 3 * float(M_PI) / 8, 1.5f},
                                           EvalCase{1.0f, float(M_PI) / 2, 2.0f},         // the last key
                                           EvalCase{7.0f, float(M_PI) / 2, 2.0f},         // past the end
                                           EvalCase{-1.0f, 0.0f, 0.0f},                   // before the start
                                           EvalCase{std::nanf(""), 0.0f, 0.0f}));

TEST(SkbEval, OnAKeyTheStoredValuesExactly) {
    Prepared a(skbtest::Bytes(skbtest::TwoBones()));
    xVec3 tran[2];
    xQuat quat[2];
    iAnimEval(a.raw(), 0.5f, 0, tran, quat);
    EXPECT_FLOAT_EQ(quat[1].v.z, Q(std::sin(float(M_PI) / 8)));
    EXPECT_FLOAT_EQ(quat[1].s, Q(std::cos(float(M_PI) / 8)));
    EXPECT_FLOAT_EQ(tran[1].x, T(1.0f, 2.0f));
}

TEST(SkbEval, RootOnlyAndSkipRoot) {
    Prepared a(skbtest::Bytes(skbtest::TwoBones()));
    // The 9s mark slots that the evaluator leaves alone.
    xVec3 tran[2] = {{9, 9, 9}, {9, 9, 9}};
    xQuat quat[2];
    iAnimEval(a.raw(), 1.0f, kAnimEvalSkipRoot, tran, quat);
    EXPECT_NEAR(tran[0].x, 2.0f, 1e-4f);  // bone 1 lands first
    EXPECT_EQ(tran[1].x, 9.0f);           // nothing more written
    // Reuses the arrays, so slot 0 must change from bone 1's x of 2 back to the root's 0.
    iAnimEval(a.raw(), 1.0f, kAnimEvalRootOnly, tran, quat);
    EXPECT_NEAR(tran[0].x, 0.0f, 1e-6f);
    EXPECT_EQ(tran[1].x, 9.0f);
}

TEST(SkbEval, StillPoseIsEachBonesFirstKey) {
    animwrite::SkbAnim still;
    // With a single key per bone there is nothing to blend and the duration is 0, so 0.3 is
    // already past the end. Bone 1 is moved along y here, by 3.
    still.bones = {{Key(0, 0, 0)}, {Key(0, float(M_PI) / 2, 0, 3)}};
    Prepared a(skbtest::Bytes(still));
    xVec3 tran[2];
    xQuat quat[2];
    iAnimEval(a.raw(), 0.3f, 0, tran, quat);
    EXPECT_NEAR(tran[1].y, 3.0f, 1e-4f);
    EXPECT_NEAR(AngleZ(quat[1]), float(M_PI) / 2, 2e-4f);
    EXPECT_EQ(iAnimDuration(a.raw()), 0.0f);
}

TEST(SkbEval, DurationAndBoneCount) {
    Prepared a(skbtest::Bytes(skbtest::TwoBones()));
    EXPECT_EQ(iAnimDuration(a.raw()), 1.0f);
    EXPECT_EQ(iAnimBoneCount(a.raw()), 2u);
    // Preparing again leaves the data as it is.
    EXPECT_TRUE(iAnimSKBPrepare(a.raw(), uint32_t(a.bytes.size())));
    EXPECT_EQ(iAnimBoneCount(a.raw()), 2u);
}

TEST(SkbEval, MorphSequenceHasNoBones) {
    // A morph sequence starts with its marker "QSPM".
    uint8_t seq[64] = {'Q', 'S', 'P', 'M'};
    // The sequence is not prepared first: both questions must be answered from data that lacks the
    // skeleton tag.
    EXPECT_EQ(iAnimBoneCount(seq), 0u);
    EXPECT_EQ(iAnimDuration(seq), 0.0f);
}

TEST(SkbEval, CountedEvaluationFillsMissingBonesWithIdentity) {
    Prepared a(skbtest::Bytes(skbtest::TwoBones()));
    xVec3 tran[4];
    xQuat quat[4];
    // Skipping the root leaves one bone for four slots. Slots 1 to 3 are filled with no
    // translation and no rotation, where the uncounted call would leave them untouched.
    iAnimEvalBones(a.raw(), 1.0f, kAnimEvalSkipRoot, tran, quat, 4);
    EXPECT_NEAR(tran[0].x, 2.0f, 1e-4f);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(tran[i].x, 0.0f);
        EXPECT_EQ(quat[i].s, 1.0f);
    }
}

// Each pose is 65 rotations followed by 65 translations, and poses lie kAnimPoseBytes apart. The
// last check takes the end of pose 4, which must not pass the end of the buffer.
TEST(SkbScratch, FivePosesInOrder) {
    EXPECT_EQ(reinterpret_cast<uint8_t*>(iAnimScratchQuat(0)), giAnimScratch);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(iAnimScratchTran(0)), giAnimScratch + 65 * sizeof(xQuat));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(iAnimScratchQuat(1)), giAnimScratch + kAnimPoseBytes);
    EXPECT_LE(reinterpret_cast<uint8_t*>(iAnimScratchTran(4) + 65), giAnimScratch + sizeof giAnimScratch);
}

}  // namespace
