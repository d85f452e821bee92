/*
 * Exercises the sound layer from the game-side xSnd calls down to the samples that leave the
 * mixer. A test registers data with pushSamples, starts it by id and gets a handle, which voiceOf
 * turns into the record in gSnd.voice that holds volume, radii, flags and position. Two clocks are
 * driven by hand: frames runs the mixer and fills sink.samples with interleaved left and right
 * values, while xSndUpdate moves delays, fades and followed positions on by sTimeElapsed. A test
 * that depends on game time therefore sets sTimeElapsed before it calls xSndUpdate.
 */
#include <cmath>

#include "tests/engine/sound/sound_fixture.h"

namespace {
constexpr uint32_t kTone = 0x1234;
constexpr uint32_t kLong = 0x2345;
}  // namespace

TEST_F(SoundTest, StartsWithCategoryVolumesAndEffects) {
    // Indexed by category; the 0.7 at index 2 is the music category, whose output level is
    // measured further down.
    const float expected[] = {1.0f, 1.0f, 0.7f, 1.0f, 1.0f};
    for (int c = 0; c < SND_CAT_NUM_CATEGORIES; ++c) {
        EXPECT_FLOAT_EQ(gSnd.categoryVolFader[c], expected[c]) << c;
        EXPECT_EQ(xSndCategoryGetsEffects(c), c <= 1) << c;
    }
    EXPECT_EQ(gSnd.stereo, 1u);
}

// Handle 0 means that nothing was started. An id that was never pushed and the id 0 both give it.
TEST_F(SoundTest, UnknownSoundGivesNoHandle) {
    EXPECT_EQ(xSndPlay(0x999, 1, 0, 128, 0, 0, 0, 0), 0u);
    EXPECT_EQ(xSndPlay(0, 1, 0, 128, 0, 0, 0, 0), 0u);
}

TEST_F(SoundTest, TwoDimensionalPlaySitsAtTheListener) {
    pushSamples({{kTone, squareWave(4000, 20)}});
    uint32_t h = xSndPlay(kTone, 1.7f, 0, 128, 0, 0, SND_CAT_GAME, 0);
    ASSERT_NE(h, 0u);
    xSndVoiceInfo* v = voiceOf(h);
    ASSERT_NE(v, nullptr);
    // Sample sounds take slots from 6 up, so the first six records are not handed out here.
    EXPECT_GE(v - gSnd.voice, 6);
    // The volume asked for is clamped to 0..1: 1.7 is stored as 1, and the -1 below as 0.
    EXPECT_FLOAT_EQ(v->vol, 1.0f);
    // SND_FLAG_3D is in the mask but not in the expected value, so this also checks that a 2D play
    // leaves it clear.
    EXPECT_EQ(v->flags & (SND_FLAG_INUSE | SND_FLAG_SAMPLE | SND_FLAG_EFFECTS | SND_FLAG_3D),
              SND_FLAG_INUSE | SND_FLAG_SAMPLE | SND_FLAG_EFFECTS);
    // Radii are stored squared: these are an inner radius of 4 and an outer radius of 5.
    EXPECT_FLOAT_EQ(v->innerRadius2, 16.0f);
    EXPECT_FLOAT_EQ(v->outerRadius2, 25.0f);
    int fader, pan;
    iSndCalcVol(v, &fader, &pan);
    // Level 0 is full volume and pan 64 is the centre, on a scale from 0 (left) to 127 (right).
    EXPECT_EQ(fader, 0);
    EXPECT_EQ(pan, 64);
    uint32_t quiet = xSndPlay(kTone, -1.0f, 0, 128, 0, 0, SND_CAT_MUSIC, 0);
    EXPECT_FLOAT_EQ(voiceOf(quiet)->vol, 0.0f);
    EXPECT_EQ(voiceOf(quiet)->flags & SND_FLAG_EFFECTS, 0u);
    // Handles count up by one for each sound started, whatever its category.
    EXPECT_EQ(voiceOf(quiet)->handle, h + 1);
}

