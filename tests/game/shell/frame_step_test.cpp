// The game loop's time step: measured, smoothed over the last two frames
// once scenes have started, and clamped.
#include <gtest/gtest.h>

#include "game/shell/zGame.h"

namespace {

TEST(FrameStep, ClampsWithoutSmoothing) {
    zGameFrameStepReset(false);
    struct Case {
        float measured, step;
    };
    for (Case c : {Case{0.0166f, 0.0166f}, Case{0.02f, 0.02f}, Case{0.5f, 0.1f}, Case{0.1f, 0.1f},
                   Case{0.0f, 0.02f}, Case{-0.3f, 0.02f}, Case{0.000005f, 0.02f}, Case{0.00002f, 0.00002f}})
        EXPECT_FLOAT_EQ(zGameFrameStep(c.measured), c.step) << c.measured;
}

TEST(FrameStep, SmoothsOverTheLastTwoFrames) {
    zGameFrameStepReset(true);
    // Each row follows the one before: the ring holds 1/60 and 0 at first.
    struct Case {
        float measured, step;
    };
    const Case cases[] = {
        {0.02f, 0.01f},  // the pass's first step of 1/50 s replaces the ring's 1/60 beside its 0
        {0.03f, (0.02f + 0.03f) / 2},
        {0.5f, (1.0f / 60.0f + 0.03f) / 2},  // a long frame counts as 1/60 s
        {0.5f, 1.0f / 60.0f},
        {-0.05f, 0.02f},  // a mean below 0.00001 is clamped to 0.02
        {0.0f, 0.02f},
        {0.04f, 0.02f},  // the mean of 0.04 and 0
        {0.0f, 0.02f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(zGameFrameStep(c.measured), c.step) << c.measured;
}

TEST(FrameStep, NeverAboveTheClamp) {
    zGameFrameStepReset(true);
    for (int i = 0; i < 10; ++i) EXPECT_LE(zGameFrameStep(0.0999f), 0.1f);
    EXPECT_FLOAT_EQ(zGameFrameStep(0.0999f), 0.0999f);
    zGameFrameStepReset(false);
}

}  // namespace
