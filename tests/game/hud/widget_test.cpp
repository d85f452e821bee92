// The HUD widgets: motives, showing and hiding, meters and their assets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/objects/xLinkAsset.h"
#include "engine/package/xpkrformat.h"
#include "engine/objects/xObjAsset.h"
#include "engine/util/xString.h"
#include "game/hud/xhud.h"
#include "tests/support/engine_env.h"

namespace {

// Registered during static initialisation, so the heap is set up before the first test runs.
// GoogleTest owns the environment and deletes it, so nothing here may.
const auto* const kHeap = ::testing::AddGlobalTestEnvironment(new engineenv::Heap);

using namespace xhud;

// Value-initialised, so that whatever is not set here is zero.
asset hudAsset(float x, float y, float w, float h) {
    asset a{};
    a.loc = {x, y, 0.0f};
    a.size = {w, h, 0.0f};
    return a;
}

class Plain : public widget {
public:
    explicit Plain(const asset& a) : widget(a) {}
    void run(float dt) { update(dt); }
};

// For these motives the second argument is the speed, the third the total change at which they
// stop, and the fourth the acceleration.
TEST(HudMotives, LinearAndAccelerateStopExactlyAtTheirChange) {
    const asset a = hudAsset(0, 0, 0.1f, 0.1f);
    Plain w(a);
    float v = 1.0f;
    // At 2 a second from 1 it stands at 1.6 after the first 0.3 s and has made its change of 1
    // after 0.5 s.
    w.add_motive(motive(&v, 2.0f, 1.0f, 0.0f, linear_motive_update, 0));  // half a second
    float u = 0.0f;
    // The path 10t - 25t² peaks at exactly 1 when t is 0.2, the moment the speed reaches zero, so
    // it just makes its full change.
    w.add_motive(motive(&u, 10.0f, 1.0f, -50.0f, accelerate_motive_update, 0));  // 0.2 s, decelerating
    for (int i = 0; i < 6; ++i) w.run(0.05f);
    EXPECT_FLOAT_EQ(u, 1.0f);
    EXPECT_EQ(w.motive_count(), 1u);
    EXPECT_NEAR(v, 1.6f, 1e-5f);
    // This reaches 0.6 s, beyond the half second needed; without the stop v would be 2.2.
    for (int i = 0; i < 6; ++i) w.run(0.05f);
    EXPECT_FLOAT_EQ(v, 2.0f);
    EXPECT_EQ(w.motive_count(), 0u);
    EXPECT_EQ(w.show_state, uint32_t(widget::SHOW_NONE));
}

TEST(HudMotives, AShakeEndsAfterExactly51FramesWhereItStarted) {
    const asset a = hudAsset(0.1f, 0.1f, 0.1f, 0.1f);
    Plain w(a);
    float x = 0.25f;
    w.add_motive(motive(&x, 0.02f, 0.0f, 0.5f, shake_motive_update, 0));
    // The lowest value over all frames is kept, because a single sample could catch the shake as
    // it passes its start.
    float lowest = x;
    // The motive must still be there after 50 frames; the one after the loop ends it and puts x
    // back where it began.
    for (int frame = 1; frame <= 50; ++frame) {
        w.run(1.0f / 60.0f);
        lowest = std::min(lowest, x);
        ASSERT_EQ(w.motive_count(), 1u) << frame;
    }
    EXPECT_LT(lowest, 0.25f);  // it did shake
    w.run(1.0f / 60.0f);
    EXPECT_EQ(w.motive_count(), 0u);
    EXPECT_FLOAT_EQ(x, 0.25f);
}

// A motive that adds another when it first runs.
float sAdded = 0.0f;
// The motive's own offset serves as the flag for the first run: it starts at 0 and is set to 1
// here, so the second motive is added once. Returning true keeps this motive on the list. The
// target is a global because a plain function cannot capture a local.
bool addingUpdate(widget& w, motive& m, float) {
    if (m.offset == 0.0f) {
        m.offset = 1.0f;
        w.add_motive(motive(&sAdded, 1.0f, 100.0f, 0.0f, linear_motive_update, 0));
    }
    return true;
}

TEST(HudMotives, AMotiveAddedDuringTheWalkRunsFromTheNextFrame) {
    const asset a = hudAsset(0, 0, 0.1f, 0.1f);
    Plain w(a);
    sAdded = 0.0f;
    w.add_motive(motive(nullptr, 0.0f, 1.0f, 0.0f, addingUpdate, 0));
    // If the new motive ran in the frame that adds it, sAdded would be 0.5 already here and 1
    // after the next step.
    w.run(0.5f);
    EXPECT_EQ(sAdded, 0.0f);
    EXPECT_EQ(w.motive_count(), 2u);
    w.run(0.5f);
    EXPECT_FLOAT_EQ(sAdded, 0.5f);
}

int sHidden = 0;
void countHide(widget&, motive&) { ++sHidden; }

TEST(HudMotives, ADelayCallsOnceItsTimeHasPassedAndCanBeCancelled) {
    const asset a = hudAsset(0, 0, 0.1f, 0.1f);
    Plain w(a);
    sHidden = 0;
    // The callback travels as an integer in the motive's last argument, and clear_motives later
    // finds the motive by the same number.
    const auto call = reinterpret_cast<uintptr_t>(&countHide);
    w.add_motive(motive(nullptr, 0.0f, 4.0f, 0.0f, delay_motive_update, call));
    // Steps of 1 s add up to 4 without rounding, so this tests the boundary itself: the call comes
    // when the time is exceeded, not when it is reached.
    for (int i = 0; i < 4; ++i) w.run(1.0f);  // exactly 4 s: not past it yet
    EXPECT_EQ(sHidden, 0);
    w.run(0.01f);
    EXPECT_EQ(sHidden, 1);
    EXPECT_EQ(w.motive_count(), 0u);

    w.add_motive(motive(nullptr, 0.0f, 4.0f, 0.0f, delay_motive_update, call));
    w.add_motive(motive(&w.rc.a, 1.0f, 1.0f, 0.0f, linear_motive_update, 0));
    // Both the update function and the callback must match, so the fade added beside the delay
    // stays.
    w.clear_motives(delay_motive_update, call);
    EXPECT_EQ(w.motive_count(), 1u);
    // Six seconds would have run out the cancelled delay too, so an unchanged count shows that it
    // is gone.
    for (int i = 0; i < 6; ++i) w.run(1.0f);
    EXPECT_EQ(sHidden, 0 + 1);
}

TEST(HudShowHide, AWidgetAtTheCentreFadesWithoutMovingAndShowsBackAtOnce) {
    const asset a = hudAsset(0.4f, 0.45f, 0.2f, 0.1f);  // centred on (0.5, 0.5)
    Plain w(a);
    // At the exact centre no edge is nearer, so there is no way out to fly: the alpha drops to 0
    // at once and no motive is queued.
    w.hide();
    EXPECT_EQ(w.rc.a, 0.0f);
    EXPECT_EQ(w.motive_count(), 0u);
    EXPECT_TRUE(w.hiding());
    w.show();
    EXPECT_EQ(w.rc.a, 1.0f);
    EXPECT_EQ(w.motive_count(), 0u);  // at rest already
    EXPECT_TRUE(w.showing());
}

// The side is chosen by the widget's centre. The first case is centred on (0.9, 0.5), so it leaves
// to the right and its y has no direction to go.
TEST(HudShowHide, HidingLeavesByTheNearerEdgeAndShowingComesBackIn02Seconds) {
    struct Case {
        float x, y;
        bool movesX, movesY;
        const char* what;
    };
    const Case cases[] = {
        {0.8f, 0.45f, true, false, "right of centre: out to the right"},
        {0.05f, 0.45f, true, false, "left of centre: out to the left"},
        {0.4f, 0.02f, false, true, "above centre: out at the top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const asset a = hudAsset(c.x, c.y, 0.2f, 0.1f);
        Plain w(a);
        w.hide();
        EXPECT_EQ(w.motive_count(), 3u);
        // Four seconds, enough for the fade of 2.5 s and the flight to end and take their motives
        // off the list.
        for (int i = 0; i < 240; ++i) w.run(1.0f / 60.0f);
        // Half the size of 0.2 by 0.1 is added to get the centre, which must end up beyond the
        // screen's 0 to 1 range.
        const float cx = w.rc.loc.x + 0.1f, cy = w.rc.loc.y + 0.05f;
        if (c.movesX) {
            EXPECT_TRUE(cx < 0.0f || cx > 1.0f) << cx;
        }
        if (c.movesY) {
            EXPECT_TRUE(cy < 0.0f || cy > 1.0f) << cy;
        }
        EXPECT_NEAR(w.rc.a, 0.0f, 1e-6f);  // faded at 0.4 a second
        EXPECT_EQ(w.motive_count(), 0u);
        w.show();
        // Twelve frames are 0.2 s on paper; the thirteenth allows for rounding in the summed
        // steps.
        for (int i = 0; i < 13; ++i) w.run(1.0f / 60.0f);  // just past 0.2 s
        EXPECT_NEAR(w.rc.loc.x, c.x, 1e-5f);
        EXPECT_NEAR(w.rc.loc.y, c.y, 1e-5f);
        EXPECT_EQ(w.motive_count(), 1u);  // the alpha still coming back
    }
}

TEST(HudEvents, EnableVisibleAndShowFollowTheirEvents) {
    const asset a = hudAsset(0.8f, 0.1f, 0.1f, 0.1f);
    Plain w(a);
    // A new widget is not visible until event 1 has enabled it.
    EXPECT_FALSE(w.visible());
    w.dispatch(nullptr, 1, nullptr, nullptr);
    EXPECT_TRUE(w.visible());
    w.dispatch(nullptr, 504, nullptr, nullptr);
    EXPECT_FALSE(w.visible());
    w.dispatch(nullptr, 503, nullptr, nullptr);
    w.dispatch(nullptr, 287, nullptr, nullptr);
    // The state follows the event at once, so no update is needed before the check.
    EXPECT_TRUE(w.hiding());
    w.dispatch(nullptr, 286, nullptr, nullptr);
    EXPECT_TRUE(w.showing());
    w.dispatch(nullptr, 2, nullptr, nullptr);
    EXPECT_FALSE(w.enabled());
}

meter_asset meterAsset(float start, float lo, float hi, float inc, float dec) {
    meter_asset m{};
    m.hud = hudAsset(0.1f, 0.1f, 0.05f, 0.05f);
    m.start_value = start;
    m.min_value = lo;
    m.max_value = hi;
    m.increment_time = inc;
    m.decrement_time = dec;
    return m;
}

class Meter : public meter_widget {
public:
    explicit Meter(const meter_asset& a) : meter_widget(a) {}
    void run(float dt) { update(dt); }
};

// A set_value either jumps or starts a motion that update carries out. It jumps when the change is
// under 0.01 or when the time for its direction is 0; increments and decrements have separate
// times.
TEST(HudMeters, SmallOrInstantChangesJumpAndLargeOnesTakeAboutTwoSeconds) {
    const meter_asset fast = meterAsset(10, 0, 100, 0.0f, 0.5f);
    Meter m(fast);
    m.set_value(9.995f);  // below the 0.01 step
    EXPECT_FLOAT_EQ(m.value, 9.995f);
    EXPECT_FALSE(m.changing());
    m.set_value(15.0f);  // no increment time: at once
    EXPECT_FLOAT_EQ(m.value, 15.0f);
    EXPECT_EQ(m.velocity, 0.0f);

    const meter_asset slow = meterAsset(0, 0, 1000, 0.5f, 0.5f);
    Meter big(slow);
    big.set_value(200.0f);
    // At an acceleration of 50 the change of 200 would take about 2.8 s, over the limit of two, so
    // 100 is used. The starting speed is 1 / 0.5 = 2.
    EXPECT_FLOAT_EQ(big.acceleration, 100.0f);  // lowered from 50 so it takes √(2·200/100) = 2 s
    EXPECT_FLOAT_EQ(big.velocity, 2.0f);
    int frames = 0;
    // The frame limit ends the loop should the meter never settle; the checks below would then
    // fail instead of the test hanging.
    while (big.changing() && frames < 1000) {
        big.run(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_FLOAT_EQ(big.value, 200.0f);
    EXPECT_NEAR(frames, 119, 1);  // 2t + 50t² = 200: a little under 2 s

    Meter down(slow);
    // Placed at 10 without motion, so that the next call is a plain decrease of 6.
    down.set_value_immediate(10.0f);
    down.set_value(4.0f);
    EXPECT_FLOAT_EQ(down.velocity, -2.0f);
    // A change of 6 takes about half a second even at 50, so the acceleration stays as it is and
    // just takes the sign of the direction.
    EXPECT_FLOAT_EQ(down.acceleration, -50.0f);
    for (int i = 0; i < 120; ++i) down.run(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(down.value, 4.0f);
}

// The unit count is the maximum rounded to the nearest whole, so 3.4 gives 3 and 3.5 gives 4. It
// is capped at 6, as 9 shows, and may be 0. Filling backward counts from the last unit.
TEST(HudMeters, UnitMetersCountAndFillTheirUnits) {
    unit_meter_asset ua{};
    ua.meter = meterAsset(1, 0, 3.4f, 0, 0);
    struct Case {
        float max;
        uint32_t forward;
        float value;
        int count;
        std::vector<bool> full;
    };
    const Case cases[] = {
        {3.4f, 1, 1.0f, 3, {true, false, false}},
        {3.4f, 0, 1.0f, 3, {false, false, true}},  // from the last: unit 2 only
        {3.5f, 1, 2.0f, 4, {true, true, false, false}},
        {9.0f, 1, 6.0f, 6, {true, true, true, true, true, true}},
        {0.2f, 1, 1.0f, 0, {}},
    };
    for (const Case& c : cases) {
        ua.meter.max_value = c.max;
        ua.fill_forward = c.forward;
        unit_meter_widget w(ua);
        w.set_value_immediate(c.value);
        // Must stop on a mismatch, because the loop indexes the expected list by the same count.
        ASSERT_EQ(w.unit_count(), c.count) << c.max;
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(w.unit_full(i), c.full[size_t(i)]) << c.max << " unit " << i;
    }
}

// The buffer holds 12 characters with the terminator, so 11 can show: "12345 of 99999" ends after
// its second 9.
TEST(HudMeters, AFontMeterPrintsItsFormatBoundedToItsBuffer) {
    struct Case {
        float lo, hi, value;
        uint8_t mode;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, 3, 0, "3"},
        {0, 5, 3, 1, "3/5"},
        {0, 5, 3, 2, "3 of 5"},
        {10, 5, 3, 1, "3"},  // minimum above maximum: "%d"
        {0, 99999, 12345, 2, "12345 of 99"},  // cut to the 12-character buffer
        {0, 5, 3, 7, "3"},  // an unknown format prints the number alone
    };
    for (const Case& c : cases) {
        font_meter_asset fa{};
        // The value is also the start value, so the meter does not have to count up to it before
        // the text is read.
        fa.meter = meterAsset(c.value, c.lo, c.hi, 0, 0);
        fa.counter_mode = c.mode;
        font_meter_widget w(fa);
        w.enable();
        w.update(1.0f / 60.0f);
        EXPECT_STREQ(w.buffer, c.text);
    }
}

// A link takes 32 bytes. With 40 bytes after the link offset one whole link fits and the second is
// dropped. In the third case the size leaves no room for even one link at the offset, so none is
// kept although two are declared.
TEST(HudAssets, LinksAreKeptOnlyWhereTheyFitAtTheirKindsOffset) {
    struct Case {
        const char* type;
        size_t fields, linkAt, size;
        uint8_t links;
        uint8_t kept;
    };
    const Case cases[] = {
        {"hud:model", sizeof(model_asset), kModelLinkOffset, kModelLinkOffset + 64, 2, 2},
        {"hud:model", sizeof(model_asset), kModelLinkOffset, kModelLinkOffset + 40, 2, 1},
        {"hud:model", sizeof(model_asset), kModelLinkOffset, sizeof(model_asset) + 64, 2, 0},  // links right after
        {"hud:text", sizeof(text_asset), kTextLinkOffset, kTextLinkOffset + 32, 1, 1},
        {"hud:meter:unit", sizeof(unit_meter_asset), kUnitMeterLinkOffset, kUnitMeterLinkOffset + 96, 3, 3},
    };
    // Done before the first xObjAssetPrepare call, which needs the layouts to put these assets
    // into native byte order.
    xhud::register_asset_layouts();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " of " + std::to_string(c.size) + " bytes");
        // Whole words, rounded up, give the bytes the alignment needed to read them through the
        // asset structures.
        std::vector<uint32_t> words((c.size + 3) / 4, 0);
        auto* bytes = reinterpret_cast<uint8_t*>(words.data());
        // Big-endian on the disc: id, base type, link count, flags, type hash.
        const uint32_t hash = xStrHash(c.type);
        bytes[0] = 0x12;
        bytes[4] = 0;
        bytes[5] = c.links;
        // Most significant byte first, as on the disc; the asset is turned to native order in
        // place by the call below.
        for (int i = 0; i < 4; ++i) bytes[8 + i] = uint8_t(hash >> (24 - 8 * i));
        // Writes stop at the last link that fits, since the declared count may reach past the end
        // of the buffer.
        for (uint8_t l = 0; l < c.links && c.linkAt + 32u * (l + 1u) <= c.size; ++l) bytes[c.linkAt + 32 * l + 1] = 9;
        ASSERT_EQ(xObjAssetPrepare(xPkrCode("DYNA"), bytes, uint32_t(c.size)), 1);
        xBase b{};
        widget::init_base(b, *reinterpret_cast<xDynAsset*>(bytes), c.size, c.linkAt);
        EXPECT_EQ(b.linkCount, c.kept);
        if (c.kept) {
            ASSERT_NE(b.links, nullptr);
            // The links are not copied: the base points into the asset, so the asset must outlive
            // it.
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(b.links) - bytes, ptrdiff_t(c.linkAt));
        } else {
            // With nothing kept the pointer must be null, so that it cannot be followed past the
            // end of the asset.
            EXPECT_EQ(b.links, nullptr);
        }
    }
}

}  // namespace