TEST_F(SoundTest, RadiiAreOrderedAndZeroOuterMeansFar) {
    pushSamples({{kTone, squareWave(4000, 20)}});
    xVec3 p{1, 0, 0};
    // The radii are passed as 10 then 2; the smaller becomes the inner one, giving 2 * 2 = 4 and
    // 10 * 10 = 100.
    xSndVoiceInfo* v = voiceOf(xSndPlay3D(kTone, 1, 0, 128, 0, &p, 10.0f, 2.0f, 0, 0));
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->innerRadius2, 4.0f);
    EXPECT_FLOAT_EQ(v->outerRadius2, 100.0f);
    // An outer radius of 0 is replaced by 1000, hence 1000000 when squared.
    v = voiceOf(xSndPlay3D(kTone, 1, 0, 128, 0, &p, 0.0f, 0.0f, 0, 0));
    EXPECT_FLOAT_EQ(v->outerRadius2, 1000000.0f);
    // This overload takes a single radius: 8 is the outer one, and the inner one becomes a quarter
    // of it, 2.
    v = voiceOf(xSndPlay3D(kTone, 1, 0, 128, 0, &p, 8.0f, 0, 0));
    EXPECT_FLOAT_EQ(v->innerRadius2, 4.0f);
    EXPECT_FLOAT_EQ(v->outerRadius2, 64.0f);
}

// The table fits 100 * log10(x) cut to a whole number: 0.5 gives -30.1, so -30. Factors above 1
// are held at 0, and 0, which has no logarithm, gives the floor of -904.
TEST_F(SoundTest, LevelOfAFactor) {
    struct {
        float x;
        int level;
    } cases[] = {{1.0f, 0}, {0.5f, -30}, {0.1f, -100}, {0.0f, -904}, {2.0f, 0}, {1e-6f, -600}};
    for (auto c : cases) EXPECT_EQ(iVolFromX(c.x), c.level) << c.x;
}

TEST_F(SoundTest, ThreeDimensionalAttenuationAndPan) {
    pushSamples({{kTone, squareWave(4000, 20)}});
    struct Case {
        xVec3 at;
        int fader, pan;
    } cases[] = {
        {{1, 0, 0}, 0, 127},
        {{0, 0, 1}, 0, 64},
        {{-6, 0, 0}, iVolFromX(std::sqrt(64.0f / 96.0f)), 0},
        {{0, 6, 0}, iVolFromX(std::sqrt(64.0f / 96.0f)), 64},
        {{10, 0, 0}, -904, 127},
        {{0, 0, -11}, -904, 64},
        {{3, 0, 3}, iVolFromX(std::sqrt(82.0f / 96.0f)), 64 + int(64 * std::sqrt(0.5f))},
    };
    // With radii 2 and 10 the factor is sqrt((100 - d2) / (100 - 4)), where d2 is the squared
    // distance. At distance 6 that is sqrt(64 / 96); inside radius 2 the level is 0, and from 10
    // outwards it is -904. Pan is 64 plus 64 times the share of the direction along the listener's
    // right, capped at 127: for (3, 0, 3) the share is sqrt(0.5), giving 64 + 45 = 109. Height
    // alone leaves the pan centred.
    for (const Case& c : cases) {
        xSndVoiceInfo* v = voiceOf(xSndPlay3D(kTone, 1, 0, 128, 0, &c.at, 2.0f, 10.0f, 0, 0));
        ASSERT_NE(v, nullptr);
        int fader, pan;
        iSndCalcVol(v, &fader, &pan);
        EXPECT_EQ(fader, c.fader) << c.at.x << "," << c.at.y << "," << c.at.z;
        EXPECT_EQ(pan, c.pan) << c.at.x << "," << c.at.y << "," << c.at.z;
        xSndStop(v->handle);
    }
}

