// The window's keyboard layout and game controllers, as the pad sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/host/host_input.h"
#include "sdk/pad/pad.h"

namespace {

// What a case expects of port 0, filled in by position: button bits, main stick, C-stick, then the
// left and right triggers. In the cases below the sticks reach 127 either way and the triggers go
// from 0 to 255.
struct Expect {
    u16 buttons;
    int sx, sy, cx, cy, tl, tr;
};

// Scancodes in the window library's numbering.
enum : int {
    // Letters count up from A = 4, so W, the 23rd letter, is 26; digits count up from 1 = 30, so 3
    // is 32.
    kW = 26, kA = 4, kS = 22, kD = 7, kI = 12, kJ = 13, kK = 14, kL = 15, kUp = 82, kDown = 81, kLeft = 80,
    kRight = 79, kSpace = 44, kF = 9, kR = 21, kT = 23, kC = 6, kReturn = 40, kEsc = 41, kQ = 20, k1 = 30, kE = 8, k3 = 32,
    kShift = 225, kF5 = 62
};

// Compares port 0, the one the keyboard drives. It must be connected even with no key held,
// because the keyboard alone is enough to fill the port.
void ExpectPad(const Expect& e, const std::string& what) {
    const HostPadInput& p = HostInputGetPad(0);
    EXPECT_TRUE(p.connected) << what;
    EXPECT_EQ(p.buttons, e.buttons) << what;
    EXPECT_EQ(p.stickX, e.sx) << what;
    EXPECT_EQ(p.stickY, e.sy) << what;
    EXPECT_EQ(p.substickX, e.cx) << what;
    EXPECT_EQ(p.substickY, e.cy) << what;
    EXPECT_EQ(p.triggerLeft, e.tl) << what;
    EXPECT_EQ(p.triggerRight, e.tr) << what;
}

TEST(HostKeyboard, LayoutCoversTheWholePad) {
    // Keys go down in the order listed. Opposite directions cancel to 0, and Shift cuts a full 127
    // to 20. A half-pressed trigger gives 128 without its button bit, a full one gives 255 with
    // it, and both keys together count as the full press, not as a sum.
    const struct {
        const char* what;
        std::vector<int> keys;
        Expect pad;
    } cases[] = {
        {"W", {kW}, {0, 0, 127, 0, 0, 0, 0}},
        {"A", {kA}, {0, -127, 0, 0, 0, 0, 0}},
        {"S", {kS}, {0, 0, -127, 0, 0, 0, 0}},
        {"D", {kD}, {0, 127, 0, 0, 0, 0, 0}},
        {"W+D", {kW, kD}, {0, 127, 127, 0, 0, 0, 0}},
        {"A+D cancel", {kA, kD}, {0, 0, 0, 0, 0, 0, 0}},
        {"Shift+W half tilt", {kShift, kW}, {0, 0, 20, 0, 0, 0, 0}},
        {"Shift+A+S half tilt", {kShift, kA, kS}, {0, -20, -20, 0, 0, 0, 0}},
        {"I", {kI}, {0, 0, 0, 0, 127, 0, 0}},
        {"J", {kJ}, {0, 0, 0, -127, 0, 0, 0}},
        {"K", {kK}, {0, 0, 0, 0, -127, 0, 0}},
        {"L", {kL}, {0, 0, 0, 127, 0, 0, 0}},
        {"Up", {kUp}, {PAD_BUTTON_UP, 0, 0, 0, 0, 0, 0}},
        {"Down", {kDown}, {PAD_BUTTON_DOWN, 0, 0, 0, 0, 0, 0}},
        {"Left", {kLeft}, {PAD_BUTTON_LEFT, 0, 0, 0, 0, 0, 0}},
        {"Right", {kRight}, {PAD_BUTTON_RIGHT, 0, 0, 0, 0, 0, 0}},
        {"Space", {kSpace}, {PAD_BUTTON_A, 0, 0, 0, 0, 0, 0}},
        {"F", {kF}, {PAD_BUTTON_B, 0, 0, 0, 0, 0, 0}},
        {"R", {kR}, {PAD_BUTTON_X, 0, 0, 0, 0, 0, 0}},
        {"T", {kT}, {PAD_BUTTON_Y, 0, 0, 0, 0, 0, 0}},
        {"C", {kC}, {PAD_TRIGGER_Z, 0, 0, 0, 0, 0, 0}},
        {"Return", {kReturn}, {PAD_BUTTON_START, 0, 0, 0, 0, 0, 0}},
        {"Esc", {kEsc}, {PAD_BUTTON_START, 0, 0, 0, 0, 0, 0}},
        {"Esc+Return", {kEsc, kReturn}, {PAD_BUTTON_START, 0, 0, 0, 0, 0, 0}},
        {"Q full L", {kQ}, {PAD_TRIGGER_L, 0, 0, 0, 0, 255, 0}},
        {"1 half L", {k1}, {0, 0, 0, 0, 0, 128, 0}},
        {"E full R", {kE}, {PAD_TRIGGER_R, 0, 0, 0, 0, 0, 255}},
        {"3 half R", {k3}, {0, 0, 0, 0, 0, 0, 128}},
        {"1+Q", {k1, kQ}, {PAD_TRIGGER_L, 0, 0, 0, 0, 255, 0}},
        {"A+Space+E", {kSpace, kE}, {PAD_BUTTON_A | PAD_TRIGGER_R, 0, 0, 0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        // Clears keys that an earlier case or test may have left held.
        HostInputReset();
        for (int k : c.keys) HostInputKey(k, true);
        ExpectPad(c.pad, c.what);
        // Shift is let go before the direction keys here, and the pad must still come back to
        // rest.
        for (int k : c.keys) HostInputKey(k, false);
        ExpectPad({0, 0, 0, 0, 0, 0, 0}, std::string(c.what) + " released");
    }
    HostInputReset();
    HostInputKey(kF5, true);
    // The reset button is no bit of the pad; it has its own query, true only while F5 is down.
    EXPECT_TRUE(HostInputResetButton());
    HostInputKey(kF5, false);
    EXPECT_FALSE(HostInputResetButton());
    // Key numbers below zero or far above the real ones must be ignored, not taken for some key.
    HostInputKey(-1, true);
    HostInputKey(100000, true);
    ExpectPad({0, 0, 0, 0, 0, 0, 0}, "keys out of range");
}

TEST(HostKeyboard, HelpListsEveryKey) {
    const std::string h = HostInputKeyboardHelp();
    // Entries ending in a newline must match to the end of their line; the others match only its
    // beginning, as more text may follow.
    for (const char* line : {"  W             main stick up\n", "  I             C-stick up\n",
                             "  Space         A\n", "  F             B\n", "  R             X\n",
                             "  T             Y\n", "  C             Z\n", "  Return        Start\n", "  Esc           Start\n",
                             "  Up            D-pad up\n", "  Q             L trigger pressed fully",
                             "  E             R trigger pressed fully", "  F5            the reset button"})
        EXPECT_NE(h.find(line), std::string::npos) << line;
}

TEST(HostController, ButtonsAxesTriggersAndHotPlug) {
    // Controllers and held keys outlive a test, so without this the first one added might not get
    // port 0.
    HostInputReset();
    const int first = HostInputControllerAdded();
    const int second = HostInputControllerAdded();
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    // Port 1 has no keyboard behind it, so only the controller can make it connected.
    EXPECT_TRUE(HostInputGetPad(1).connected);

    HostInputControllerButton(1, kHostPadA, true);
    HostInputControllerButton(1, kHostPadRightShoulder, true);  // Z
    HostInputControllerButton(1, kHostPadLeftShoulder, true);   // nothing
    HostInputControllerButton(1, kHostPadDpadLeft, true);
    // The axis runs from -32768 to 32767 and the stick from -127 to 127, so the lower extreme must
    // not come out as -128. The Y axis also changes sign on the way.
    HostInputControllerAxis(1, kHostAxisLeftX, 32767);
    HostInputControllerAxis(1, kHostAxisLeftY, -32768);  // pushed away: up
    HostInputControllerAxis(1, kHostAxisRightX, -32768);
    HostInputControllerAxis(1, kHostAxisTriggerLeft, 32767);
    // 16384 * 255 / 32767 is just over 127.5 and is rounded down to 127, which is not yet enough
    // for the digital click.
    HostInputControllerAxis(1, kHostAxisTriggerRight, 16384);
    HostPadInput p = HostInputGetPad(1);
    EXPECT_EQ(p.buttons, PAD_BUTTON_A | PAD_TRIGGER_Z | PAD_BUTTON_LEFT | PAD_TRIGGER_L);
    EXPECT_EQ(p.stickX, 127);
    EXPECT_EQ(p.stickY, 127);
    EXPECT_EQ(p.substickX, -127);
    EXPECT_EQ(p.triggerLeft, 255);
    EXPECT_EQ(p.triggerRight, 127);

    // The digital click comes at the threshold, and goes below it.
    const int atClick = (kHostTriggerClick * 32767 + 254) / 255;
    // atClick is the smallest axis value that reaches the threshold after rounding down, hence the
    // 254 added before dividing. With a threshold of 100 it would be 12850, which scales back to
    // 100, while 12849 gives 99.
    HostInputControllerAxis(1, kHostAxisTriggerRight, atClick);
    EXPECT_EQ(HostInputGetPad(1).triggerRight, kHostTriggerClick);
    EXPECT_TRUE(HostInputGetPad(1).buttons & PAD_TRIGGER_R);
    // One trigger step is about 128.5 axis units, so 200 less is at least one step below the
    // threshold.
    HostInputControllerAxis(1, kHostAxisTriggerRight, atClick - 200);
    EXPECT_FALSE(HostInputGetPad(1).buttons & PAD_TRIGGER_R);
    HostInputControllerAxis(1, kHostAxisTriggerLeft, 0);
    EXPECT_FALSE(HostInputGetPad(1).buttons & PAD_TRIGGER_L);

    // Unplugged: the port is empty; plugged again, the controller takes the
    // free port and works from a clean state.
    HostInputControllerRemoved(1);
    EXPECT_FALSE(HostInputGetPad(1).connected);
    // A, Z and the D-pad were still held when the controller went, so removal has to drop them
    // too.
    EXPECT_EQ(HostInputGetPad(1).buttons, 0);
    HostInputControllerButton(1, kHostPadB, true);  // from a closed controller: ignored
    EXPECT_EQ(HostInputGetPad(1).buttons, 0);
    // Port 0 is still taken, which leaves 1 as the lowest free port.
    EXPECT_EQ(HostInputControllerAdded(), 1);
    HostInputControllerButton(1, kHostPadB, true);
    EXPECT_EQ(HostInputGetPad(1).buttons, PAD_BUTTON_B);

    // Port 0 has the keyboard too: removing its controller keeps it connected.
    HostInputControllerButton(0, kHostPadX, true);
    HostInputKey(44, true);  // Space: A
    // Buttons from the controller and the keyboard are joined, neither replacing the other.
    EXPECT_EQ(HostInputGetPad(0).buttons, PAD_BUTTON_X | PAD_BUTTON_A);
    HostInputControllerRemoved(0);
    EXPECT_TRUE(HostInputGetPad(0).connected);
    // X went away with the controller; A stays because Space is still down.
    EXPECT_EQ(HostInputGetPad(0).buttons, PAD_BUTTON_A);

    // Port 1 is in use, so the new ones fill 0, 2 and 3; with all four taken the answer is -1.
    EXPECT_EQ(HostInputControllerAdded(), 0);
    EXPECT_EQ(HostInputControllerAdded(), 2);
    EXPECT_EQ(HostInputControllerAdded(), 3);
    EXPECT_EQ(HostInputControllerAdded(), -1);
    // Space is still held and four controllers are still plugged in; neither may reach the next
    // test.
    HostInputReset();
}

}  // namespace
