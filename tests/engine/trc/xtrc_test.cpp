/*
 * Checks the recorded pad and disc states, what a reset does to the game mode and the pad flag,
 * and the choice of memory card message. The state under test is global and shared, so tests that
 * change the game mode put it back to 0 at the end.
 */
#include "engine/trc/xTRC.h"

#include <gtest/gtest.h>

#include <string>

#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"

namespace {

TEST(XTrc, InitNumbersThePorts) {
    // A state set beforehand shows that the initialisation really overwrites what it finds.
    gTrcPad[2].state = TRC_PadInserted;
    xTRCInit();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gTrcPad[i].id, i);
        EXPECT_EQ(gTrcPad[i].state, TRC_Unknown);
    }
    // Reports change nothing.
    xTRCPad(0, TRC_PadMissing);
    EXPECT_EQ(gTrcPad[0].state, TRC_Unknown);
}

TEST(XTrc, DiscStatesAreRecorded) {
    xTRCDisk(5);
    EXPECT_EQ(gTrcDisk.state, 5);
    EXPECT_EQ(gTrcDisk.second, 5);
    xTRCDisk(12);
    EXPECT_EQ(gTrcDisk.state, 12);
    // The second field is no copy of the state: 5 is stored as 5 in both, but 12 gives 6 here.
    EXPECT_EQ(gTrcDisk.second, 6);
}

TEST(XTrc, ResetLeavesAStall) {
    struct Case {
        int mode, after;
    };
    // Only the stall mode is replaced; the pause mode and mode 1 come through unchanged.
    const Case cases[] = {{eGameMode_Stall, eGameMode_Game}, {eGameMode_Pause, eGameMode_Pause}, {1, 1}};
    for (const Case& c : cases) {
        gGameMode = c.mode;
        xTRCReset();
        EXPECT_EQ(gGameMode, c.after) << c.mode;
    }
    gGameMode = 0;
}

// The game loop, the menu and the out-of-bounds rescue report a removed
// controller once and set the flag; the reset must clear it, or the check never
// runs again.
TEST(XTrc, ResetLetsTheControllerCheckRunAgain) {
    for (int mode : {int(eGameMode_Stall), int(eGameMode_Game), 1}) {
        gGameMode = mode;
        globals.padRemovedFlag = 1;
        xTRCReset();
        EXPECT_EQ(globals.padRemovedFlag, 0) << mode;
    }
    gGameMode = 0;
}

TEST(XTrc, NoSpaceMessages) {
    struct Case {
        int32_t needed, available, files;
        const char* text;
        int32_t storedAvailable;
    };
    const Case cases[] = {
        {10, 4, 0, "{i:text_mem_card_no_space_overwrite}", 4},
        {10, 4, -1, "{i:text_mem_card_no_space_no_save}", 4},
        {10, 4, 1, "{i:text_mem_card_no_space_no_save}", 4},
        {10, 12, 1, "{i:text_mem_card_no_space}", 12},
        {10, 12, 0, "{i:text_mem_card_no_space}", 12},
        {10, -3, 0, "{i:text_mem_card_no_space_overwrite}", 0},  // a negative count of free blocks is none
        {10, -3, -1, "{i:text_mem_card_no_space_no_save}", -3},
        {-1, -3, 0, "{i:text_mem_card_no_space_overwrite}", -3},
    };
    // Rendering goes first because it stores the counts that the text is then chosen from. Too
    // little space gives the overwrite text when files is 0 and the no-save text otherwise. The
    // last row shows why its -3 is kept: raised to 0 it would no longer be below the needed -1,
    // and the plain text would be chosen.
    for (const Case& c : cases) {
        render_mem_card_no_space(c.needed, c.available, c.files, false);
        EXPECT_EQ(bad_card_needed, c.needed);
        EXPECT_EQ(bad_card_available, c.storedAvailable) << c.needed << " " << c.available << " " << c.files;
        EXPECT_STREQ(xTRCMemCardNoSpaceText(c.needed, bad_card_available, c.files), c.text)
            << c.needed << " " << c.available << " " << c.files;
    }
}

}  // namespace
