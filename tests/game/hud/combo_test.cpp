// The combo counter: weights, the window, the rows' bonuses and the message.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/util/xString.h"
#include "game/hud/xhud.h"
#include "game/shell/zCombo.h"
#include "game/shell/zGlobals.h"
#include "tests/support/event_scene_fixture.h"

namespace {

// Indexed by the combo counter: rows 0 and 1 are worth nothing, so a bonus starts at counter 2.
constexpr int32_t kComboValues[16] = {0, 0, 2, 3, 3, 5, 10, 15, 20, 25, 30, 40, 50, 60, 75, 100};

// The globals outlive a scene, so a test sets them before zCombo_Setup, which builds the reward
// rows from them.
void setCurrency(int32_t purple, int32_t blue, int32_t green, int32_t yellow, int32_t red) {
    globals.ShinyValuePurple = purple;
    globals.ShinyValueBlue = blue;
    globals.ShinyValueGreen = green;
    globals.ShinyValueYellow = yellow;
    globals.ShinyValueRed = red;
    for (int i = 0; i < 16; ++i) globals.ShinyValueCombo[i] = kComboValues[i];
    globals.ComboTimer = 1.0f;
}

// A scene with the combo message's text widget.
class ComboScene {
public:
    ComboScene() {
        // The id is the hash of the widget's name, so the name must be spelt exactly so for the
        // combo code to find it.
        asset_.hud.header.base.id = xStrHash("HUD_TEXT_COMBOMESSAGE");
        asset_.hud.header.base.baseType = 71;
        asset_.hud.loc = {0.3f, 0.3f, 0};
        asset_.hud.size = {0.4f, 0.1f, 0};
        // The trailing parentheses zero the bytes; load then builds the widget inside this record,
        // so message is valid only as long as the record.
        record_.reset(new uint8_t[sizeof(xhud::object<xhud::text_widget>)]());
        xBase& base = *reinterpret_cast<xBase*>(record_.get());
        xhud::text_widget::load(base, reinterpret_cast<xDynAsset&>(asset_), sizeof asset_);
        scene_.adopt(&base);
        message = static_cast<xhud::text_widget*>(xhud::widget::of(&base));
    }
    // The scene's heap state takes the motives' blocks with it.
    ~ComboScene() { xhud::destroy(); }
    xhud::text_widget* message;

private:
    MiniScene scene_;
    xhud::text_asset asset_{};
    std::unique_ptr<uint8_t[]> record_;
};

// Kinds index the five values, and the largest value that still fits is taken first. For 99: three
// of 25 leave 24, two of 10 leave 4, 5 does not fit, and four of 1 finish it with nine pickups.
TEST(Combo, RowsDecomposeTheirCurrencyIntoAtMostTenPickups) {
    struct Case {
        int32_t values[5];
        int32_t total;
        std::vector<uint32_t> kinds;
    };
    const Case cases[] = {
        {{100, 25, 10, 5, 1}, 30, {1, 3}},      // one blue, one yellow
        {{50, 10, 5, 2, 1}, 30, {1, 1, 1}},     // three blue (a new game's values)
        {{100, 25, 10, 5, 1}, 100, {0}},
        {{100, 25, 10, 5, 1}, 3, {4, 4, 4}},
        {{100, 25, 10, 5, 1}, 99, {1, 1, 1, 2, 2, 4, 4, 4, 4}},
        {{100, 25, 20, 15, 1}, 12, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},  // cut at ten pickups
        {{100, 25, 10, 5, 0}, 3, {}},           // no colour fits and red is worth nothing
    };
    for (const Case& c : cases) {
        ComboScene scene;
        setCurrency(c.values[0], c.values[1], c.values[2], c.values[3], c.values[4]);
        // Overrides one row after setCurrency has filled the table and before set-up reads it.
        globals.ShinyValueCombo[10] = c.total;
        zCombo_Setup();
        const zComboReward& row = zCombo_Reward(10);
        // Stops here on a wrong count, so that the loop does not compare kinds beyond the row's
        // end.
        ASSERT_EQ(row.kindCount, int32_t(c.kinds.size())) << c.total;
        for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(row.kinds[i], c.kinds[i]) << c.total << " " << i;
    }
}

// A lone defeat leaves the counter at 0 whatever its weight. From the second on it is the sum of
// the weights less one: 3 + 3 gives 5, and 1 + 3 gives 3.
TEST(Combo, DefeatsWithinTheWindowBuildTheCounter) {
    struct Case {
        std::vector<int32_t> weights;
        int32_t counter;
    };
    const Case cases[] = {
        {{1}, 0}, {{1, 1}, 1}, {{1, 1, 1}, 2}, {{3, 3}, 5}, {{3}, 0}, {{1, 3}, 3},
    };
    setCurrency(100, 25, 10, 5, 1);
    for (const Case& c : cases) {
        ComboScene scene;
        zCombo_Setup();
        for (int32_t w : c.weights) {
            zCombo_Add(w);
            // Three of these add up to 1.5 s, longer than the window, so the counter survives only
            // because a new defeat starts the window again.
            zCombo_Update(0.5f);  // each within the 1 s window
        }
        EXPECT_EQ(zCombo_Counter(), c.counter);
        EXPECT_GT(zCombo_Timer(), 0.0f);
    }
}

TEST(Combo, TwoDefeatsShowNothingAndThreeShowTheFirstMessageWhichHidesAfterTheBonus) {
    setCurrency(100, 25, 10, 5, 1);
    {
        ComboScene scene;
        zCombo_Setup();
        zCombo_Add(1);
        zCombo_Add(1);
        zCombo_Update(1.0f / 60.0f);
        EXPECT_FALSE(scene.message->showing());  // counter 1: row 1 is worth nothing
        // Set-up has already queued motives, so the check below compares with this count and not
        // with zero.
        const size_t motives = scene.message->motive_count();  // its hide at set-up
        zCombo_Update(1.0f);
        // The timer rests at -1 when no window is open.
        EXPECT_EQ(zCombo_Timer(), -1.0f);
        EXPECT_EQ(scene.message->motive_count(), motives);  // no bonus, no delayed hide
    }
    ComboScene scene;
    zCombo_Setup();
    EXPECT_STREQ(zCombo_Reward(2).textName, "COMBO_01_TXT");
    EXPECT_EQ(zCombo_Reward(2).rewardTotal, 2);
    // Counters past the table use its last row, 15; comparing the pointers shows that it is the
    // very same text.
    EXPECT_EQ(zCombo_Reward(40).textName, zCombo_Reward(15).textName);
    // Three defeats of weight 1 make counter 2, the first row with a bonus.
    for (int i = 0; i < 3; ++i) zCombo_Add(1);
    zCombo_Update(1.0f / 60.0f);
    EXPECT_TRUE(scene.message->showing());
    zCombo_Update(1.0f);  // the window closes: the bonus, then the message's delayed hide
    EXPECT_EQ(zCombo_Counter(), 0);
    EXPECT_EQ(zCombo_Timer(), -1.0f);
    scene.message->update(0.5f);  // the fly-in is over; the 2 s delay is left
    EXPECT_EQ(scene.message->motive_count(), 1u);
    // Four more half seconds make 2.5 s in all, past the 2 s delay, so the hide has run.
    for (int i = 0; i < 4; ++i) scene.message->update(0.5f);
    EXPECT_TRUE(scene.message->hiding());
}

TEST(Combo, APausedFrameEmptiesTheMessageButKeepsTheTimer) {
    setCurrency(100, 25, 10, 5, 1);
    ComboScene scene;
    zCombo_Setup();
    std::snprintf(scene.message->text, sizeof scene.message->text, "COMBO!");
    zCombo_Add(1);
    // Compared exactly afterwards, since hiding the message must not touch the timer at all.
    const float timer = zCombo_Timer();
    zCombo_HideImmediately();
    EXPECT_STREQ(scene.message->text, "");
    EXPECT_EQ(zCombo_Timer(), timer);
}

}  // namespace
