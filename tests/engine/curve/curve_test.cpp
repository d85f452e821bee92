/*
 * Loads curve assets built in memory and checks the loaded record, its evaluation in each wrap
 * mode and the refusal of malformed bytes. Bytes come from the track writer, are sometimes patched
 * in place, then pass through a scoped loader that gives the temporary memory back before the next
 * load.
 */
#include "engine/curve/xCurveAsset.h"

#include "engine/memory/xMemMgr.h"
#include "tests/support/engine_env.h"
#include "tools/common/track_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Registered during static initialisation, so the environment is set up before the first test
// runs; googletest owns the object and deletes it.
const auto* const kHeaps = ::testing::AddGlobalTestEnvironment(new engineenv::HeapAndConsoleMemory);

// Writes big-endian, most significant byte first, and overwrites in place: the caller must keep at
// + 4 within the vector.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

struct Loaded {
    explicit Loaded(const std::vector<uint8_t>& bytes)
        : curve(xCurveAssetLoad(bytes.data(), uint32_t(bytes.size()), 0x1234)) {}
    ~Loaded() {
        // A refused load leaves null and has nothing to pop.
        if (curve) xMemPopTemp(curve);
    }
    xCurveAsset* curve;
};

// Samples 0, 1, 4 one second apart: length 2, value 2.5 at 1.5 s.
TEST(Curve, ModesFoldTheTimeIntoTheCurve) {
    struct Case {
        uint32_t mode;
        float time, value;
    } cases[] = {
        {XCURVE_CLAMP, 0.25f, 0.25f}, {XCURVE_CLAMP, 1.5f, 2.5f},    {XCURVE_CLAMP, 5.0f, 4.0f},
        {XCURVE_CLAMP, 2.0f, 4.0f},   {XCURVE_CLAMP, -1.0f, 0.0f},   {XCURVE_REPEAT, -0.5f, 2.5f},
        {XCURVE_REPEAT, 3.5f, 2.5f},  {XCURVE_REPEAT, 4.0f, 0.0f},   {XCURVE_PINGPONG, 2.5f, 2.5f},
        {XCURVE_PINGPONG, 0.5f, 0.5f}, {XCURVE_PINGPONG, -0.5f, 0.5f}, {XCURVE_PINGPONG, 4.5f, 0.5f},
        {XCURVE_CLAMP, NAN, 0.0f},     {XCURVE_CLAMP, INFINITY, 4.0f}, {XCURVE_REPEAT, INFINITY, 0.0f},
        {XCURVE_PINGPONG, -INFINITY, 0.0f},
    };
    // Times fold by the length of 2: repeat takes -0.5 to 1.5, giving 2.5, while ping-pong has a
    // period of 4, so 4.5 becomes 0.5.
    for (const Case& c : cases) {
        Loaded l(trackwrite::curveAsset(c.mode, 1.0f, {0, 1, 4}));
        ASSERT_NE(l.curve, nullptr);
        EXPECT_FLOAT_EQ(xCurveAssetEvaluate(l.curve, c.time), c.value) << "mode " << c.mode << " at " << c.time;
    }
}

TEST(Curve, TheHostRecordHoldsTheSamplesAfterIt) {
    Loaded l(trackwrite::curveAsset(XCURVE_REPEAT, 0.5f, {3, -1}));
    ASSERT_NE(l.curve, nullptr);
    EXPECT_EQ(l.curve->type, XCURVE_REPEAT);
    EXPECT_FLOAT_EQ(l.curve->delta, 0.5f);
    EXPECT_EQ(l.curve->numPoints, 2);
    EXPECT_EQ(l.curve->points, reinterpret_cast<float*>(l.curve + 1));
    EXPECT_FLOAT_EQ(l.curve->points[1], -1.0f);
    // Half an interval in, so midway between 3 and -1.
    EXPECT_FLOAT_EQ(xCurveAssetEvaluate(l.curve, 0.25f), 1.0f);
}

TEST(Curve, OneSampleIsConstant) {
    for (uint32_t mode : {XCURVE_CLAMP, XCURVE_REPEAT, XCURVE_PINGPONG}) {
        // An interval of 0 is accepted here because a single sample has no spacing; with three
        // samples the same value is refused.
        Loaded l(trackwrite::curveAsset(mode, 0.0f, {7}));
        ASSERT_NE(l.curve, nullptr);
        EXPECT_FLOAT_EQ(xCurveAssetEvaluate(l.curve, 3.0f), 7.0f);
        EXPECT_FLOAT_EQ(xCurveAssetEvaluate(l.curve, -3.0f), 7.0f);
    }
}

// Each case patches one header word: mode at 4, interval at 8, count at 12. The huge count times 4
// bytes is 2^32, which would wrap to 0 in 32 bits.
TEST(Curve, CurvesThatDoNotFitTheirBytesAreRefused) {
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"count past the end", 12, 4},        {"count zero", 12, 0},
        {"count negative", 12, 0xFFFFFFFF},   {"count huge", 12, 0x40000000},
        {"unknown mode", 4, 3},               {"interval NaN", 8, 0x7FC00000},
        {"interval negative", 8, 0xBF800000}, {"interval zero", 8, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = trackwrite::curveAsset(XCURVE_CLAMP, 1.0f, {0, 1, 4});
        put32(bytes, c.at, c.value);
        Loaded l(bytes);
        EXPECT_EQ(l.curve, nullptr) << c.name;
    }
    std::vector<uint8_t> bytes = trackwrite::curveAsset(XCURVE_CLAMP, 1.0f, {0, 1, 4});
    bytes.resize(19);
    // The temporary lives to the end of the full expression, so its pointer is compared before the
    // destructor runs.
    EXPECT_EQ(Loaded(bytes).curve, nullptr);
    EXPECT_EQ(xCurveAssetLoad(nullptr, 40, 1), nullptr);
    EXPECT_EQ(xCurveAssetEvaluate(nullptr, 1.0f), 0.0f);
}

}  // namespace
