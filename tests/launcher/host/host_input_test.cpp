#include <gtest/gtest.h>

#include "sdk/host/host_input.h"
#include "sdk/pad/pad.h"

namespace {

TEST(HostInputScript, LinesTakeEffectAtTheirFrameAndHold) {
    HostInputReset();
    std::string err;
    ASSERT_TRUE(HostInputLoadScript("# demo\n0 pad 0 A+START 30 -20\n2 pad 0 -\n3 unplug 0\n3 reset press\n", &err))
        << err;
    HostInputFrame();  // frame 0
    EXPECT_EQ(HostInputGetPad(0).buttons, PAD_BUTTON_A | PAD_BUTTON_START);
    EXPECT_EQ(HostInputGetPad(0).stickX, 30);
    EXPECT_EQ(HostInputGetPad(0).stickY, -20);
    HostInputFrame();  // frame 1: unchanged
    EXPECT_EQ(HostInputGetPad(0).buttons, PAD_BUTTON_A | PAD_BUTTON_START);
    HostInputFrame();  // frame 2
    EXPECT_EQ(HostInputGetPad(0).buttons, 0);
    HostInputFrame();  // frame 3
    EXPECT_FALSE(HostInputGetPad(0).connected);
    EXPECT_TRUE(HostInputResetButton());
    EXPECT_EQ(HostInputCurrentFrame(), 4);
}

TEST(HostInputScript, BadLinesAreRefused) {
    const char* bad[] = {"0 pad 5 A", "0 pad 0 Q", "x pad 0 A", "0 drive spin", "0 pad 0 A 1", "5 pad 0 A\n2 pad 0 B",
                         "0 pad 0 A 300 0", "0 reset maybe"};
    for (const char* text : bad) {
        HostInputReset();
        std::string err;
        EXPECT_FALSE(HostInputLoadScript(text, &err)) << text;
        EXPECT_FALSE(err.empty());
    }
}

}  // namespace
