/*
 * Drives the pad code frame by frame with simulated controller and keyboard input and checks the
 * buttons, sticks, timers and rumble that result. Input set through the host layer shows up in the
 * pad at the next xPadUpdate, which works out the press and release edges against the frame before
 * and plays the rumble queue. xPadNormalizeAnalog is a separate step that turns the stick bytes
 * into offset, length, direction and angle. The game mode matters throughout, since held
 * directions repeat and sticks act as a d-pad in the pause mode but not in play.
 */
#include "engine/pad/xPad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "platform/pad/iPad.h"
#include "sdk/host/host_input.h"
#include "sdk/pad/pad.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Pad : public ::testing::Test {
protected:
    _tagxPad* pad = nullptr;
    // Input is reset and the mode set to play before the pad is bound, so a test starts without
    // menu conversion. Tests that need menu behaviour change gGameMode themselves, and TearDown
    // puts it back to 0.
    void SetUp() override {
        HostInputReset();
        gGameMode = eGameMode_Game;
        globals.activePadIndex = 0;
        ASSERT_EQ(xPadInit(), 1);
        pad = xPadEnable(0);
        ASSERT_EQ(pad, gPlayerPad);
    }
    void TearDown() override { gGameMode = 0; }
    // Replaces the whole state of port 0, so whatever is not passed goes back to zero: hold(0)
    // releases everything but leaves the controller connected. Nothing changes in the pad until
    // the next xPadUpdate.
    static void hold(u16 buttons, s8 sx = 0, s8 sy = 0, s8 cx = 0, s8 cy = 0, u8 tl = 0, u8 tr = 0) {
        HostPadInput in;
        in.connected = true;
        in.buttons = buttons;
        in.stickX = sx, in.stickY = sy, in.substickX = cx, in.substickY = cy;
        in.triggerLeft = tl, in.triggerRight = tr;
        HostInputSetPad(0, in);
    }
    // Frames (from 0) of `frames` updates in which `bit` was pressed.
    std::vector<int> pressesOver(int frames, uint32_t bit) {
        std::vector<int> at;
        for (int f = 0; f < frames; ++f) {
            xPadUpdate(0, kFrame);
            // Automatic repeats are reported through pressed as well, so one long hold can give
            // several frames.
            if (pad->pressed & bit) at.push_back(f);
        }
        return at;
    }
    // Reads the last command sent to the motor of port 0, not the state of the rumble queue.
    static bool motorOn() { return PADHostMotorCommand(0) == PAD_MOTOR_RUMBLE; }
};

TEST_F(Pad, OnlyTheFirstPortIsBoundAndUpdated) {
    EXPECT_EQ(pad->state, XPAD_STATE_CONNECTED);
    EXPECT_EQ(pad->port, 0);
    EXPECT_EQ(pad->flags, XPAD_STICK_DIGITAL | XPAD_CSTICK_DIGITAL | XPAD_CAN_RUMBLE | XPAD_RUMBLE_ON);
    for (int port = 1; port < XPAD_PORTS; ++port) {
        // A valid port that is not bound still gives a pad, in the off state; a null pointer is
        // for port numbers out of range, such as 4 below.
        EXPECT_EQ(xPadEnable(port)->state, XPAD_STATE_OFF) << port;
        EXPECT_EQ(xPadUpdate(port, kFrame), 0) << port;
    }
    EXPECT_EQ(xPadEnable(4), nullptr);
    EXPECT_EQ(xPadUpdate(0, kFrame), 1);
}

