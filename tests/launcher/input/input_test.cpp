/*
 * Drives the controller input from simulated pads to the button and axis queries. setPad changes
 * what the host reports, PADHostSample puts a reading on the context's stack, and
 * UpdateControllers folds the stacked readings into the state that the INP_ macros read. The reset
 * paths are followed through the same samples up to the restart hook, which throws so that the
 * test can catch it. Pad and host state are global, so the fixture resets them before a test
 * starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "launcher/input.h"
#include "launcher/input_pad.h"
#include "sdk/host/host_input.h"
#include "sdk/os/os_reset.h"
#include "sdk/pad/pad.h"

namespace {

// A type of its own lets the tests tell a restart from any other exception and look at the request
// it carries.
struct Restarted {
    OSHostRestart r;
};

// Throwing hands control back to the test at the point where a restart would be carried out.
void throwingRestart(const OSHostRestart& r) { throw Restarted{r}; }

// Global state is reset before PADInit and Initialize, so held buttons or permits from another
// test don't carry over. The hook is removed at the end because it is global as well.
class PadInput : public ::testing::Test {
protected:
    cINPCONTEXT_CONSOLE ctx;
    void SetUp() override {
        HostInputReset();
        inpPadResetModule();
        OSHostSetRestartHook(throwingRestart);
        OSHostResetBootState();
        PADInit();
        ctx.Initialize(0, 0);
    }
    void TearDown() override {
        ctx.Release();
        OSHostSetRestartHook(nullptr);
    }
    // This changes only the host's side; the context sees it after a sample has been taken and
    // folded.
    void setPad(int port, u16 buttons, s8 sx = 0) {
        HostPadInput p;
        p.connected = true;
        p.buttons = buttons;
        p.stickX = sx;
        HostInputSetPad(port, p);
    }
    // One frame of the main loop with the given samples taken during it.
    void frame(int samples) {
        // The samples are taken after UpdateControllers, so their buttons show in the next frame
        // or fold, not in this one.
        ctx.BeginFrameUpdate();
        ctx.m_Stack.UpdateControllers(0, &ctx);
        for (int i = 0; i < samples; ++i) PADHostSample();
        ctx.EndFrameUpdate();
    }
    void fold() {
        ctx.BeginFrameUpdate();
        ctx.m_Stack.UpdateControllers(0, &ctx);
        ctx.EndFrameUpdate();
    }
};

TEST_F(PadInput, ShortPressIsSeenInItsFrame) {
    // Press and release both happen between two folds, so looking at the newest sample alone would
    // miss the press.
    setPad(0, PAD_BUTTON_A);
    PADHostSample();
    setPad(0, 0);
    PADHostSample();
    fold();
    EXPECT_TRUE(INP_BTN_PRESSED(0, INP_BTN_A));
    EXPECT_TRUE(INP_BTN_TOUCHED(0, INP_BTN_A));
    EXPECT_FALSE(INP_BTN_TOUCHED(0, INP_BTN_A));  // read and cleared
}

TEST_F(PadInput, HeldButtonWithoutNewSamplesIsNotTouchedAgain) {
    setPad(0, PAD_BUTTON_B);
    PADHostSample();
    fold();
    EXPECT_TRUE(INP_BTN_TOUCHED(0, INP_BTN_B));
    fold();  // no new sample
    EXPECT_TRUE(INP_BTN_PRESSED(0, INP_BTN_B));
    EXPECT_FALSE(INP_BTN_TOUCHED(0, INP_BTN_B));
}

TEST_F(PadInput, MagnitudeIsCappedAtOne) {
    // Both axes at 1 have a length of 1.414, which must come out as 1.
    sINPCONTROLER rec;
    std::memset(&rec, 0, sizeof rec);
    rec.m_Axes[0][0] = rec.m_Axes[0][1] = 1.0f;
    cINPCONTEXT::SetControlerState(0, &rec, 1);
    EXPECT_FLOAT_EQ(INP_GET_AXE(1, INP_AXE_MAIN, 2), 1.0f);
}

TEST(CircleToSquareTest, Table) {
    // The dead zone is 0.3 and the rest is stretched to reach 1: 0.5 gives 0.2 / 0.7 = 0.286, and
    // 10 / 60 = 0.167 gives 0.
    const struct {
        float x, y, ex, ey;
    } cases[] = {
        {30 / 60.0f, 0, (0.5f - 0.3f) / 0.7f, 0},  // outside the dead zone on one axis
        {10 / 60.0f, 10 / 60.0f, 0, 0},          // inside the dead zone
        {0.70710678f, 0.70710678f, 1, 1},        // 45 degrees, length 1: clamped corner
        {-1, 0, -1, 0},
    };
    for (const auto& c : cases) {
        float x = c.x, y = c.y;
        CircleToSquare(x, y);
        EXPECT_NEAR(x, c.ex, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.ey, 1e-4) << c.x << "," << c.y;
    }
}

TEST_F(PadInput, CombinationNeedsReleaseThen44Samples) {
    setPad(0, PAD_BUTTON_START | PAD_BUTTON_X | PAD_BUTTON_B);
    for (int i = 0; i < 60; ++i) frame(1);  // held from power-on: no permit yet
    EXPECT_EQ(gInpPad.RestartGame, 0);
    // One sample with the buttons up gives the permit; without it, the 60 samples above had no
    // effect.
    setPad(0, 0);
    frame(1);
    setPad(0, PAD_BUTTON_START | PAD_BUTTON_X | PAD_BUTTON_B);
    for (int i = 0; i < 43; ++i) frame(1);
    EXPECT_EQ(gInpPad.RestartGame, 0);
    frame(1);  // the 44th sample
    EXPECT_EQ(gInpPad.RestartGame, 2);
    EXPECT_THROW(cINPCONTEXT_CONSOLE::CheckPADS(), Restarted);
}

TEST_F(PadInput, ResetButtonWorksWithoutAController) {
    HostInputSetPad(0, HostPadInput{});  // nothing plugged in anywhere
    HostInputSetResetButton(true);
    frame(1);
    // The request comes from letting go, not from pressing, and one sample later still.
    HostInputSetResetButton(false);
    frame(1);
    EXPECT_EQ(gInpPad.RestartGame, 0);
    frame(1);  // the sample after the release
    EXPECT_EQ(gInpPad.RestartGame, 2);
    try {
        CheckForReset();
        FAIL() << "no reset";
    } catch (const Restarted& r) {
        EXPECT_FALSE(r.r.bootGame);
        EXPECT_EQ(r.r.resetCode, 0u);
    }
}

TEST_F(PadInput, FullStackDropsSamplesAndKeepsReadPosition) {
    setPad(0, PAD_BUTTON_A);
    ctx.BeginFrameUpdate();
    for (int i = 0; i < 100; ++i) PADHostSample();  // the main loop stalls
    // The ring keeps one slot empty, since equal positions mean that it is empty; full is when the
    // write position is just behind the read position.
    EXPECT_EQ((ctx.m_Stack.m_Write + 1) % kInpStackSlots, ctx.m_Stack.m_Read);
    ctx.EndFrameUpdate();
    EXPECT_EQ(ctx.m_Stack.m_Read, 0);
    fold();
    EXPECT_TRUE(INP_BTN_PRESSED(0, INP_BTN_A));
}

TEST_F(PadInput, HotPlugResetsANewControllerOnceAndHandsOver) {
    HostInputSetPad(1, HostPadInput{});
    cINPCONTEXT_CONSOLE::CheckPADS();  // port 1 empty: error becomes -1
    setPad(1, PAD_BUTTON_Y);
    cINPCONTEXT_CONSOLE::CheckPADS();
    EXPECT_EQ(gInpPad.Pads[1].err, PAD_ERR_NOT_READY);
    cINPCONTEXT_CONSOLE::CheckPADS();
    EXPECT_EQ(gInpPad.Pads[1].err, PAD_ERR_NOT_READY);  // reset once only
    HostInputSetPad(0, HostPadInput{});                // unplug pad 0
    frame(2);                                          // first read after the reset is "not ready"
    fold();
    EXPECT_EQ(gInpPad.CurrentChan, 1);
    EXPECT_TRUE(INP_BTN_PRESSED(0, INP_BTN_Y));
}

TEST_F(PadInput, TwoPadsOnlyTheFirstDrives) {
    setPad(0, PAD_BUTTON_A);
    setPad(1, PAD_BUTTON_B);
    // Channel bits run down from port 0, so shifting by one selects port 1.
    PADReset(PAD_CHAN0_BIT >> 1);
    frame(3);
    fold();
    EXPECT_EQ(gInpPad.CurrentChan, 0);
    EXPECT_TRUE(INP_BTN_PRESSED(0, INP_BTN_A));
    EXPECT_FALSE(INP_BTN_PRESSED(0, INP_BTN_B));
}

}  // namespace