TEST_F(SoundTest, PlayerModeHearsNearCameraSourcesHalfWay) {
    xSndSelectListenerMode(SND_LISTENER_MODE_PLAYER);
    xMat4x3 player{}, camera{};
    player.pos = {0, 0, 0};
    camera.pos = {10, 4, 0};
    camera.right = {1, 0, 0};
    xSndSetListenerData(SND_LISTENER_PLAYER, &player);
    xSndSetListenerData(SND_LISTENER_CAMERA, &camera);
    // Both matrices have to be set first: the position comes from the player and the right vector
    // from the camera.
    xSndCalculateListenerPosition();
    EXPECT_FLOAT_EQ(gSnd.pos.y, 1.0f);  // the player's position raised by 1
    EXPECT_FLOAT_EQ(gSnd.right.x, 1.0f);
    // This source is 4 away from the camera, and is heard at x = 7 instead of 10, drawn towards
    // the player. The second one, more than 20 from the camera, keeps its place.
    xVec3 src{10, 0, 0}, out;
    xSndProcessSoundPos(&src, &out);
    EXPECT_NEAR(out.x, 7.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    xVec3 far{-10, 0, 0};
    xSndProcessSoundPos(&far, &out);
    EXPECT_FLOAT_EQ(out.x, -10.0f);
}

TEST_F(SoundTest, OneCopyPerParentOrPosition) {
    pushSamples({{kTone, squareWave(4000, 20)}});
    // Equal coordinates at different addresses: the check compares pointers, so a sound at q is
    // not a copy of one at p.
    xVec3 p{0, 0, 0}, q{0, 0, 0};
    // Only a sound that follows its position pointer keeps it to compare.
    EXPECT_NE(xSndPlay3D(kTone, 1, 0, 128, SND_FLAG_ONE_PER_PARENT, &p, 1, 5, 0, 0), 0u);
    EXPECT_NE(xSndPlay3D(kTone, 1, 0, 128, SND_FLAG_ONE_PER_PARENT | SND_FLAG_FOLLOW, &p, 1, 5, 0, 0), 0u);
    EXPECT_EQ(xSndPlay3D(kTone, 1, 0, 128, SND_FLAG_ONE_PER_PARENT | SND_FLAG_FOLLOW, &p, 1, 5, 0, 0), 0u);
    EXPECT_NE(xSndPlay3D(kTone, 1, 0, 128, SND_FLAG_ONE_PER_PARENT | SND_FLAG_FOLLOW, &q, 1, 5, 0, 0), 0u);
    // Refused although this play does not follow, because the voice started just above follows &q.
    EXPECT_EQ(xSndPlay3D(kTone, 1, 0, 128, SND_FLAG_ONE_PER_PARENT, &q, 1, 5, 0, 0), 0u);
    EXPECT_NE(xSndPlay(kTone, 1, 0, 128, SND_FLAG_ONE_PER_PARENT, 77, 0, 0), 0u);
    EXPECT_EQ(xSndPlay(kTone, 1, 0, 128, SND_FLAG_ONE_PER_PARENT, 77, 0, 0), 0u);
    EXPECT_TRUE(xSndIsPlaying(kTone, 77));
    // The limit is asked for by the new sound: without the flag a second copy on parent 77 starts.
    EXPECT_NE(xSndPlay(kTone, 1, 0, 128, 0, 77, 0, 0), 0u);
}

TEST_F(SoundTest, SampleVoicesRunOutThenFreeAsSoundsEnd) {
    pushSamples({{kTone, squareWave(100, 20)}, {kLong, squareWave(32000, 20)}});
    // kLong lasts a second at the 32 kHz output rate, so no voice frees itself while the pool is
    // being filled.
    for (uint32_t i = 0; i < SND_SAMPLE_RECORDS; ++i) ASSERT_NE(xSndPlay(kLong, 1, 0, 128, 0, 0, 0, 0), 0u) << i;
    // Even priority 255 takes no voice from the playing sounds of priority 128; the play fails and
    // leaves no record behind.
    EXPECT_EQ(xSndPlay(kTone, 1, 0, 255, 0, 0, 0, 0), 0u);
    for (const xSndVoiceInfo& v : gSnd.voice) EXPECT_EQ(v.sndID == kTone, false);
    xSndStop(gSnd.voice[20].handle);
    uint32_t shortOne = xSndPlay(kTone, 1, 0, 128, 0, 0, 0, 0);
    ASSERT_NE(shortOne, 0u);
    // Slot 20 was the only free one, so the new sound has to land there.
    EXPECT_EQ(voiceOf(shortOne) - gSnd.voice, 20);
    // It ends in the first frame and its voice is freed by the next.
    frames(2);
    xSndUpdate();
    EXPECT_FALSE(xSndIDIsPlaying(shortOne));
    EXPECT_FALSE(xSndIsPlayingByHandle(shortOne));
    EXPECT_NE(xSndPlay(kTone, 1, 0, 128, 0, 0, 0, 0), 0u);
}

TEST_F(SoundTest, MixedOutputOfAKnownTone) {
    std::vector<int16_t> tone = squareWave(1000, 16);
    pushSamples({{kTone, tone}});
    ASSERT_NE(xSndPlay(kTone, 1.0f, 0, 128, 0, 0, SND_CAT_GAME, 0), 0u);
    frames(1);
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        ASSERT_EQ(sink.samples[i * 2], tone[i]) << i;
        ASSERT_EQ(sink.samples[i * 2 + 1], tone[i]) << i;
    }
    // Music plays at its category's 0.7, as a level in 0.1 dB.
    sink.samples.clear();
    // The full mask stops each category. The frame after it is mixed and thrown away, so that the
    // samples compared below hold the music alone.
    xSndStopAll(~0u);
    frames(1);
    sink.samples.clear();
    ASSERT_NE(xSndPlay(kTone, 1.0f, 0, 128, 0, 0, SND_CAT_MUSIC, 0), 0u);
    frames(1);
    // The level is a whole number of steps and cannot express 0.7 exactly, so the expected gain
    // goes through the same rounding as the voice.
    const float gain = MIXHostLevelToGain(iVolFromX(0.7f));
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) ASSERT_EQ(sink.samples[i * 2], std::lrint(tone[i] * gain)) << i;
}