// The conversion switch acts on the port it names, capping that port's repeat
// timers only; a port out of range is ignored.
TEST_F(Pad, TheConversionSwitchActsOnItsOwnPort) {
    for (_tagxPad& p : mPad) {
        p.flags &= ~XPAD_ANALOG_DIGITAL;
        // The timers start at 1.0 so that a cap to XPAD_REPEAT_TIME shows, and a port left alone
        // keeps its 1.0.
        p.repeatStick = p.repeatCStick = p.repeatDPad = 1.0f;
    }
    for (int port = 0; port < XPAD_PORTS; ++port) {
        SCOPED_TRACE(port);
        xPadAnalogIsDigital(port, 1);
        for (int other = 0; other < XPAD_PORTS; ++other) {
            const _tagxPad& p = mPad[other];
            // Ports are switched on in rising order and stay on: after port 1, ports 0 and 1 carry
            // the flag while 2 and 3 are untouched.
            const bool on = other <= port;
            EXPECT_EQ((p.flags & XPAD_ANALOG_DIGITAL) != 0, on) << other;
            EXPECT_FLOAT_EQ(p.repeatStick, on ? XPAD_REPEAT_TIME : 1.0f) << other;
            EXPECT_FLOAT_EQ(p.repeatCStick, on ? XPAD_REPEAT_TIME : 1.0f) << other;
            EXPECT_FLOAT_EQ(p.repeatDPad, on ? XPAD_REPEAT_TIME : 1.0f) << other;
        }
    }
    xPadAnalogIsDigital(2, 0);
    EXPECT_EQ(mPad[2].flags & XPAD_ANALOG_DIGITAL, 0u);
    EXPECT_NE(mPad[3].flags & XPAD_ANALOG_DIGITAL, 0u);
    xPadAnalogIsDigital(-1, 0);
    xPadAnalogIsDigital(XPAD_PORTS, 0);
    EXPECT_NE(mPad[0].flags & XPAD_ANALOG_DIGITAL, 0u);
    // mPad is global and outlives the fixture, so the flag is taken off again here.
    for (_tagxPad& p : mPad) p.flags &= ~XPAD_ANALOG_DIGITAL;
}

TEST_F(Pad, ButtonBitsFromTheController) {
    struct Case {
        u16 buttons;
        u8 left, right;
        uint32_t expect;
    };
    // Z sets its own bit and also changes what the triggers report: L gives 0x100 alone but 0x200
    // with Z, and R gives 0x1000 or 0x2000. An analog trigger pulled far enough counts like the
    // digital one, with Z too.
    const Case cases[] = {
        {PAD_BUTTON_START, 0, 0, XPAD_START},
        {PAD_BUTTON_UP | PAD_BUTTON_LEFT, 0, 0, XPAD_UP | XPAD_LEFT},
        {PAD_BUTTON_DOWN | PAD_BUTTON_RIGHT, 0, 0, XPAD_DOWN | XPAD_RIGHT},
        {PAD_BUTTON_A, 0, 0, 0x10000},
        {PAD_BUTTON_X, 0, 0, 0x20000},
        {PAD_BUTTON_Y, 0, 0, 0x40000},
        {PAD_BUTTON_B, 0, 0, 0x80000},
        {PAD_TRIGGER_Z, 0, 0, 0x100000},
        {PAD_TRIGGER_L, 0, 0, 0x100},
        {PAD_TRIGGER_L | PAD_TRIGGER_Z, 0, 0, 0x200 | 0x100000},
        {PAD_TRIGGER_R, 0, 0, 0x1000},
        {PAD_TRIGGER_R | PAD_TRIGGER_Z, 0, 0, 0x2000 | 0x100000},
        {0, 40, 0, 0x100},    // the analog trigger alone
        {0, 0, 200, 0x1000},
        {PAD_TRIGGER_Z, 40, 40, 0x200 | 0x2000 | 0x100000},
        {0, 20, 20, 0},       // inside the trigger's dead zone
    };
    for (const Case& c : cases) {
        hold(c.buttons, 0, 0, 0, 0, c.left, c.right);
        xPadUpdate(0, kFrame);
        EXPECT_EQ(pad->on, c.expect) << std::hex << c.buttons << " " << int(c.left) << " " << int(c.right);
        // A neutral frame between cases, so that no button is carried from one to the next.
        hold(0);
        xPadUpdate(0, kFrame);
    }
}

