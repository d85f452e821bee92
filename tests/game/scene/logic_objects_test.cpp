// The level-logic objects: a timer's randomised times and Set, conditionals
// over the text variables, and the dispatcher's option and power-up events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/entity/xEnt.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/xTimer.h"
#include "game/worldobj/zConditional.h"
#include "game/worldobj/zDispatcher.h"
#include "scene_disc.h"

namespace {

// The lookup goes by name hash, and callers use the result without a null check, so a name passed
// here must be in the built scene.
xBase* obj(const char* name) { return zSceneFindObject(xStrHash(name)); }
// The cast holds only for objects made by a counter row; for another type it would read unrelated
// memory as the count.
int16_t count(const char* name) { return reinterpret_cast<_xCounter*>(obj(name))->count; }
// A variable's name hash as a field (the names hold blanks).
std::string var(const char* name) {
    // The longest result is 14 characters, "u32:0x" and eight hex digits, so with its terminator
    // it fits the 24 bytes.
    char b[24];
    std::snprintf(b, sizeof b, "u32:0x%08X", xStrHash(name));
    return b;
}

class LogicObjects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A link row belongs to the object above it: when that object raises the first event, the
        // second is sent to the named target. Here the targets are counters starting at 0 that go
        // up by one on event 11, so each count tells how often an answer was given.
        scenedisc::BuildSceneDisc(
            "logicobj", "LO01",
            std::string() + "object TIMER TIMR 14 1 f32:3 f32:0\n"
            "link 20 11 EXPIRED\n"
            // Shiny Objects >= 5, and a variable no table row names.
            "object RICH COND 31 1 u32:5 " + var("Shiny Objects") + " u32:3 u32:0\n"
            "link 61 11 YES\n"
            "link 62 11 NO\n"
            "object UNKNOWN COND 31 1 u32:0 " + var("No Such Variable") + " u32:0 u32:0\n"
            "link 61 11 YES\n"
            "link 62 11 NO\n"
            // Is Visible (0=No, 1=Yes) of the prop, equal to 1.
            "object SEEN COND 31 1 u32:1 " + var("Is Visible (0=No, 1=Yes)") + " u32:0 id:PROP\n"
            "link 61 11 YES\n"
            "link 62 11 NO\n"
            "entity PROP SIMP 11 1 u32:0 u32:0 u32:0\n"
            "object DSP DPAT 30 1\n"
            "counter EXPIRED 1 0\n"
            "counter YES 1 0\n"
            "counter NO 1 0\n");

    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("logicobj"); }
    // The tests compare absolute counts, which relies on each one entering the scene anew with its
    // counters back at 0.
    void SetUp() override { scenedisc::EnterScene("LO01"); }
    void TearDown() override { scenedisc::LeaveScene(); }
};

TEST(TimerRange, ASmallRangeIsExactAndABadOneStaysInSignedRange) {
    // The cap of 2^30 ms is 1073741.824 s. The bounds in the last row use 1073741.9, a little
    // wider, so that float rounding at that size does not fail the test.
    struct Case {
        float range;
        float low, high;
    } cases[] = {
        {0.0004f, 2.0f, 2.0f},    // rounds to 0 ms: exact
        {0.0f, 2.0f, 2.0f},
        {-0.25f, 1.75f, 2.25f},   // a negative range counts by its size
        {1e12f, 2.0f - 1073741.9f, 2.0f + 1073741.9f},  // capped at 2^30 ms
    };
    for (const Case& c : cases) {
        const xTimerAsset a = {{}, 2.0f, c.range};
        // The time is random, so one draw proves little; fifty are checked against the limits.
        // Where low equals high, each draw must be exactly 2.
        for (int i = 0; i < 50; ++i) {
            const float t = GetRandomizedTime(&a);
            EXPECT_GE(t, c.low) << c.range;
            EXPECT_LE(t, c.high) << c.range;
        }
    }
}

