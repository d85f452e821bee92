/*
 * Checks that a frame buffer mask turns into the colour and alpha write switches, and that a
 * display offset turns into the origin of the configured video mode.
 */
#include <gtest/gtest.h>

#include "platform/draw/iDraw.h"
#include "sdk/gx/gx_state.h"
#include "sdk/vi/vi_tv.h"

namespace {

TEST(IDraw, FrameBufferMaskChoosesTheWrites) {
    struct Case {
        uint32_t mask;
        bool colour, alpha;
    } cases[] = {
        {0x00000000, true, true},
        {0xFF000000, true, false},
        {0x00FFFFFF, false, true},
        {0x000000FF, false, true},
    };
    for (const auto& c : cases) {
        iDrawSetFBMSK(c.mask);
        EXPECT_EQ(gxi::state().colorUpdate, c.colour) << std::hex << c.mask;
        EXPECT_EQ(gxi::state().alphaUpdate, c.alpha) << std::hex << c.mask;
    }
    // Between the two alpha thresholds the alpha writes stay as they were.
    iDrawSetFBMSK(0xFF000000);
    iDrawSetFBMSK(0x80000000);
    EXPECT_FALSE(gxi::state().alphaUpdate);
    iDrawSetFBMSK(0);
    iDrawSetFBMSK(0x80000000);
    EXPECT_TRUE(gxi::state().alphaUpdate);
    // The write switches are shared state, so both are turned back on for later tests.
    iDrawSetFBMSK(0);
}

TEST(IDraw, DisplayOffsetMovesAndClampsTheOrigin) {
    struct Case {
        float x, y;
        // An offset of 0.03 moves x from 40 to 59, so 1 would go far beyond its limit of 80, and
        // -1 stops at 0.
        int ox, oy;
    } cases[] = {{0, 0, 40, 23}, {1, 1, 80, 551}, {-1, -1, 0, 0}, {0.03f, -0.02f, 59, 12}};
    for (const auto& c : cases) {
        iDrawSetDisplayOffset(c.x, c.y);
        ASSERT_NE(VIGetConfiguredMode(), nullptr);
        EXPECT_EQ(VIGetConfiguredMode()->viXOrigin, c.ox) << c.x;
        EXPECT_EQ(VIGetConfiguredMode()->viYOrigin, c.oy) << c.y;
    }
}

}  // namespace
