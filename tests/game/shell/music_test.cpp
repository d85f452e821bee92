// Music by situation: queued requests, their delays and the play mode they
// wait for, the switch that turns music off, dispatcher events and their
// numbers, the one scene that plays a number lower and softer, and the
// master volume's fade.
#include <cmath>

#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMusic.h"
#include "game/worldobj/zDispatcher.h"
#include "tests/engine/sound/sound_fixture.h"

namespace {

// Follows a music request from its notification, through a track's queue and delay, to the update
// that starts a voice, mostly stepping 1/60 s at a time. Tests read the queue, timers, situation
// records, tracks and voices; a queue reading of -1 means empty, and a nonzero track handle means
// something is playing. The player's state is global, so the fixture starts it once sounds, scene
// and mode are in place and kills it before taking them away.
constexpr float kFrame = 1.0f / 60.0f;

// Puts the first character in the high byte, so "DM01" becomes 0x444D3031. The uint8_t casts keep
// a negative char from spreading its sign into the other bytes. Four characters are read without a
// length check, so the string must have at least that many.
uint32_t packed(const char* c) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

class Music : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        std::vector<TestSound> sounds;
        for (const char* name : {"music_00_qh_44", "music_09_vg_44", "music_13_mnu3_44", "music_05_yd_44"})
            sounds.push_back({xStrHash(name), squareWave(32000, 64), true});
        pushSamples(sounds);
        // Number 9 plays at its normal volume and pitch in this scene, so tests that do not change
        // the id see no scene adjustment.
        scene_.id = packed("DM01");
        zSceneSetCurrent(&scene_);
        globals.NoMusic = 0;
        gGameMode = eGameMode_Game;
        zMusicInit();
    }
    // The current scene points at a member of this fixture, so it is reset to null before the
    // fixture goes away. The base class is torn down last, mirroring set-up.
    void TearDown() override {
        zMusicKill();
        zSceneSetCurrent(nullptr);
        globals.NoMusic = 0;
        gGameMode = 0;
        SoundTest::TearDown();
    }
    // Frames of updates until track 0 starts something; -1 when it never does.
    static int framesUntilStart(int track, int most) {
        // Counting starts at 1, so a request without delay gives 1. The track must be silent
        // beforehand, because a handle left from earlier music also ends the loop on its first
        // pass.
        for (int f = 1; f <= most; ++f) {
            zMusicUpdate(kFrame);
            if (zMusicGetTrack(track).handle) return f;
        }
        return -1;
    }
    zScene scene_{};
};

TEST_F(Music, WithMusicOffARequestStaysQueued) {
    globals.NoMusic = 1;
    zMusicNotify(0);
    EXPECT_EQ(framesUntilStart(0, 30), -1);
    EXPECT_EQ(zMusicQueued(0), 0);
    globals.NoMusic = 0;
    // No second notification is made: the request held back while music was off starts on the
    // first update after it is allowed.
    EXPECT_EQ(framesUntilStart(0, 1), 1);
    EXPECT_EQ(zMusicQueued(0), -1);
    EXPECT_EQ(zMusicGetTrack(0).id, xStrHash("music_00_qh_44"));
    EXPECT_EQ(zMusicLastNumber(0), 0);
    EXPECT_EQ(zMusicGetSituation(0).count, 1);
    EXPECT_FLOAT_EQ(zMusicGetSituation(0).since, 0.0f);
}

TEST_F(Music, ADelayedRequestStartsAfterItsDelayInTheModeItWasMadeIn) {
    // Situation 3 waits 2 s and plays the record's number (0 here).
    zMusicNotify(3);
    EXPECT_FLOAT_EQ(zMusicTimer(0), 2.0f);
    gGameMode = eGameMode_Title;  // out of play: the request waits
    // 200 frames are about 3.3 s, longer than the 2 s delay, yet the timer stays at 2: waiting
    // outside play does not use up the delay.
    EXPECT_EQ(framesUntilStart(0, 200), -1);
    EXPECT_FLOAT_EQ(zMusicTimer(0), 2.0f);
    gGameMode = eGameMode_Game;
    const int frames = framesUntilStart(0, 200);
    // 2 s at 60 frames a second is 120 frames; one frame either way allows for rounding in the
    // repeated subtraction of 1/60.
    EXPECT_GE(frames, 119);
    EXPECT_LE(frames, 121);
}

TEST_F(Music, EventsChooseTheirNumberAndTrack) {
    const struct {
        float number, track;
        int32_t situation, queuedOn;
    } kCases[] = {
        {9.0f, 0.0f, 5, 0},   // level track
        {9.0f, 1.0f, 6, 1},   // overlay
        {13.0f, 0.0f, 5, 0},
    };
    for (const auto& c : kCases) {
        // Restarting the player empties queues and tracks, so a row cannot be affected by the
        // number the previous row left playing.
        zMusicKill();
        zMusicInit();
        const float p[4] = {c.number, c.track, 0, 0};
        zMusicNotifyEvent(p, nullptr);
        EXPECT_EQ(zMusicQueued(c.queuedOn), c.situation) << c.number << " " << c.track;
        // The event's number is stored in the situation's record, which is how 9 and 13 can both
        // use situation 5.
        EXPECT_EQ(zMusicGetSituation(c.situation).number, int32_t(c.number));
        EXPECT_EQ(framesUntilStart(c.queuedOn, 1), 1);
        EXPECT_EQ(zMusicLastNumber(c.queuedOn), int32_t(c.number));
    }
}

TEST_F(Music, EventNumbersOutsideTheTableAreIgnored) {
    // Valid numbers run from 0 to 23. -0.5 would become 0 if truncated before the range check, and
    // NAN fails ordered comparisons, so both need rejecting while still floats.
    for (float n : {-1.0f, 24.0f, 1000.0f, -0.5f, NAN, INFINITY}) {
        const float p[4] = {n, 0.0f, 0, 0};
        zMusicNotifyEvent(p, nullptr);
        EXPECT_EQ(zMusicQueued(0), -1) << n;
    }
}