TEST_F(SoundTest, PitchRaisesTheSourceRatio) {
    std::vector<int16_t> tone = squareWave(4000, 16);
    pushSamples({{kTone, tone, false, 16000}});
    // Pitch is in semitones: 12 doubles the 16000 Hz rate of the data to the 32000 Hz of the
    // output.
    ASSERT_NE(xSndPlay(kTone, 1.0f, 12.0f, 128, 0, 0, SND_CAT_GAME, 0), 0u);
    frames(1);
    // An octave up at half the output rate plays the data sample for sample.
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) ASSERT_EQ(sink.samples[i * 2], tone[i]) << i;
}

TEST_F(SoundTest, DelayedPlaysWaitTheirTurn) {
    pushSamples({{kTone, squareWave(4000, 20)}});
    sTimeElapsed = 0.3f;
    const uint32_t base = gSnd.SndCount;
    // A delayed play returns 0 even when it is queued, so the test watches SndCount instead. 0.5
    // falls to 0.2 in the first update and below zero in the second, which starts the sound.
    EXPECT_EQ(xSndPlay(kTone, 1, 0, 128, 0, 0, 0, 0.5f), 0u);
    xSndUpdate();
    EXPECT_EQ(gSnd.SndCount, base);
    xSndUpdate();
    EXPECT_EQ(gSnd.SndCount, base + 1);
    EXPECT_TRUE(xSndIDIsPlaying(base + 1));

    // Sixteen plays fill the queue. At 0.3 an update their delay of 1.0 runs out in the fourth,
    // while the 17th would have started in the first had it been kept.
    for (int i = 0; i < 16; ++i) xSndPlay(kTone, 1, 0, 128, 0, 0, 0, 1.0f);
    xSndPlay(kTone, 1, 0, 128, 0, 0, 0, 0.1f);  // the 17th is lost
    xSndUpdate();
    EXPECT_EQ(gSnd.SndCount, base + 1);
    xSndUpdate();
    xSndUpdate();
    xSndUpdate();
    EXPECT_EQ(gSnd.SndCount, base + 17);

    xSndPlay(kTone, 1, 0, 128, 0, 0, 0, 0.2f);
    // Mask 0 names no category, yet the queue is emptied; otherwise the 0.2 left would run out in
    // the next update.
    xSndStopAll(0);  // any mask cancels what waits
    xSndUpdate();
    EXPECT_EQ(gSnd.SndCount, base + 17);
}

