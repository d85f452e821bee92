// Timers in a scene: counting down once told to Run, holding on Stop,
// announcing Expired to their links, set and added to by events, their
// randomised times and the ids that run while the game is paused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/worldobj/xTimer.h"
#include "scene_disc.h"

namespace {

// Gives null for a name the scene lacks. The casts built on it are unchecked, so the name must
// belong to an object of the matching type.
xBase* obj(const char* name) { return zSceneFindObject(xStrHash(name)); }
xTimer* timer(const char* name) { return reinterpret_cast<xTimer*>(obj(name)); }

// The disc is built once for the suite, but each test enters the scene afresh, so no timer or
// counter state carries over.
class SceneTimer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // TIMER_A has 1.5 seconds and no random range. Its link turns event 20 into event 11 on
        // TICKS, which starts at 0, so the count tells how often the timer has expired.
        scenedisc::BuildSceneDisc("timer", "TM01",
                                  "object TIMER_A TIMR 14 1 f32:1.5 f32:0\n"
                                  "link 20 11 TICKS\n"
                                  "object TIMER_R TIMR 14 1 f32:2 f32:0.25\n"
                                  "counter TICKS 1 0\n");
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("timer"); }
    void SetUp() override {
        scenedisc::EnterScene("TM01");
        ASSERT_NE(timer("TIMER_A"), nullptr);
    }
    void TearDown() override { scenedisc::LeaveScene(); }
    static int16_t ticks() { return reinterpret_cast<_xCounter*>(obj("TICKS"))->count; }
};

TEST_F(SceneTimer, CountsOnlyWhileRunningAndAnnouncesExpiredOnce) {
    xTimer* t = timer("TIMER_A");
    EXPECT_EQ(t->state, XTIMER_STOPPED);
    EXPECT_FLOAT_EQ(t->secondsLeft, 1.5f);
    xTimerUpdate(&t->base, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(t->secondsLeft, 1.5f);

    // Run, Stop and Run again resume the count where it was.
    zEntEvent(&t->base, 18);
    xTimerUpdate(&t->base, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(t->secondsLeft, 0.5f);
    zEntEvent(&t->base, 19);
    xTimerUpdate(&t->base, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(t->secondsLeft, 0.5f);
    zEntEvent(&t->base, 18);
    // All the steps are exact in binary: 1.5 - 1.0 - 0.25 - 0.25 gives 0 with no rounding, so the
    // next update tests the boundary itself.
    xTimerUpdate(&t->base, nullptr, 0.25f);
    EXPECT_EQ(ticks(), 0);
    xTimerUpdate(&t->base, nullptr, 0.25f);  // exactly 0 expires it
    EXPECT_EQ(t->state, XTIMER_STOPPED);
    EXPECT_EQ(ticks(), 1);
    // The expired timer has stopped, so more time must not announce it again.
    xTimerUpdate(&t->base, nullptr, 1.0f);
    EXPECT_EQ(ticks(), 1);
}

TEST_F(SceneTimer, SetAddAndResetChangeTheSecondsLeft) {
    xTimer* t = timer("TIMER_A");
    struct Step {
        uint32_t event;
        float param;
        float left;
    };
    // Each step starts from the one before: set to 4, plus 0.5 is 4.5, minus 5 is -0.5, then back
    // to the asset's 1.5. Going below 0 announces nothing here, as no update runs.
    const Step steps[] = {{524, 4.0f, 4.0f}, {525, 0.5f, 4.5f}, {525, -5.0f, -0.5f}, {10, 0.0f, 1.5f}};
    for (const Step& s : steps) {
        zEntEvent(&t->base, s.event, s.param, 0.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(t->secondsLeft, s.left) << "event " << s.event;
    }
    // A timer set below 0 expires on its first running frame.
    zEntEvent(&t->base, 524, -1.0f, 0.0f, 0.0f, 0.0f);
    zEntEvent(&t->base, 18);
    xTimerUpdate(&t->base, nullptr, 0.001f);
    EXPECT_EQ(ticks(), 1);
    EXPECT_EQ(t->state, XTIMER_STOPPED);
}

TEST_F(SceneTimer, ARandomRangeDrawsWithinItInMilliseconds) {
    const xTimerAsset* a = timer("TIMER_R")->tasset;
    ASSERT_FLOAT_EQ(a->seconds, 2.0f);
    ASSERT_FLOAT_EQ(a->randomRange, 0.25f);
    // The draw is random, so many are checked against 2 - 0.25 and 2 + 0.25, the upper end
    // excluded.
    for (int i = 0; i < 200; ++i) {
        const float t = GetRandomizedTime(a);
        EXPECT_GE(t, 1.75f);
        EXPECT_LT(t, 2.25f);
        // The offset from 2 must be a whole number of milliseconds. Floats just above 2 lie about
        // 0.00024 ms apart, well inside the 0.01 allowed.
        const float ms = (t - 2.0f) * 1000.0f;
        EXPECT_NEAR(ms, std::round(ms), 0.01f) << t;
    }
    // A range of 0 gives the asset's seconds unchanged.
    EXPECT_FLOAT_EQ(GetRandomizedTime(timer("TIMER_A")->tasset), 1.5f);
}

TEST(Timer, PauseTimersByTheirIds) {
    const struct {
        uint32_t id;
        bool pause;
    } cases[] = {
        {0xcb3f6340, true},  {0xcb3f6341, false}, {0x016fc9f0, true},  {0x016fc9f9, true},
        {0x016fc9fa, false}, {0xbc345600, true},  {0xbc3455ff, false}, {0xbc34580c, true},
        {0xbc345aa4, true},  {0xbc345aa5, false}, {0xbc345682, false}, {0, false},
    };
    // Several cases sit right beside an accepted id: 0x016fc9f9 pauses and 0x016fc9fa does not.
    // 0xbc345682 is refused although it lies between two accepted ids. A failure prints the id in
    // hex.
    for (const auto& c : cases) EXPECT_EQ(xTimer_ObjIDIsPauseTimer(c.id), c.pause) << std::hex << c.id;
}

}  // namespace
