// The game HUD over a hand-made scene of its named widgets.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "engine/util/xString.h"
#include "game/hud/xhud.h"
#include "game/shell/zGlobals.h"
#include "tests/support/event_scene_fixture.h"

namespace {

using namespace xhud;

// The widgets a scene would make from its assets, by name.
class HudScene {
public:
    // The widgets are in the scene and the globals hold known values before zhud::init and setup
    // run. The globals are shared by all tests, so leftovers from an earlier one would look like
    // changes.
    HudScene() {
        addFontMeter("HUD_INT_METER_SHINY", 0.1f, 0.05f);
        addModel("HUD_MODEL_SHINY", 0.03f, 0.04f);
        addFontMeter("HUD_INT_METER_SPECIAL", 0.1f, 0.2f);
        addUnitMeter("HUD_UNIT_METER_HEALTH", 0.72f, 0.04f);
        globals.health = 3;
        globals.maxHealth = 3;
        globals.shinyCount = 0;
        globals.spatulaCount = 0;
        globals.sockCount = 0;
        globals.currentLevelPickups = 0;
        globals.controlOffMask = 0;
        globals.activePad = nullptr;
        zhud::init();
        zhud::setup();
    }
    ~HudScene() { zhud::destroy(); }

    // There is no null check, so the name must be one the constructor has added.
    widget& named(const char* name) { return *widget::of(zSceneFindObject(xStrHash(name))); }
    void run(float seconds) {
        // The half rounds to the nearest frame: 0.2 s gives 12 frames, and 1/60 s gives one even
        // if the product falls just short of 1.
        for (int i = 0; i < int(seconds * 60.0f + 0.5f); ++i) zhud::update(1.0f / 60.0f);
    }

private:
    // The record the scene would allocate, with the widget built in it by
    // its kind's load.
    template <typename W, typename A>
    void add(const char* name, A& asset, uint8_t baseType) {
        // The cast relies on the kind's asset beginning with the common dynamic asset header.
        xDynAsset& header = reinterpret_cast<xDynAsset&>(asset);
        header.base.id = xStrHash(name);
        header.base.baseType = baseType;
        // Zeroed bytes of the full object size; the deque owns the array through a pointer, so the
        // widget built in it keeps its address.
        auto& record = records_.emplace_back(new uint8_t[sizeof(xhud::object<W>)]());
        xBase& base = *reinterpret_cast<xBase*>(record.get());
        // Load comes first, so that the scene adopts a finished object.
        W::load(base, header, sizeof(A));
        scene_.adopt(&base);
    }
    void addFontMeter(const char* name, float x, float y) {
        font_meter_asset& a = fonts_.emplace_back();
        a.meter.hud.loc = {x, y, 0};
        a.meter.hud.size = {0.03f, 0.05f, 0};
        a.meter.max_value = 99999;
        a.meter.increment_time = a.meter.decrement_time = 0.3f;
        add<font_meter_widget>(name, a, 59);
    }
    void addModel(const char* name, float x, float y) {
        model_asset& a = models_.emplace_back();
        a.hud.loc = {x, y, 0};
        a.hud.size = {0.06f, 0.08f, 0};
        add<model_widget>(name, a, 58);
    }
    void addUnitMeter(const char* name, float x, float y) {
        unit_meter_asset& a = units_.emplace_back();
        a.meter.hud.loc = {x, y, 0};
        a.meter.hud.size = {0.06f, 0.08f, 0};
        a.meter.start_value = 3;
        a.meter.max_value = 3;
        a.fill_forward = 1;
        add<unit_meter_widget>(name, a, 60);
    }