TEST_F(Pad, StickConversion) {
    struct Case {
        float raw;
        int8_t expect;
    };
    // The expected values fit a factor of 3.2, truncated towards zero and capped at 127: 39 gives
    // 124.8 and so 124, 40 gives 128 and so 127, and 10.9 gives 34.88 and so 34.
    const Case cases[] = {{0, 0}, {25, 80}, {-25, -80}, {39, 124}, {40, 127}, {72, 127}, {-72, -127}, {10.9f, 34}};
    for (const Case& c : cases) EXPECT_EQ(iPadConvStick(c.raw), c.expect) << c.raw;
    // Through the controller: y grows downwards, the controller's dead zone
    // drops small deflections.
    hold(0, 25, 25, -25, -40);
    xPadUpdate(0, kFrame);
    EXPECT_EQ(pad->stickX, 80);
    EXPECT_EQ(pad->stickY, -80);
    EXPECT_EQ(pad->cstickX, -80);
    EXPECT_EQ(pad->cstickY, 127);
    hold(0, 10, -10);
    xPadUpdate(0, kFrame);
    // The conversion alone would turn 10 into 32, so the zero comes from the dead zone applied
    // before it.
    EXPECT_EQ(pad->stickX, 0);
    EXPECT_EQ(pad->stickY, 0);
}

// The keyboard's half tilt (Left Shift) is half the stick byte's range, so
// with the settings' dead zone and range it stays below the walk/run
// boundary of half deflection; the full tilt reaches the whole range.
TEST_F(Pad, TheKeyboardsHalfTiltIsHalfTheStick) {
    constexpr int kShift = 225, kW = 26, kD = 7;
    // Half tilt is 64 of 127, and normalised it is 32 / 78, or about 0.41, which is under 0.5. Up
    // is negative because the stick's y grows downwards.
    const struct {
        std::vector<int> keys;
        int8_t x, y;
        float mag;
    } cases[] = {
        {{kW}, 0, -127, 1.0f},
        {{kShift, kW}, 0, -64, (64.0f - 32.0f) / (110.0f - 32.0f)},
        {{kShift, kD}, 64, 0, (64.0f - 32.0f) / (110.0f - 32.0f)},
    };
    for (const auto& c : cases) {
        HostInputReset();
        for (int k : c.keys) HostInputKey(k, true);
        xPadUpdate(0, kFrame);
        EXPECT_EQ(pad->stickX, c.x) << c.keys.size();
        EXPECT_EQ(pad->stickY, c.y) << c.keys.size();
        xPadNormalizeAnalog(*pad, 32, 110);
        EXPECT_NEAR(pad->analog[0].mag, c.mag, 1e-5f) << c.keys.size();
        for (int k : c.keys) HostInputKey(k, false);
    }
}

TEST_F(Pad, EdgesAndButtonTimers) {
    hold(PAD_BUTTON_A);
    // Steps of 0.25 are exact in binary, so the timers add up without rounding.
    xPadUpdate(0, 0.25f);
    EXPECT_EQ(pad->pressed, 0x10000u);
    EXPECT_EQ(pad->released, 0u);
    xPadUpdate(0, 0.25f);
    EXPECT_EQ(pad->pressed, 0u);
    EXPECT_EQ(pad->on, 0x10000u);
    // The timers are indexed by bit number: 0x10000 is bit 16, held here for two updates of 0.25.
    EXPECT_FLOAT_EQ(pad->down_tmr[16], 0.5f);
    hold(0);
    xPadUpdate(0, 0.25f);
    EXPECT_EQ(pad->released, 0x10000u);
    EXPECT_EQ(pad->on, 0u);
    EXPECT_FLOAT_EQ(pad->up_tmr[16], 0.25f);
    // Releasing a button leaves its down timer alone, so the length of the last hold can still be
    // read.
    EXPECT_FLOAT_EQ(pad->down_tmr[16], 0.5f);
    // A bit never touched counts up from the start.
    EXPECT_FLOAT_EQ(pad->up_tmr[0], 0.75f);
}