TEST_F(SoundTest, PausedDelayedPlaysDoNotCountDown) {
    pushSamples({{kTone, squareWave(4000, 20)}});
    sTimeElapsed = 0.3f;
    const uint32_t base = gSnd.SndCount;
    // The delay is shorter than one step of 0.3, so a single update that is not paused would start
    // the sound.
    xSndPlay(kTone, 1, 0, 128, 0, 0, 0, 0.2f);
    xSndPauseAll(1, 0);
    xSndUpdate();
    EXPECT_EQ(gSnd.SndCount, base);
    xSndPauseAll(0, 0);
    xSndUpdate();
    EXPECT_EQ(gSnd.SndCount, base + 1);
}

TEST_F(SoundTest, FadeInAndFadeOut) {
    pushSamples({{kTone, squareWave(32000, 20)}});
    xVec3 p{0, 0, 0};
    uint32_t h = xSndPlay3DFade(kTone, 0.8f, 0, 128, 0, &p, 1, 10, SND_CAT_GAME, 0, 1.0f);
    ASSERT_NE(h, 0u);
    EXPECT_FLOAT_EQ(voiceOf(h)->vol, 0.0f);
    sTimeElapsed = 0.25f;
    xSndUpdate();
    // A quarter of the way in, the volume is 0.25 * 0.8 * 0.8 = 0.16. The fourth update completes
    // the second, sets exactly 0.8 and releases the fader.
    EXPECT_FLOAT_EQ(voiceOf(h)->vol, 0.25f * 0.8f * 0.8f);
    xSndUpdate();
    xSndUpdate();
    xSndUpdate();
    EXPECT_FLOAT_EQ(voiceOf(h)->vol, 0.8f);
    EXPECT_EQ(xSndFadersActive(), 0u);

    // Half a second is two updates: the first leaves the voice at 0.32, the second stops it and
    // frees its handle.
    xSndStopFade(h, 0.5f);
    xSndUpdate();
    EXPECT_FLOAT_EQ(voiceOf(h)->vol, 0.5f * 0.8f * 0.8f);
    EXPECT_TRUE(xSndIDIsPlaying(h));
    xSndUpdate();
    EXPECT_FALSE(xSndIDIsPlaying(h));
}

TEST_F(SoundTest, FadeOutOfASilentVoiceStopsAtOnce) {
    pushSamples({{kTone, squareWave(32000, 20)}});
    uint32_t h = xSndPlay(kTone, 0.0f, 0, 128, 0, 0, 0, 0);
    ASSERT_TRUE(xSndIDIsPlaying(h));
    // There is nothing to fade from volume 0, so the voice stops inside the call, with no update
    // needed. A fade time of 0 does the same below.
    xSndStopFade(h, 2.0f);
    EXPECT_FALSE(xSndIDIsPlaying(h));
    uint32_t g = xSndPlay(kTone, 0.5f, 0, 128, 0, 0, 0, 0);
    xSndStopFade(g, 0.0f);
    EXPECT_FALSE(xSndIDIsPlaying(g));
}

