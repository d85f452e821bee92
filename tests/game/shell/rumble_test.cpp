// Rumble presets: the entries each preset queues, the distance scaling and
// the vibration setting.
#include <gtest/gtest.h>

#include <vector>

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/pad/xPad.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zRumble.h"
#include "sdk/host/host_input.h"

namespace {

// Starts rumble presets and compares the entries they leave on pad 0's chain, as kind, seconds and
// flags, with expected lists. The chain is copied into plain values, so a result stays readable
// after the chain is destroyed. Queuing depends on two switches, the game's vibration setting and
// the pad's own, and the fixture turns both on and empties the chain before a test. Pad, globals
// and player entity outlive a test, so changes to them are undone.
struct Queued {
    int32_t kind;
    float seconds;
    uint16_t flags;
};

class Rumble : public ::testing::Test {
protected:
    void SetUp() override {
        HostInputReset();
        // The pad system must be up before xPadEnable, whose result becomes the active pad.
        ASSERT_EQ(xPadInit(), 1);
        globals.activePadIndex = 0;
        globals.activePad = xPadEnable(0);
        globals.rumbleOn = 1;
        xPadRumbleEnable(0, 1);
        xPadDestroyRumbleChain(0);
    }
    void TearDown() override { xPadDestroyRumbleChain(0); }

    static std::vector<Queued> queue() {
        std::vector<Queued> out;
        // Follows the links from the head, so the entries come out in chain order.
        for (_tagxRumble* r = mPad[0].rumble_head; r; r = r->next) out.push_back({int32_t(r->type), r->seconds, r->fxflags});
        return out;
    }
};

TEST_F(Rumble, EachPresetQueuesItsEntries) {
    struct Case {
        int32_t preset;
        std::vector<Queued> expect;
    };
    const Case cases[] = {
        {0, {}},
        {1, {{2, 0.5f, 1}}},
        {2, {{7, 0.2f, 0}}},
        {4, {{5, 0.35f, 1}}},
        {7, {{5, 0.05f, 0}, {7, 0.15f, 1}}},
        {8, {{7, 0.1f, 0}, {9, 0.1f, 1}}},
        {9, {{3, 0.1f, 0}}},
        {12, {{6, 0.1f, 0}}},
        {14, {{3, 0.5f, 1}}},
        {15, {{2, 0.1f, 0}, {11, 0.3f, 1}}},
        {16, {{3, 0.6f, 0}}},
        {17, {{6, 0.04f, 0}}},
        {18, {{10, 0.09f, 0}}},
        {19, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        // Some presets append, so entries from the previous row could otherwise be counted with
        // this one's.
        xPadDestroyRumbleChain(0);
        zRumbleStart(c.preset);
        const std::vector<Queued> got = queue();
        // Stops the test on a length mismatch, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(got.size(), c.expect.size()) << "preset " << c.preset;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.expect[i].kind) << "preset " << c.preset << " entry " << i;
            EXPECT_FLOAT_EQ(got[i].seconds, c.expect[i].seconds) << "preset " << c.preset << " entry " << i;
            EXPECT_EQ(got[i].flags, c.expect[i].flags) << "preset " << c.preset << " entry " << i;
        }
    }
}

TEST_F(Rumble, AppendingPresetsKeepWhatIsQueuedAndReplacingOnesClearIt) {
    zRumbleStart(3);  // 9, 0.06, append
    zRumbleStart(13); // 7, 0.1, append
    ASSERT_EQ(queue().size(), 2u);
    zRumbleStart(2);  // replaces
    const std::vector<Queued> got = queue();
    ASSERT_EQ(got.size(), 1u);
    // Preset 13 also queues kind 7, but for 0.1 s; the 0.2 s below identifies the survivor as
    // preset 2's entry.
    EXPECT_EQ(got[0].kind, 7);
    EXPECT_FLOAT_EQ(got[0].seconds, 0.2f);
}

TEST_F(Rumble, PresetTenIsShorterWithTheDistanceAcrossTheGround) {
    xEnt* player = zEntPlayer_Entity();
    xEntFrame playerFrame{};
    // The player entity is shared, and the frame lent to it here is a local, so the old pointer is
    // kept and put back at the end.
    xEntFrame* keptFrame = player->frame;
    player->frame = &playerFrame;
    xEnt source{};
    xEntFrame sourceFrame{};
    source.frame = &sourceFrame;
    struct Case {
        float x, y, z;  // the player's offset from the source
        float seconds;  // 0: nothing queued
    };
    // Height does not count; the squared ratio does.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.2f}, {2.5f, 0.0f, 0.0f, 0.15f}, {0.0f, 40.0f, 2.5f, 0.15f},
        {3.0f, 0.0f, 4.0f, 0.0f}, {6.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        xPadDestroyRumbleChain(0);
        // The source stands away from the origin, so the result depends on the offset between the
        // two and not on the player's position alone.
        sourceFrame.mat.pos = {1.0f, 2.0f, 3.0f};
        playerFrame.mat.pos = {1.0f + c.x, 2.0f + c.y, 3.0f + c.z};
        zRumbleStart(10, &source);
        const std::vector<Queued> got = queue();
        // At or beyond the limit no entry is queued at all, not one of zero length, so there is no
        // first entry to inspect.
        if (c.seconds == 0.0f) {
            EXPECT_TRUE(got.empty()) << c.x << " " << c.z;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.x << " " << c.z;
        EXPECT_EQ(got[0].kind, 7);
        EXPECT_FLOAT_EQ(got[0].seconds, c.seconds) << c.x << " " << c.z;
        EXPECT_EQ(got[0].flags, 1);
    }
    player->frame = keptFrame;
}

TEST_F(Rumble, WithVibrationOffNothingIsQueued) {
    globals.rumbleOn = 0;
    for (int32_t preset = 0; preset <= 18; ++preset) zRumbleStart(preset);
    // Called directly as well, so the setting is checked for this entry point and not just through
    // the presets.
    zRumbleStartDistance(0, 0.0f, 25.0f, 7, 0.2f);
    EXPECT_TRUE(queue().empty());
    // The options switch the pad's rumble off with the setting.
    xPadRumbleEnable(0, 0);
    zPadAddRumble(3, 0.5f, 0, 0);
    EXPECT_TRUE(queue().empty());
    // Both switches go back on, because they are global and would otherwise stay off after this
    // test.
    xPadRumbleEnable(0, 1);
    globals.rumbleOn = 1;
}

}  // namespace