TEST_F(Pad, AControllerErrorKeepsLastFrame) {
    hold(PAD_BUTTON_B, 25, 0);
    xPadUpdate(0, kFrame);
    HostInputSetPad(0, HostPadInput{});  // pulled out
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(xPadUpdate(0, kFrame), 1);
        EXPECT_EQ(pad->on, 0x80000u);
        // The frozen frame includes its press edge, so a reader of pressed sees the same press
        // again for as long as the error lasts.
        EXPECT_EQ(pad->pressed, 0x80000u);
        EXPECT_EQ(pad->stickX, 80);
    }
    // Plugged in again: reset, one frame not ready, then fresh input.
    hold(PAD_BUTTON_A);
    xPadUpdate(0, kFrame);
    xPadUpdate(0, kFrame);
    EXPECT_EQ(pad->on, 0x80000u);
    xPadUpdate(0, kFrame);
    EXPECT_EQ(pad->on, 0x10000u);
    // The edges are taken against the frame that was kept, so B counts as released only now that
    // fresh input arrives.
    EXPECT_EQ(pad->released, 0x80000u);
}

TEST_F(Pad, HeldDpadRepeatsInMenusOnly) {
    gGameMode = eGameMode_Pause;
    hold(PAD_BUTTON_LEFT);
    const std::vector<int> at = pressesOver(60, XPAD_LEFT);
    // Presses fall near frames 0, 21 and 42, about 0.35 s apart; a fourth would come near 63,
    // after the 60 frames. The tolerance of one frame allows for rounding in the summed frame
    // times.
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0], 0);
    EXPECT_NEAR(at[1] - at[0], 21, 1);
    EXPECT_NEAR(at[2] - at[1], 21, 1);
    hold(0);
    // One neutral frame, so that the next hold of Left is a new press and not the old one going
    // on.
    xPadUpdate(0, kFrame);
    gGameMode = eGameMode_Game;
    hold(PAD_BUTTON_LEFT);
    EXPECT_EQ(pressesOver(60, XPAD_LEFT), std::vector<int>{0});
}

TEST_F(Pad, SticksActAsDpadInMenus) {
    gGameMode = eGameMode_Pause;
    hold(0, 72, 0);
    std::vector<int> at = pressesOver(60, XPAD_RIGHT);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0], 0);
    EXPECT_NEAR(at[1] - at[0], 21, 1);
    // The C-stick up, and a centred stick re-arms at once.
    hold(0, 0, 0, 0, 40);
    at = pressesOver(2, XPAD_UP);
    EXPECT_EQ(at, std::vector<int>{0});
    hold(0);
    xPadUpdate(0, kFrame);
    hold(0, 0, 0, 0, 40);
    // The stick was centred for one frame only, far less than the repeat time of about 21 frames,
    // and still the press comes at once.
    EXPECT_EQ(pressesOver(1, XPAD_UP), std::vector<int>{0});
    // In play the stick is only a stick.
    hold(0);
    xPadUpdate(0, kFrame);
    gGameMode = eGameMode_Game;
    hold(0, 72, 0);
    EXPECT_TRUE(pressesOver(60, XPAD_RIGHT).empty());
    // The conversion switched on in the menu must not stay on once play resumes.
    EXPECT_EQ(pad->flags & XPAD_ANALOG_DIGITAL, 0u);
}

