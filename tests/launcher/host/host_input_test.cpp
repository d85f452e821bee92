#include <gtest/gtest.h>

#include <iterator>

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
                         "0 pad 0 A 300 0", "0 reset maybe",
                         // Marked lines: a name, an offset that is a whole number, offsets in order within a mark.
                         "@+3 pad 0 A", "@DM01 pad 0 A", "@DM01+ pad 0 A", "@DM01+-2 pad 0 A", "@DM01+2x pad 0 A",
                         "@DM-1+2 pad 0 A", "@DM01:0+2 pad 0 A", "@DM01+5 pad 0 A\n@DM01+4 pad 0 B",
                         "@ABCDEFGHIJKLMNOPQ+1 pad 0 A", "@DM01+2 pad 9 A"};
    for (const char* text : bad) {
        HostInputReset();
        std::string err;
        EXPECT_FALSE(HostInputLoadScript(text, &err)) << text;
        EXPECT_FALSE(err.empty());
    }
}

TEST(HostInputScript, MarkedLinesCountFromTheFrameTheirMarkIsGivenIn) {
    HostInputReset();
    std::string err;
    // Absolute lines keep their frames whatever the marks do; a mark's lines
    // wait for it, and ":2" for its second time; other marks' lines stay put.
    ASSERT_TRUE(HostInputLoadScript("1 pad 0 X\n"
                                    "@DM02+1 pad 0 A\n"
                                    "@DM02+3 pad 0 B\n"
                                    "@DM02:2+0 pad 0 START\n"
                                    "@DM09+0 pad 0 Y\n",
                                    &err))
        << err;
    struct Step {
        const char* mark;  // given before the frame, or null
        u16 buttons;       // after the frame
    };
    const Step steps[] = {
        {nullptr, 0},                           // frame 0
        {nullptr, PAD_BUTTON_X},                // 1: the absolute line
        {nullptr, PAD_BUTTON_X},                // 2
        {"DM02", PAD_BUTTON_X},                 // 3: marked here, its +1 is frame 4
        {nullptr, PAD_BUTTON_A},                // 4
        {nullptr, PAD_BUTTON_A},                // 5
        {nullptr, PAD_BUTTON_B},                // 6: +3
        {"DM02", PAD_BUTTON_START},             // 7: the second time, its +0 at once
        {"DM02", PAD_BUTTON_START},             // 8: a third time starts nothing
        {"DM03", PAD_BUTTON_START},             // 9: a mark no line waits for
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (steps[i].mark) HostInputMark(steps[i].mark);
        HostInputFrame();
        EXPECT_EQ(HostInputGetPad(0).buttons, steps[i].buttons) << "frame " << i;
    }
}

TEST(HostInputScript, AMarkGivenBeforeAnyFrameStartsItsLinesAtFrameZero) {
    HostInputReset();
    std::string err;
    ASSERT_TRUE(HostInputLoadScript("@BOOT+0 pad 0 A\n@BOOT+2 pad 0 -\n", &err)) << err;
    HostInputMark("BOOT");
    HostInputFrame();
    EXPECT_EQ(HostInputGetPad(0).buttons, PAD_BUTTON_A);
    HostInputFrame();
    EXPECT_EQ(HostInputGetPad(0).buttons, PAD_BUTTON_A);
    HostInputFrame();
    EXPECT_EQ(HostInputGetPad(0).buttons, 0);
}

}  // namespace