TEST_F(Music, AnEventForTheNumberPlayingOnItsTrackIsIgnored) {
    const float p[4] = {9.0f, 0.0f, 0, 0};
    zMusicNotifyEvent(p, nullptr);
    ASSERT_EQ(framesUntilStart(0, 1), 1);
    const uint32_t handle = zMusicGetTrack(0).handle;
    zMusicNotifyEvent(p, nullptr);
    // The request is dropped at notification, not at the next update; the unchanged handle below
    // shows that the voice was not restarted.
    EXPECT_EQ(zMusicQueued(0), -1);
    zMusicUpdate(kFrame);
    EXPECT_EQ(zMusicGetTrack(0).handle, handle);
}

TEST_F(Music, NumberNineInTheGroveSceneIsSofterAndAnOctaveLower) {
    const struct {
        const char* scene;
        float factor, pitch;
    } kCases[] = {{"VG04", 0.7f, -12.0f}, {"VG01", 1.0f, 0.0f}, {"DM01", 1.0f, 0.0f}};
    for (const auto& c : kCases) {
        // Without a restart, number 9 would still be playing from the previous row and the new
        // event would be ignored.
        zMusicKill();
        zMusicInit();
        scene_.id = packed(c.scene);
        const float p[4] = {9.0f, 0.0f, 0, 0};
        zMusicNotifyEvent(p, nullptr);
        ASSERT_EQ(framesUntilStart(0, 1), 1) << c.scene;
        EXPECT_FLOAT_EQ(zMusicGetTrack(0).factor, c.factor) << c.scene;
        const xSndVoiceInfo* v = voiceOf(zMusicGetTrack(0).handle);
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v->pitch, c.pitch) << c.scene;
        EXPECT_FLOAT_EQ(v->vol, c.factor) << c.scene;
    }
}

TEST_F(Music, TheMasterVolumeFadesToItsTarget) {
    zMusicNotify(0);
    ASSERT_EQ(framesUntilStart(0, 1), 1);
    EXPECT_FLOAT_EQ(zMusicVolume(), 1.0f);
    zMusicSetVolume(0.5f, 1.0f);
    for (int f = 0; f < 30; ++f) zMusicUpdate(kFrame);
    // 30 frames are half of the one-second fade from 1 to 0.5, so the volume is 1 - 0.5 * 0.5 =
    // 0.75.
    EXPECT_NEAR(zMusicVolume(), 0.75f, 1e-4f);
    EXPECT_NEAR(voiceOf(zMusicGetTrack(0).handle)->vol, 0.75f, 1e-4f);
    // 70 frames in total run past the fade's 60, so this also checks that the volume stops at its
    // target.
    for (int f = 0; f < 40; ++f) zMusicUpdate(kFrame);
    EXPECT_FLOAT_EQ(zMusicVolume(), 0.5f);
    // A fade of no time takes a second.
    zMusicSetVolume(1.0f, 0.0f);
    zMusicUpdate(0.5f);
    // Half a second into the substituted one-second fade from 0.5 to 1 gives 0.75.
    EXPECT_FLOAT_EQ(zMusicVolume(), 0.75f);
}

TEST_F(Music, PausedRequestsAndUpdatesAreIgnoredAndUnpauseRestarts) {
    zMusicNotify(0);
    ASSERT_EQ(framesUntilStart(0, 1), 1);
    const uint32_t id = zMusicGetTrack(0).id;
    zMusicPause();
    // Pausing gives up the voice, but the track keeps its id, from which zMusicUnpause(false)
    // restarts it. Passing true clears both handle and id.
    EXPECT_EQ(zMusicGetTrack(0).handle, 0u);
    zMusicNotify(2);
    EXPECT_EQ(zMusicQueued(0), -1);
    zMusicUnpause(false);
    EXPECT_NE(zMusicGetTrack(0).handle, 0u);
    EXPECT_EQ(zMusicGetTrack(0).id, id);
    zMusicUnpause(true);
    EXPECT_EQ(zMusicGetTrack(0).handle, 0u);
    EXPECT_EQ(zMusicGetTrack(0).id, 0u);
}

TEST_F(Music, ADispatchersPlayMusicEventQueuesItsNumber) {
    st_ZDISPATCH_DATA dispatcher{};
    const float p[4] = {13.0f, 1.0f, 0, 0};
    EXPECT_EQ(ZDSP_elcb_event(nullptr, &dispatcher.base, 297, p, nullptr), 1);
    EXPECT_EQ(zMusicQueued(1), 6);
    EXPECT_EQ(zMusicGetSituation(6).number, 13);
    EXPECT_EQ(ZDSP_elcb_event(nullptr, &dispatcher.base, 297, nullptr, nullptr), 1);  // no parameters: nothing
}

// Uses no fixture: the level lookup is called without sounds, a scene or zMusicInit.
TEST(MusicLevels, EachLevelHasItsNumber) {
    const int32_t kNumbers[] = {0, 1, 2, 3, 4, 5, 6, 0, 8, 9, 10, 11, 12, 2, 13};
    for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(zMusicLevelNumber(i), kNumbers[i]) << i;
    for (int n = 0; n < 200; ++n) {
        // Level 15 is held to a set instead of one number: 1 to 23 without 4, 7 and 8. Repeated
        // calls make a stray value outside it more likely to show.
        const int32_t r = zMusicLevelNumber(15);
        EXPECT_TRUE(r >= 1 && r <= 23 && r != 4 && r != 7 && r != 8) << r;
    }
}

}  // namespace