TEST_F(LogicObjects, TimerSetToZeroExpiresOnTheNextUpdate) {
    xTimer* t = reinterpret_cast<xTimer*>(obj("TIMER"));
    zEntEvent(&t->base, 18);
    // The asset gives 3 seconds and no random range, so half a second cannot bring the timer to
    // its end.
    xTimerUpdate(&t->base, nullptr, 0.5f);
    EXPECT_EQ(count("EXPIRED"), 0);
    // Event 524 sets the time left to its first parameter, here 0. The update that follows passes
    // no time at all, so expiry must come from reaching zero and not from going below it.
    zEntEvent(&t->base, 524, 0.0f, 0.0f, 0.0f, 0.0f);
    xTimerUpdate(&t->base, nullptr, 0.0f);
    EXPECT_EQ(count("EXPIRED"), 1);
    EXPECT_EQ(t->state, XTIMER_STOPPED);
}

TEST_F(LogicObjects, ConditionalsAnswerTrueOrFalseToTheirLinks) {
    globals.shinyCount = 4;
    // Event 60 makes the conditional evaluate itself and raise 61 for true or 62 for false. With 4
    // objects, 4 >= 5 is false and NO is counted; with 5 the same test is true. The counts run on
    // through the test, so each later expectation includes the earlier answers.
    zEntEvent(obj("RICH"), 60);
    EXPECT_EQ(count("NO"), 1);
    EXPECT_EQ(count("YES"), 0);
    globals.shinyCount = 5;
    zEntEvent(obj("RICH"), 60);
    EXPECT_EQ(count("YES"), 1);
    // A variable no row names is false.
    zEntEvent(obj("UNKNOWN"), 60);
    // UNKNOWN asks whether its variable equals 0, so a missing variable read as 0 would have
    // answered YES instead.
    EXPECT_EQ(count("NO"), 2);
    // The object variable reads the prop's visibility.
    zEntEvent(obj("SEEN"), 60);
    EXPECT_EQ(count("YES"), 2);
    // Hiding the prop turns its variable from 1 to 0, so the same question now gets the other
    // answer.
    xEntHide(reinterpret_cast<xEnt*>(obj("PROP")));
    zEntEvent(obj("SEEN"), 60);
    EXPECT_EQ(count("NO"), 3);
}

TEST_F(LogicObjects, TheOperatorsCompareUnsigned) {
    _zConditional* c = reinterpret_cast<_zConditional*>(obj("RICH"));
    // The operator and constant are changed in a copy that the conditional is pointed at, so the
    // loaded asset keeps its values.
    zCondAsset a = *c->asset;
    c->asset = &a;
    globals.shinyCount = 5;
    // With the variable at 5, operators 0 to 5 act as equal, greater, less, greater or equal, less
    // or equal, and not equal. Operator 6 is outside the set and gives false. The last row needs
    // an unsigned comparison: as a signed number 0xFFFFFFFF is -1, and 5 > -1 would be true.
    const struct {
        uint32_t op, k;
        bool result;
    } cases[] = {{0, 5, true}, {0, 4, false}, {1, 4, true}, {1, 5, false}, {2, 6, true}, {2, 5, false},
                 {3, 5, true}, {3, 6, false}, {4, 5, true}, {4, 4, false}, {5, 4, true}, {5, 5, false},
                 {6, 5, false}, {1, 0xFFFFFFFF, false}};
    for (const auto& k : cases) {
        a.op = k.op;
        a.constNum = k.k;
        EXPECT_EQ(zConditional_Evaluate(c), k.result) << k.op << " " << k.k;
    }
}