TEST_F(SoundTest, CategoryPauseAndStop) {
    pushSamples({{kTone, squareWave(32000, 20)}});
    uint32_t fx = xSndPlay(kTone, 1, 0, 128, 0, 0, SND_CAT_GAME, 0);
    uint32_t music = xSndPlay(kTone, 1, 0, 128, 0, 0, SND_CAT_MUSIC, 0);
    // Pausing and stopping take a bit mask of categories, whereas xSndSetCategoryVol takes the
    // plain index.
    xSndPauseCategory(1u << SND_CAT_MUSIC, 1);
    EXPECT_TRUE(xSndIsPlayingByHandle(fx));
    EXPECT_FALSE(xSndIsPlayingByHandle(music));
    xSndPauseCategory(1u << SND_CAT_MUSIC, 0);
    EXPECT_TRUE(xSndIsPlayingByHandle(music));
    // The mask names what to stop, so its complement spares only the music.
    xSndStopAll(~(1u << SND_CAT_MUSIC));
    EXPECT_FALSE(xSndIDIsPlaying(fx));
    EXPECT_TRUE(xSndIDIsPlaying(music));
    xSndSetCategoryVol(SND_CAT_MUSIC, 0.5f);
    xSndSetVol(music, 0.4f);
    // The getter divides the voice's volume by its category's: 0.4 / 0.5 = 0.8. With the category
    // at 0 it returns 0 instead of dividing.
    EXPECT_FLOAT_EQ(xSndGetVol(music), 0.8f);
    xSndSetCategoryVol(SND_CAT_MUSIC, 0.0f);
    EXPECT_FLOAT_EQ(xSndGetVol(music), 0.0f);
    xSndSetVol(0xDEAD, 0.1f);  // no voice holds it: nothing changes
    EXPECT_FLOAT_EQ(voiceOf(music)->vol, 0.4f);
}

TEST_F(SoundTest, FollowsAPositionPointerOrARawPosition) {
    pushSamples({{kTone, squareWave(32000, 20)}});
    xVec3 p{1, 0, 0};
    xSndVoiceInfo* followed = voiceOf(xSndPlay3D(kTone, 1, 0, 128, SND_FLAG_FOLLOW, &p, 1, 10, 0, 0));
    xSndVoiceInfo* raw = voiceOf(xSndPlay3D(kTone, 1, 0, 128, SND_FLAG_PARENT_IS_POS, &p, 1, 10, 0, 0));
    xSndVoiceInfo* fixed = voiceOf(xSndPlay3D(kTone, 1, 0, 128, 0, &p, 1, 10, 0, 0));
    // SND_FLAG_PARENT_IS_POS alone is enough: the play adds the 3D and follow flags itself.
    EXPECT_EQ(raw->flags & (SND_FLAG_3D | SND_FLAG_FOLLOW), SND_FLAG_3D | SND_FLAG_FOLLOW);
    p = {5, 0, 0};
    xSndUpdate();
    EXPECT_FLOAT_EQ(followed->pos.x, 5.0f);
    EXPECT_FLOAT_EQ(raw->pos.x, 5.0f);
    EXPECT_FLOAT_EQ(fixed->pos.x, 1.0f);
    // The voice plays on at the last position it read, 5, and no longer reads p. It can still be
    // found by that parent, as xSndStopChildren shows below.
    xSndParentDied(reinterpret_cast<uintptr_t>(&p));
    p = {7, 0, 0};
    xSndUpdate();
    EXPECT_FLOAT_EQ(raw->pos.x, 5.0f);
    EXPECT_TRUE(xSndIDIsPlaying(raw->handle));
    xSndStopChildren(reinterpret_cast<uintptr_t>(&p));
    EXPECT_FALSE(raw->flags & SND_FLAG_INUSE);
}