TEST_F(Pad, StickNormalisation) {
    struct Case {
        int8_t v;
        float expect;
    };
    // With a dead zone of 32 and a range of 110 the offset is (|v| - 32) / 78 with the sign put
    // back: 71 gives 39 / 78 = 0.5. Up to 32 it is 0 and from 110 it is 1.
    const Case cases[] = {{71, 0.5f}, {20, 0.0f}, {32, 0.0f}, {-32, 0.0f}, {120, 1.0f},
                          {110, 1.0f}, {-71, -0.5f}, {-127, -1.0f}, {33, 1.0f / 78}};
    for (const Case& c : cases) {
        pad->stickX = c.v;
        pad->stickY = 0;
        xPadNormalizeAnalog(*pad, 32, 110);
        EXPECT_FLOAT_EQ(pad->analog[0].offset.x, c.expect) << int(c.v);
    }
    // Both axes come out at 0.5, so the length is sqrt(0.25 + 0.25), about 0.707. The direction is
    // the offset divided by that length, and the angle is a quarter of pi.
    pad->stickX = 71, pad->stickY = 71;
    pad->cstickX = 0, pad->cstickY = 0;
    xPadNormalizeAnalog(*pad, 32, 110);
    const xPadAnalog& a = pad->analog[0];
    EXPECT_FLOAT_EQ(a.mag, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(a.dir.x, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(a.dir.y, std::sqrt(0.5f));
    EXPECT_NEAR(a.ang, 0.7853982f, 1e-6f);
    const xPadAnalog& c = pad->analog[1];
    // A centred stick has no direction of its own. It gets (1, 0) and angle 0 instead of a
    // division by zero, so callers should test mag before they use dir.
    EXPECT_EQ(c.mag, 0.0f);
    EXPECT_EQ(c.dir.x, 1.0f);
    EXPECT_EQ(c.dir.y, 0.0f);
    EXPECT_EQ(c.ang, 0.0f);
    // Full deflection on both axes is not capped at 1.
    pad->stickX = 127, pad->stickY = -127;
    xPadNormalizeAnalog(*pad, 32, 110);
    // Each axis is limited to 1 on its own, so a corner gives about 1.414 and callers can't take
    // mag as a fraction.
    EXPECT_FLOAT_EQ(pad->analog[0].mag, std::sqrt(2.0f));
}

TEST_F(Pad, NormalisationSettingsOutsideTheStickRangeAreClamped) {
    struct Case {
        int32_t dead, range;
        int8_t v;
        float expect;
    };
    // The dead zone is brought into 0 to 126 first and the range then into dead zone + 1 to 127,
    // so the divisor is at least 1. For 500 and 110 that gives 126 and 127: a stick at 127 yields
    // 1 and one at 126 yields 0.
    const Case cases[] = {
        {60, 60, 61, 1.0f},       // no room between them: the range starts one past the dead zone
        {60, 20, 60, 0.0f},
        {-20, 110, 55, 0.5f},     // a negative dead zone is none
        {32, 1000, 127, 1.0f},    // the range ends at the stick's end
        {32, 1000, 80, 48.0f / 95},
        {500, 110, 127, 1.0f},
        {500, 110, 126, 0.0f},
    };
    for (const Case& c : cases) {
        pad->stickX = c.v;
        pad->stickY = 0;
        xPadNormalizeAnalog(*pad, c.dead, c.range);
        EXPECT_FLOAT_EQ(pad->analog[0].offset.x, c.expect) << c.dead << " " << c.range << " " << int(c.v);
        EXPECT_TRUE(std::isfinite(pad->analog[0].mag));
    }
}

TEST_F(Pad, RumbleEntriesPlayOneAfterAnother) {
    ASSERT_EQ(xPadAddRumble(0, _tagRumbleType(2), 0.5f, 0, 1), 1);
    ASSERT_EQ(xPadAddRumble(0, _tagRumbleType(7), 0.5f, 0, 0), 1);
    // Adding the first entry starts the motor at once, before any update.
    EXPECT_TRUE(motorOn());
    int frames = 0;
    // The bound of 200 frames ends the loop even if the motor never stops. Two entries of 0.5 s in
    // turn should take 60 frames; played together they would take 30.
    while (motorOn() && frames < 200) {
        xPadUpdate(0, kFrame);
        ++frames;
    }
    EXPECT_NEAR(frames, 60, 1);
    EXPECT_EQ(pad->rumble_head, nullptr);
    EXPECT_EQ(xPadGetRumbleSlot(), &mRumbleList[0]);  // every entry went back to the pool
}

TEST_F(Pad, TheRumblePoolHoldsThirtyTwoEntries) {
    for (int i = 0; i < XPAD_RUMBLE_SLOTS; ++i) ASSERT_EQ(xPadAddRumble(0, _tagRumbleType(3), 1.0f, 0, 0), 1) << i;
    EXPECT_EQ(xPadAddRumble(0, _tagRumbleType(3), 1.0f, 0, 0), 0);
    EXPECT_EQ(xPadGetRumbleSlot(), nullptr);
    // Replacing empties the queue first.
    EXPECT_EQ(xPadAddRumble(0, _tagRumbleType(3), 0.1f, 1, 0), 1);
    int queued = 0;
    for (_tagxRumble* r = pad->rumble_head; r; r = r->next) ++queued;
    EXPECT_EQ(queued, 1);
    xPadDestroyRumbleChain(0);
    EXPECT_FALSE(motorOn());
    EXPECT_EQ(pad->rumble_head, nullptr);
}

TEST_F(Pad, RumbleNeedsItSwitchedOn) {
    xPadRumbleEnable(0, 0);
    EXPECT_EQ(pad->flags & XPAD_RUMBLE_ON, 0u);
    // With rumble off an entry is refused, not queued for later, so switching it on again does not
    // start old requests.
    EXPECT_EQ(xPadAddRumble(0, _tagRumbleType(3), 1.0f, 0, 0), 0);
    EXPECT_FALSE(motorOn());
    xPadRumbleEnable(0, 1);
    ASSERT_EQ(xPadAddRumble(0, _tagRumbleType(3), 1.0f, 0, 0), 1);
    EXPECT_TRUE(motorOn());
    // Switching it off stops the motor and empties the queue.
    xPadRumbleEnable(0, 0);
    EXPECT_FALSE(motorOn());
    EXPECT_EQ(pad->rumble_head, nullptr);
    // A port that is not bound never rumbles.
    xPadRumbleEnable(1, 1);
    // Port 1 exists but is not bound, and port 9 does not exist; both are refused with 0.
    EXPECT_EQ(xPadAddRumble(1, _tagRumbleType(3), 1.0f, 0, 0), 0);
    EXPECT_EQ(xPadAddRumble(9, _tagRumbleType(3), 1.0f, 0, 0), 0);
}

TEST_F(Pad, RumbleTimesFromLevelDataAreKeptInRange) {
    struct Case {
        float seconds;
        float kept;
    };
    // NaN fails every ordered comparison, so a plain clamp can let it through; it has to end up as
    // 0, like a negative time. Infinity and 1e30 are cut to the maximum.
    const Case cases[] = {{-1.0f, 0.0f}, {NAN, 0.0f}, {INFINITY, XPAD_RUMBLE_MAX_TIME},
                          {1e30f, XPAD_RUMBLE_MAX_TIME}, {0.25f, 0.25f}};
    for (const Case& c : cases) {
        // Replacing (the 1) makes the new entry the head of the queue, where its stored time can
        // be read.
        ASSERT_EQ(xPadAddRumble(0, _tagRumbleType(3), c.seconds, 1, 0), 1);
        EXPECT_EQ(pad->rumble_head->seconds, c.kept) << c.seconds;
    }
    // A broken duration ends at the next update.
    xPadAddRumble(0, _tagRumbleType(3), NAN, 1, 0);
    xPadUpdate(0, kFrame);
    EXPECT_FALSE(motorOn());
}

TEST_F(Pad, TheDiscScreenHookStopsTheActiveController) {
    ASSERT_EQ(xPadAddRumble(0, _tagRumbleType(3), 1.0f, 0, 0), 1);
    ASSERT_TRUE(motorOn());
    // The call takes no port; SetUp left activePadIndex at 0, the port that motorOn reads.
    iPadStopRumble();
    EXPECT_FALSE(motorOn());
}

}  // namespace