    MiniScene scene_;
    // A deque does not move its elements when it grows at the end, so an asset keeps its address
    // while further widgets are added.
    std::deque<font_meter_asset> fonts_;
    std::deque<model_asset> models_;
    std::deque<unit_meter_asset> units_;
    std::deque<std::unique_ptr<uint8_t[]>> records_;
};

TEST(GameHud, ACollectedShinyShowsItsMeterAndModelWhichLeaveFourSecondsAfterItSettles) {
    HudScene hud;
    widget& meter = hud.named("HUD_INT_METER_SHINY");
    widget& model = hud.named("HUD_MODEL_SHINY");
    hud.run(0.5f);
    // Settled since the start: a delayed hide waits on each.
    EXPECT_EQ(meter.motive_count(), 1u);
    // With the first half second this makes 4.5 s, past the four-second delay.
    hud.run(4.0f);
    EXPECT_TRUE(meter.hiding());
    EXPECT_TRUE(model.hiding());
    hud.run(4.0f);  // gone

    globals.shinyCount = 5;
    // One frame is enough for the update to notice the new count and start the show.
    hud.run(1.0f / 60.0f);
    EXPECT_TRUE(meter.showing());
    EXPECT_TRUE(model.showing());
    EXPECT_TRUE(static_cast<meter_widget&>(meter).changing());
    // start_rc is the place the widget returns to, so it serves as the reference for both the
    // shake and the settled position.
    const float rest = meter.start_rc.loc.x;
    hud.run(0.2f);  // flown in, shaking
    EXPECT_NE(meter.rc.loc.x, rest);
    hud.run(1.0f);  // settled: the shake is over and the delayed hide waits
    EXPECT_FALSE(static_cast<meter_widget&>(meter).changing());
    EXPECT_FLOAT_EQ(meter.rc.loc.x, rest);
    EXPECT_STREQ(static_cast<font_meter_widget&>(meter).buffer, "5");
    // By now 4.2 s have passed since the count changed. That the meter is not hiding shows that
    // the four seconds run from its settling, not from the change.
    hud.run(3.0f);
    EXPECT_FALSE(meter.hiding());
    hud.run(1.5f);
    EXPECT_TRUE(meter.hiding());
    EXPECT_TRUE(model.hiding());
}

TEST(GameHud, AChangeOfTheMaximumHealthAloneShowsTheHealthMeter) {
    HudScene hud;
    widget& health = hud.named("HUD_UNIT_METER_HEALTH");
    // Long enough for the four-second delay and the fade after it, which takes 2.5 s at 0.4 a
    // second.
    hud.run(9.0f);
    ASSERT_NEAR(health.rc.a, 0.0f, 1e-5f);  // flown out and faded
    // Health itself stays at 3, so the new maximum is the sole reason to show the meter.
    globals.maxHealth = 4;
    hud.run(1.0f / 60.0f);
    EXPECT_TRUE(health.showing());
    EXPECT_FLOAT_EQ(static_cast<meter_widget&>(health).max_value, 4.0f);
    // The asset was made with a maximum of 3; the fourth unit comes from the global.
    EXPECT_EQ(static_cast<unit_meter_widget&>(health).unit_count(), 4);
}

TEST(GameHud, WithoutALevelSpecialTheSpecialWidgetsAreNeverTouched) {
    HudScene hud;
    widget& special = hud.named("HUD_INT_METER_SPECIAL");
    // The pickup count changes, but no level special has been set up, so the widget must stay
    // disabled, without motives and in its first show state.
    globals.currentLevelPickups = 3;
    hud.run(1.0f);
    EXPECT_FALSE(special.enabled());
    EXPECT_EQ(special.motive_count(), 0u);
    EXPECT_EQ(special.show_state, uint32_t(widget::SHOW_NONE));
}

TEST(GameHud, ShowAndHideReachEveryBoundWidgetAndShowCancelsDelayedHides) {
    HudScene hud;
    widget& meter = hud.named("HUD_INT_METER_SHINY");
    // Leaves the meter at rest with its delayed hide waiting.
    hud.run(1.0f);
    zhud::show();
    EXPECT_EQ(meter.motive_count(), 0u);  // at rest: no fly-in, the delayed hide gone
    // Together with the first second this is past the old hide's deadline, so a hide that had not
    // been cancelled would have shown up here.
    hud.run(3.9f);
    EXPECT_FALSE(meter.hiding());
    zhud::hide();
    // Checked without an update in between: hide() changes the state at once, and the motion
    // follows later.
    EXPECT_TRUE(meter.hiding());
    EXPECT_TRUE(hud.named("HUD_UNIT_METER_HEALTH").hiding());
}

}  // namespace
