/*
 * Checks the shell's mode and state switches and the reset of its global record. The mode, the
 * state and the record outlive a single test, so each test sets up the values it reads back. The
 * memory callback test resets the record first, then plants values that must survive the call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMain.h"

namespace {

TEST(ZGameState, PausedInSavePauseAndStallOnly) {
    struct Case {
        int mode;
        int paused;
    };
    // Modes 5 and 9 sit right beside the paused range 6 to 8, so a range off by one fails here.
    for (Case c : {Case{0, 0}, Case{5, 0}, Case{6, 1}, Case{7, 1}, Case{8, 1}, Case{9, 0}, Case{12, 0}}) {
        zGameModeSwitch(c.mode);
        EXPECT_EQ(zGameModeGet(), c.mode);
        EXPECT_EQ(zGameIsPaused(), c.paused) << c.mode;
    }
    zGameStateSwitch(3);
    EXPECT_EQ(zGameStateGet(), 3);
}

TEST(ZMain, InitGlobalsClearsTheRecord) {
    globals.activePadChosen = 1;
    globals.rumbleOn = 1;
    globals.startScene[0] = 'H';
    zMainInitGlobals();
    EXPECT_EQ(globals.activePadChosen, 0);
    EXPECT_EQ(globals.rumbleOn, 0u);
    EXPECT_EQ(globals.startScene[0], '\0');
}

TEST(ZMain, MemoryLevelCallbackLeavesTheGlobalsAlone) {
    zMainInitGlobals();
    globals.rumbleOn = 1;
    std::memcpy(globals.startScene, "HB01", 5);
    zMainMemLvlChkCB();
    EXPECT_EQ(globals.rumbleOn, 1u);
    EXPECT_STREQ(globals.startScene, "HB01");
    EXPECT_EQ(globals.activePad, nullptr);
    EXPECT_EQ(globals.activePadChosen, 0);
    EXPECT_EQ(globals.sceneCur, nullptr);
}

}  // namespace