TEST_F(LogicObjects, MusicVolumeStepsStayWithinTheOptions) {
    xBase* d = obj("DSP");
    // Volumes count in tenths. Event 106 goes up one step, from 9 to 10, and the second one stays
    // at 10; event 107 goes down from 1 to 0 and stays there.
    WRAP_xsnd_setMusicVolume(9);
    zEntEvent(d, 106);
    EXPECT_FLOAT_EQ(gSnd.categoryVolFader[SND_CAT_MUSIC], 1.0f);
    zEntEvent(d, 106);
    EXPECT_FLOAT_EQ(gSnd.categoryVolFader[SND_CAT_MUSIC], 1.0f);
    WRAP_xsnd_setMusicVolume(1);
    zEntEvent(d, 107);
    zEntEvent(d, 107);
    EXPECT_FLOAT_EQ(gSnd.categoryVolFader[SND_CAT_MUSIC], 0.0f);
    // The effects take categories 0, 1 and 4.
    WRAP_xsnd_setSFXVolume(3);
    // One step up from 3 gives 4, a fader of 0.4, in each effects category.
    zEntEvent(d, 108);
    for (sound_category c : {SND_CAT_GAME, SND_CAT_DIALOG, SND_CAT_UI})
        EXPECT_NEAR(gSnd.categoryVolFader[c], 0.4f, 1e-6f) << c;
    // The volumes are global and outlast the scene, so they are put back to full for the tests
    // that follow.
    WRAP_xsnd_setMusicVolume(10);
    WRAP_xsnd_setSFXVolume(10);
}

TEST_F(LogicObjects, VibrateOnWhileOnChangesNothing) {
    xBase* d = obj("DSP");
    globals.rumbleOn = 1;
    // Events 100 and 101 set the option on and off. Sending 100 while it is on must not act as a
    // toggle.
    zEntEvent(d, 100);
    EXPECT_EQ(globals.rumbleOn, 1u);
    zEntEvent(d, 101);
    EXPECT_EQ(globals.rumbleOn, 0u);
    zEntEvent(d, 100);
    EXPECT_EQ(globals.rumbleOn, 1u);
    // A command's output reads the stored value.
    int32_t out = -1;
    // The output starts at -1, so reading 1 shows that the command wrote it.
    ZDSP_injectCmd(reinterpret_cast<st_ZDISPATCH_DATA*>(d), ZDSP_CMD_CTRL_VIBEGET, nullptr, nullptr, &out);
    EXPECT_EQ(out, 1);
}

TEST_F(LogicObjects, GivePowerUpTakesOnlyTheTwoPowerUps) {
    xBase* d = obj("DSP");
    globals.BubbleBowl = globals.CruiseBubble = 0;
    // The parameter is a float that picks one of two power-ups, 0 or 1. NaN is included because
    // converting it to an integer is undefined in C++.
    const float bad[] = {-1.0f, 2.0f, 1e9f, NAN};
    for (float f : bad) zEntEvent(d, 257, f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(globals.BubbleBowl, 0);
    EXPECT_EQ(globals.CruiseBubble, 0);
    // The fraction is dropped, so 1.5 picks number 1, the Cruise Bubble.
    zEntEvent(d, 257, 1.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(globals.CruiseBubble, 1);
    EXPECT_EQ(globals.BubbleBowl, 0);
    zEntEvent(d, 257, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(globals.BubbleBowl, 1);
}

TEST_F(LogicObjects, StoredOptionsComeBack) {
    xBase* d = obj("DSP");
    WRAP_xsnd_setMusicVolume(7);
    globals.rumbleOn = 0;
    // Event 539 stores the options and 540 brings them back. Both are changed in between, so
    // values merely left alone would not pass.
    zEntEvent(d, 539);
    WRAP_xsnd_setMusicVolume(2);
    globals.rumbleOn = 1;
    zEntEvent(d, 540);
    EXPECT_NEAR(gSnd.categoryVolFader[SND_CAT_MUSIC], 0.7f, 1e-6f);
    EXPECT_EQ(globals.rumbleOn, 0u);
    WRAP_xsnd_setMusicVolume(10);
}

}  // namespace
