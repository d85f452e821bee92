/*
 * Checks that the debug entry points stay inert, that screen coordinates scale to fractions of the
 * screen, and that rectangle growth can be undone.
 */
#include "engine/debug/xDebug.h"

#include <gtest/gtest.h>

namespace {

TEST(XDebug, StubsDoNothing) {
    xDebugInit();
    xDebugUpdate();
    xDebugTimestampScreen();
    xDebugExit();
    // Adding a mode reports -1 even with a valid name and callback.
    EXPECT_EQ(xDebugModeAdd("mode", [] {}), -1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    xprintf("%d", 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The expected values imply a 640 by 480 screen: 320 / 640 is 0.5, and negative input is not
// clamped.
TEST(XDebug, NormalisedScreenUnits) {
    EXPECT_FLOAT_EQ(NSCREENX(320.0f), 0.5f);
    EXPECT_FLOAT_EQ(NSCREENY(480.0f), 1.0f);
    EXPECT_FLOAT_EQ(NSCREENX(-64.0f), -0.1f);
}

TEST(XDebug, RectExpandAndContract) {
    struct Case {
        basic_rect<float> r;
        float l, t, rt, b;
        basic_rect<float> expanded;
    };
    const Case cases[] = {
        {{10, 20, 100, 50}, 1, 2, 3, 4, {9, 18, 104, 56}},
        {{0, 0, 10, 10}, 0, 0, 0, 0, {0, 0, 10, 10}},
        {{5, 5, 10, 10}, -1, -1, -1, -1, {6, 6, 8, 8}},
    };
    for (const Case& c : cases) {
        // Works on a copy, so the original remains to compare with after contracting. In the first
        // case x is 10 - 1 = 9 and w is 100 + 1 + 3 = 104.
        basic_rect<float> r = c.r;
        r.expand(c.l, c.t, c.rt, c.b);
        EXPECT_FLOAT_EQ(r.x, c.expanded.x);
        EXPECT_FLOAT_EQ(r.y, c.expanded.y);
        EXPECT_FLOAT_EQ(r.w, c.expanded.w);
        EXPECT_FLOAT_EQ(r.h, c.expanded.h);
        r.contract(c.l, c.t, c.rt, c.b);
        EXPECT_FLOAT_EQ(r.x, c.r.x);
        EXPECT_FLOAT_EQ(r.y, c.r.y);
        EXPECT_FLOAT_EQ(r.w, c.r.w);
        EXPECT_FLOAT_EQ(r.h, c.r.h);
    }
}

}  // namespace
