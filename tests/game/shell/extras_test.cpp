// Cheats by button sequence on the pause screen, the saved cheat flags and
// the calendar's holiday bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/pad/xPad.h"
#include "engine/serial/xserializer.h"
#include "game/scene/zScenePersist.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "sdk/host/host_clock.h"

namespace {

// In a sequence string 'o' presses kO and any other character presses kSquare. kShoulders is two
// bits, and the tests hold both while entering a sequence.
constexpr uint32_t kShoulders = 0x100 | 0x1000, kO = 0x20000, kSquare = 0x40000;

// Feeds zGameCheats frames from a pad owned by the fixture, with the game in pause mode. The
// global pad pointer has to be cleared in TearDown because the pad dies with the fixture.
class Cheats : public ::testing::Test {
protected:
    void SetUp() override {
        zGameExtras_NewGameReset();
        globals.activePad = &pad;
        zGameModeSwitch(eGameMode_Pause);
        release();  // clears the history
    }
    void TearDown() override {
        globals.activePad = nullptr;
        zGameModeSwitch(eGameMode_Game);
    }
    // Held and pressed are passed on as given, neither derived from the other, so a test can press
    // a button without holding it.
    void frame(uint32_t held, uint32_t pressed, float dt = 1.0f / 60.0f) {
        pad.on = held;
        pad.pressed = pressed;
        zGameCheats(dt);
    }
    void release() { frame(0, 0); }
    // Presses the sequence with both shoulder buttons held, a frame apart.
    void enter(const char* presses) {
        // Adds to whatever history is there; a test that needs an empty one calls release() first.
        frame(kShoulders, 0);
        for (const char* p = presses; *p; ++p) {
            frame(kShoulders, *p == 'o' ? kO : kSquare);
            frame(kShoulders, 0);
        }
    }
    _tagxPad pad{};
};

TEST_F(Cheats, ASequenceRightAfterAClearingAppliesItsCheat) {
    globals.shinyCount = 10;
    enter("osssooso");  // add shinies
    EXPECT_EQ(globals.shinyCount, 1010);
    EXPECT_EQ(zGameExtras_CheatFlags() & 0x2, 0x2u);
}

// Twelve presses go in, soso and then osssooso. Although the last eight spell the cheat, the count
// stays at 10, so a match on the latest presses alone is not enough.
TEST_F(Cheats, EightPressesAfterFourOthersDoNotMatchUntilTheHistoryClears) {
    globals.shinyCount = 10;
    enter("soso");
    for (const char* p = "osssooso"; *p; ++p) {
        frame(kShoulders, *p == 'o' ? kO : kSquare);
        frame(kShoulders, 0);
    }
    EXPECT_EQ(globals.shinyCount, 10);
    // The shoulders stay held here, so it is the elapsed time and not a release that clears the
    // history.
    frame(kShoulders, 0, 0.31f);  // idle past the window: cleared
    enter("osssooso");
    EXPECT_EQ(globals.shinyCount, 1010);
}

// Each case puts one odd frame between osss and ooso. If the history survives, the halves join
// into the add-shinies cheat and 10 becomes 1010; if it is cleared, only four presses remain and
// the count stays 10.
TEST_F(Cheats, AnyOtherButtonClearsTheHistoryButXDoesNot) {
    struct Case {
        uint32_t held, pressed;
        bool clears;
    };
    const Case cases[] = {
        {kShoulders | 0x10000, 0x10000, false},  // X is allowed
        {kShoulders, 0x1, true},                // Start pressed
        {kShoulders | 0x80000, 0, true},        // Triangle held
        {0x100, 0, true},                       // one shoulder released
    };
    for (const Case& c : cases) {
        globals.shinyCount = 10;
        // Drops the presses left over from the case before, which would otherwise come ahead of
        // this one's.
        release();
        frame(kShoulders, 0);
        for (const char* p = "osss"; *p; ++p) {
            frame(kShoulders, *p == 'o' ? kO : kSquare);
            frame(kShoulders, 0);
        }
        frame(c.held, c.pressed);
        for (const char* p = "ooso"; *p; ++p) {
            frame(kShoulders, *p == 'o' ? kO : kSquare);
            frame(kShoulders, 0);
        }
        EXPECT_EQ(globals.shinyCount, c.clears ? 10 : 1010) << std::hex << c.held << " " << c.pressed;
    }
}

// Both sequences are entered twice with no release between. The second entry takes the toggle's
// 0x1000 away again but leaves the add cheat's 0x200 set.
TEST_F(Cheats, ToggleCheatsFlipBackAndAddCheatsStay) {
    enter("ossosoos");  // camera x inversion (toggle)
    EXPECT_EQ(zGameExtras_CheatFlags() & 0x1000, 0x1000u);
    enter("ossosoos");
    EXPECT_EQ(zGameExtras_CheatFlags() & 0x1000, 0u);
    enter("ssoosoos");  // bubble bowl (add)
    enter("ssoosoos");
    EXPECT_EQ(zGameExtras_CheatFlags() & 0x200, 0x200u);
    EXPECT_EQ(globals.BubbleBowl, 1);
}

TEST_F(Cheats, NothingIsReadOutsideThePauseScreen) {
    zGameModeSwitch(eGameMode_Game);
    globals.shinyCount = 10;
    enter("osssooso");
    EXPECT_EQ(globals.shinyCount, 10);
}

// The cheat adds 1000 up to the limit: 49001 would become 50001 and ends at 50000. A count already
// above the limit, such as 50001, is left alone and not lowered.
TEST_F(Cheats, AddedShiniesStopAtFiftyThousand) {
    struct Case {
        int32_t before, after;
    };
    for (const Case& c : {Case{49001, 50000}, Case{50000, 50000}, Case{50001, 50001}, Case{0, 1000}}) {
        globals.shinyCount = c.before;
        release();
        enter("osssooso");
        EXPECT_EQ(globals.shinyCount, c.after) << c.before;
    }
}

TEST(CheatFlags, ASaveKeepsTheLow16BitsOnly) {
    zGameExtras_NewGameReset();
    // One flag lies within the low 16 bits and one above them; only 0x1000 comes back from the
    // load.
    GEC_CheatFlagAdd(0x1000 | 0x10000000);
    xSerial out;
    out.setClient(kSerialCounterClient);
    zGameExtras_Save(&out);
    // Clears the live flags, so what is checked after the load can only have come from the save.
    zGameExtras_NewGameReset();
    EXPECT_EQ(zGameExtras_CheatFlags(), 0u);
    xSerial in;
    in.setClient(kSerialCounterClient);
    zGameExtras_Load(&in);
    EXPECT_EQ(zGameExtras_CheatFlags(), 0x1000u);
    EXPECT_EQ(globals.ShinyValueBlue, 10);  // a new game's values
}

TEST(Calendar, HolidaysRaiseTheirBitsAndTheyStay) {
    unsetenv(kHostClockEnv);
    struct Case {
        const char* date;
        uint32_t bit;
    };
    const Case cases[] = {{"2004-10-31T12:00:00", 0x20}, {"2004-03-17T08:00:00", 0x4}, {"2005-01-01T00:00:01", 0x1},
                          {"2004-07-04T23:59:00", 0x2}};
    // Gathers the bits of the dates so far, to check that a later holiday does not drop an earlier
    // one: after the second case it is 0x20 | 0x4 = 0x24.
    uint32_t all = 0;
    for (const Case& c : cases) {
        HostClockStart(true, HostClockParseTime(c.date));
        zGameExtras_SceneInit();
        all |= c.bit;
        EXPECT_EQ(zGameExtras_ExtrasFlags() & c.bit, c.bit) << c.date;
        EXPECT_EQ(zGameExtras_ExtrasFlags() & all, all) << c.date;
    }
    // The clock still stands at the last case's date, the fourth of July.
    int32_t month = 0, day = 0;
    zGameExtras_MoDay(&month, &day);
    EXPECT_EQ(month, 7);
    EXPECT_EQ(day, 4);
    HostClockStart(true, HostClockParseTime("2004-12-25T12:00:00"));
    // The earlier holidays' bits are still set, so December is checked against this value and not
    // against zero.
    const uint32_t before = zGameExtras_ExtrasFlags();
    zGameExtras_SceneInit();
    EXPECT_EQ(zGameExtras_ExtrasFlags(), before);  // December gives nothing
    EXPECT_EQ(zGameExtras_ExtrasFlags() & 0x10, 0u);
}

}  // namespace