TEST_F(SoundTest, SuspendSilencesAndResumeContinues) {
    std::vector<int16_t> tone = squareWave(28, 4);
    // The tone is looped, so its 28 samples cannot run out during the test, and silence can only
    // come from the suspend.
    pushSamples({{kTone, tone, true}});
    ASSERT_NE(xSndPlay(kTone, 1, 0, 128, 0, 0, 0, 0), 0u);
    frames(1);
    const uint32_t fc = gISnd.fc;
    iSndSuspend();
    sink.samples.clear();
    frames(3);
    for (int16_t s : sink.samples) ASSERT_EQ(s, 0);
    // The frame counter stands still while suspended, so the three frames above are not counted;
    // the first one after the resume is.
    EXPECT_EQ(gISnd.fc.load(), fc);
    iSndResume();
    sink.samples.clear();
    frames(1);
    EXPECT_EQ(gISnd.fc.load(), fc + 1);
    int loud = 0;
    for (int16_t s : sink.samples) loud += s != 0;
    EXPECT_GT(loud, 200);

    xSndSuspend();
    EXPECT_FALSE(xSndIsPlaying(kTone));
    xSndResume();
    EXPECT_TRUE(xSndIsPlaying(kTone));
}

TEST_F(SoundTest, KillReleasesEveryVoice) {
    pushSamples({{kTone, squareWave(32000, 20)}});
    xSndPlay(kTone, 1, 0, 128, 0, 0, 0, 0);
    // Called while a sound is still playing: AX is shut down and no record may keep a pointer to a
    // voice.
    iSndDIEDIEDIE();
    EXPECT_FALSE(AXIsInit());
    for (const vinfo& r : gISnd.voices) EXPECT_EQ(r.voice, nullptr);
}

TEST_F(SoundTest, StereoSwitch) {
    iSndStereo(0);
    EXPECT_EQ(gSnd.stereo, 0u);
    EXPECT_EQ(AXGetMode(), uint32_t(AX_MODE_MONO));
    // Any nonzero argument is stored as 1.
    iSndStereo(2);
    EXPECT_EQ(gSnd.stereo, 1u);
}

TEST_F(SoundTest, StopsFollowingADisabledEntity) {
    pushSamples({{kTone, squareWave(32000, 20)}});
    xEnt ent{};
    ent.base.flags = XBASE_ENABLED;
    // Passing an entity instead of a position sets the 3D and follow flags and makes its address
    // the parent.
    xSndVoiceInfo* v = voiceOf(xSndPlay3D(kTone, 1, 0, 128, 0, &ent, 1.0f, 10.0f, 0, 0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->flags & (SND_FLAG_3D | SND_FLAG_FOLLOW), SND_FLAG_3D | SND_FLAG_FOLLOW);
    EXPECT_EQ(v->parent, reinterpret_cast<uintptr_t>(&ent));
    xSndUpdate();
    EXPECT_TRUE(v->flags & SND_FLAG_FOLLOW);
    // Clearing the enabled bit takes effect at the next update: the voice stops following but goes
    // on playing.
    ent.base.flags = 0;
    xSndUpdate();
    EXPECT_FALSE(v->flags & SND_FLAG_FOLLOW);
    EXPECT_TRUE(xSndIDIsPlaying(v->handle));
}

TEST_F(SoundTest, WaitingForDeadSoundsLetsOneShotsFinish) {
    pushSamples({{kTone, squareWave(3200, 20)}});
    uint32_t h = xSndPlay(kTone, 1, 0, 128, 0, 0, 0, 0);
    ASSERT_TRUE(xSndIsPlayingByHandle(h));
    // Blocks while the mixer runs on. The sound's 3200 samples last a tenth of a second, so it
    // ends by itself in that time, and its handle is already free on return, without a call to
    // xSndUpdate here.
    iSndWaitForDeadSounds();
    EXPECT_GE(gISnd.fc.load(), 140u);
    EXPECT_FALSE(xSndIDIsPlaying(h));
    for (const vinfo& r : gISnd.voices) EXPECT_EQ(r.voice, nullptr);
}
