/*
 * Drives sound-effect objects with events and looks at the voices that result. An asset is built
 * as bytes, prepared, turned into an xSFX in the fixture's array and adopted by a small scene.
 * Play marks the asset as wanted and, for ordinary sounds, starts a voice whose handle is kept in
 * the object. Environmental streams are only marked; the per-frame update then picks one of them
 * for the whole array. The same update notices when a one-shot with a Done link has ended. The
 * managed stream and the player's speech handle are globals, so the fixture resets them around the
 * tests.
 */
#include "engine/sfx/xSFX.h"

#include "engine/asset/xstransvc.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xObjAsset.h"
#include "game/asset/zAssetTypes.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "tests/engine/sound/sound_fixture.h"
#include "tests/support/event_scene_fixture.h"
#include "tests/support/pkg_fixture.h"
#include "tests/support/scene_assets_fixture.h"
#include "tools/common/objasset_writer.h"

#include <gtest/gtest.h>

#include <string>

#include <deque>
#include <memory>

namespace {

using objwrite::Link;
using objwrite::SfxFields;

constexpr uint32_t kTone = 0x1234;   // long enough to outlast a test
constexpr uint32_t kBlip = 0x2345;   // ends within the first audio frame
constexpr uint32_t kSfxType = 0x53465820;  // "SFX "

class Heaps : public ::testing::Environment {
public:
    void SetUp() override { testpkg::InitMemoryOnce(); }
};
// The initializer registers the environment before main runs the tests. GoogleTest owns the object
// from then on and deletes it.
const auto* const kHeaps = ::testing::AddGlobalTestEnvironment(new Heaps);

// Sound objects made from assets as the disc holds them, in one array as
// the scene keeps them.
class SfxTest : public SoundTest {
protected:
    // The base fixture must come first, since the samples are pushed into the sound system it sets
    // up. Forgetting prepared assets and clearing both globals keeps one test's state out of the
    // next.
    void SetUp() override {
        SoundTest::SetUp();
        xObjAssetForgetAll();
        pushSamples({{kTone, squareWave(64000, 20), true}, {kBlip, squareWave(100, 20)}});
        xSFXEnvironmentalStreamSceneExit();
        sCurrentStreamSndID = 0;
    }
    void TearDown() override {
        // The managed stream is let go while the sound system still exists.
        xSFXEnvironmentalStreamSceneExit();
        SoundTest::TearDown();
    }

    // Adds an object to the array (at most kMax) and the scene.
    xSFX* add(uint32_t id, const SfxFields& f, const std::vector<Link>& links = {}) {
        std::vector<uint8_t> bytes = objwrite::sfxAsset(id, XBASE_ENABLED, f, links);
        // Words give the bytes four-byte alignment, and the extra one covers a length that is not
        // a multiple of four: 10 bytes get 3 words. The deque does not move its elements when it
        // grows at the end, so pointers into earlier assets stay valid.
        auto& store = assets_.emplace_back(bytes.size() / 4 + 1);
        std::memcpy(store.data(), bytes.data(), bytes.size());
        // Preparing comes before xSFXInit because the fields arrive in the disc's byte order and
        // the object reads them in the host's.
        EXPECT_EQ(xObjAssetPrepare(kSfxType, store.data(), uint32_t(bytes.size())), 1);
        xSFX* t = &sfx_[count_++];
        xSFXInit(static_cast<void*>(t), store.data());
        scene_.adopt(&t->base);
        return t;
    }
    void frame() { xSFXUpdateEnvironmentalStreamSounds(sfx_, count_); }
    // Puts an unrotated camera on the x axis. The streams below lie on that axis too, so their
    // distance is simply the difference in x.
    void listenAt(float x) {
        xMat4x3 m{};
        m.right = {1, 0, 0};
        m.up = {0, 1, 0};
        m.at = {0, 0, 1};
        m.pos = {x, 0, 0};
        xSndSetListenerData(SND_LISTENER_CAMERA, &m);
        xSndUpdate();
    }
    // The wish to play is a bit in the asset's flags, separate from the handle: a sound can be
    // wanted without having a voice.
    static bool wanted(const xSFX* t) { return (t->asset->sfxFlags & XSFX_WANTED) != 0; }
    static SfxFields sound(uint32_t id = kTone) {
        SfxFields f;
        f.soundId = id;
        return f;
    }

    static constexpr uint32_t kMax = 8;
    MiniScene scene_;
    xSFX sfx_[kMax] = {};
    uint32_t count_ = 0;
    std::deque<std::vector<uint32_t>> assets_;
};

TEST_F(SfxTest, TheAssetIsReadInHostOrder) {
    SfxFields f = sound();
    // XSFX_WANTED is set in the file data on purpose; loading has to clear it, or the sound would
    // count as wanted before any Play.
    f.sfxFlags = XSFX_POSITIONAL | XSFX_LOOP | XSFX_WANTED;
    f.freq = 3;
    f.freqm = 0.5f;
    f.attachId = 0xABCDEF01;
    f.priority = 200;
    f.volume = 80;
    f.pos[0] = 1.5f;
    f.pos[1] = -2;
    f.pos[2] = 4;
    f.innerRadius = 2;
    f.outerRadius = 9;
    Link done;
    done.sourceEvent = eEventDone;
    Link other;
    other.sourceEvent = eEventPlay;
    // The Done link comes second, so finding it takes a search through all links and not just a
    // look at the first.
    xSFX* t = add(0x77, f, {other, done});
    const xSFXAsset* a = t->asset;
    EXPECT_EQ(t->base.id, 0x77u);
    EXPECT_EQ(t->base.baseType, 19);
    EXPECT_EQ(a->sfxFlags, XSFX_POSITIONAL | XSFX_LOOP | XSFX_SENDS_DONE);  // Done link found, wanted cleared
    EXPECT_EQ(a->freq, 3);
    EXPECT_FLOAT_EQ(a->freqm, 0.5f);
    EXPECT_EQ(a->soundID, kTone);
    EXPECT_EQ(a->attachID, 0xABCDEF01u);
    EXPECT_EQ(a->priority, 200);
    EXPECT_EQ(a->volume, 80);
    EXPECT_FLOAT_EQ(a->pos.y, -2.0f);
    EXPECT_FLOAT_EQ(a->outerRadius, 9.0f);
    EXPECT_FLOAT_EQ(t->outerRadius2, 81.0f);
    ASSERT_EQ(t->base.linkCount, 2);
    // The links lie directly behind the asset record. With no links the pointer is null, as the
    // plain sound below shows.
    EXPECT_EQ(t->base.links, reinterpret_cast<const xLinkAsset*>(a + 1));
    EXPECT_EQ(t->base.links[1].sourceEvent, eEventDone);
    EXPECT_EQ(t->sndHandle, 0u);
    EXPECT_TRUE(xSFXWillSendDone(t));

    xSFX* plain = add(0x78, sound());
    EXPECT_EQ(plain->base.links, nullptr);
    EXPECT_FALSE(xSFXWillSendDone(plain));
    EXPECT_STREQ(zEventName(eEventDone), "Done");
    EXPECT_STREQ(zEventName(eEventPlayMaybe), "PlayMaybe");
}

// Volume is a percentage scaled by 0.77, so 50 gives 0.5 * 0.77 = 0.385. Pitch is freq times
// freqm: 3 * 2.0 = 6 and 12 * -0.5 = -6. A volume of 0 still gets a voice, only a silent one.
TEST_F(SfxTest, PlayUsesVolumePitchPriorityAndLoop) {
    struct Case {
        uint8_t volume, priority;
        uint16_t freq, sfxFlags;
        float freqm, vol, pitch;
        bool loop;
    } cases[] = {
        {100, 7, 0, 0, 1.0f, 0.77f, 0.0f, false},
        {50, 200, 3, XSFX_LOOP, 2.0f, 0.385f, 6.0f, true},
        {0, 0, 12, 0, -0.5f, 0.0f, -6.0f, false},
    };
    for (const Case& c : cases) {
        SfxFields f = sound();
        f.volume = c.volume;
        f.priority = c.priority;
        f.freq = c.freq;
        f.freqm = c.freqm;
        f.sfxFlags = c.sfxFlags;
        xSFX* t = add(0x100 + count_, f);
        zEntEvent(&t->base, eEventPlay);
        ASSERT_NE(t->sndHandle, 0u);
        EXPECT_TRUE(wanted(t));
        const xSndVoiceInfo* v = voiceOf(t->sndHandle);
        ASSERT_NE(v, nullptr);
        SCOPED_TRACE(int(c.volume));
        EXPECT_FLOAT_EQ(v->vol, c.vol);
        EXPECT_FLOAT_EQ(v->pitch, c.pitch);
        EXPECT_EQ(v->priority, c.priority);
        EXPECT_EQ((v->flags & SND_FLAG_LOOP) != 0, c.loop);
        EXPECT_EQ(v->flags & SND_FLAG_3D, 0u);
        EXPECT_EQ(v->category, SND_CAT_GAME);
    }
    EXPECT_EQ(xSFXConvertFlags(XSFX_LOOP | XSFX_POSITIONAL), SND_FLAG_LOOP);
    // 0xFFFB has every bit but 0x0004, the loop bit, so no other flag carries over to the voice.
    // Positional sounds get their 3D flag elsewhere.
    EXPECT_EQ(xSFXConvertFlags(0xFFFB), 0u);
}

// PlayMaybe plays when a draw of 0..99 is at least its parameter.
TEST_F(SfxTest, PlayMaybePlaysByTheDrawAgainstItsParameter) {
    xSFX* t = add(0x200, sound(0x999));  // no such sound: only the wish is seen
    // 300 draws from seed 1234: how many of them (0 to 99) reach the parameter.
    const struct {
        float parameter;
        int plays;
    } cases[] = {{0.0f, 300}, {1.0f, 298}, {37.5f, 184}, {99.0f, 1}, {100.0f, 0}, {150.0f, 0}};
    // And the first 40 outcomes at 37.5, draw by draw.
    const std::string first40 = "1011111101111011111101110111111100101110";
    for (const auto& c : cases) {
        // The same seed for each case gives the same 300 draws, so the counts differ only through
        // the parameter. At 37.5 the draws 38 to 99 pass, 62 values in 100, which fits 184 of 300;
        // at 99 only a draw of 99 does.
        xsrand(1234);
        int plays = 0;
        std::string outcomes;
        for (int i = 0; i < 300; ++i) {
            // The wish outlasts the event, so without clearing it one success would make every
            // later draw look like one.
            t->asset->sfxFlags &= uint16_t(~XSFX_WANTED);
            zEntEvent(&t->base, eEventPlayMaybe, c.parameter, 0, 0, 0);
            plays += wanted(t);
            if (i < 40) outcomes += wanted(t) ? '1' : '0';
        }
        EXPECT_EQ(plays, c.plays) << "parameter " << c.parameter;
        if (c.parameter == 37.5f) {
            EXPECT_EQ(outcomes, first40);
        }
    }
    t->asset->sfxFlags &= uint16_t(~XSFX_WANTED);
    zEntEvent(&t->base, eEventPlayMaybe);  // no parameters: as 0
    EXPECT_TRUE(wanted(t));
}

// Stop acts on an ordinary sound only through its handle. A sound that was wanted but found no
// sample has handle 0, so Stop leaves its wish in place.
TEST_F(SfxTest, StopNeedsAHandle) {
    xSFX* never = add(0x300, sound(0x999));
    zEntEvent(&never->base, eEventPlay);
    ASSERT_EQ(never->sndHandle, 0u);
    zEntEvent(&never->base, eEventStop);
    EXPECT_TRUE(wanted(never));

    xSFX* t = add(0x301, sound());
    zEntEvent(&t->base, eEventPlay);
    // Kept aside because Stop zeroes the object's handle, while the voice itself still has to be
    // checked.
    const uint32_t h = t->sndHandle;
    ASSERT_NE(h, 0u);
    zEntEvent(&t->base, eEventStop);
    EXPECT_EQ(t->sndHandle, 0u);
    EXPECT_FALSE(wanted(t));
    frames(1);
    xSndUpdate();
    EXPECT_FALSE(xSndIDIsPlaying(h));
    zEntEvent(&t->base, eEventPause);  // ignored
    EXPECT_EQ(t->sndHandle, 0u);
}

// Playing a speech line stores its handle in sCurrentStreamSndID. The two later sounds get voices
// of their own but must leave the first line's handle there.
TEST_F(SfxTest, PlayerSpeechTellsThePlayer) {
    SfxFields speech = sound();
    speech.sfxFlags = XSFX_PLAYER_SPEECH;
    xSFX* t = add(0x400, speech);
    zEntEvent(&t->base, eEventPlay);
    ASSERT_NE(t->sndHandle, 0u);
    EXPECT_EQ(sCurrentStreamSndID, t->sndHandle);

    SfxFields plain = sound();
    xSFX* u = add(0x401, plain);
    zEntEvent(&u->base, eEventPlay);
    EXPECT_NE(u->sndHandle, 0u);
    EXPECT_EQ(sCurrentStreamSndID, t->sndHandle);

    // A positional line is heard where it is, and the player is not told.
    speech.sfxFlags = XSFX_PLAYER_SPEECH | XSFX_POSITIONAL;
    xSFX* w = add(0x402, speech);
    zEntEvent(&w->base, eEventPlay);
    EXPECT_NE(w->sndHandle, 0u);
    EXPECT_EQ(sCurrentStreamSndID, t->sndHandle);
}

TEST_F(SfxTest, AOneShotWithADoneLinkSendsDoneOnceAfterItsVoiceEnds) {
    xBase* target = scene_.add(0x999, 2);
    Link done;
    done.sourceEvent = eEventDone;
    done.targetEvent = eEventPlay;
    done.targetId = target->id;
    xSFX* t = add(0x500, sound(kBlip), {done});
    zEntEvent(&t->base, eEventPlay);
    ASSERT_NE(t->sndHandle, 0u);
    // Cleared after Play, so the log holds only what the updates send.
    receivedLog().clear();
    frame();
    EXPECT_TRUE(receivedLog().empty());  // still in use
    // The blip ends within the first audio frame, but the object learns of it only after
    // xSndUpdate and its own update, in that order.
    frames(2);
    xSndUpdate();
    frame();
    ASSERT_EQ(receivedLog().size(), 1u);
    EXPECT_EQ(receivedLog()[0].to, target->id);
    EXPECT_EQ(receivedLog()[0].event, eEventPlay);
    EXPECT_EQ(receivedLog()[0].from, t->base.id);
    EXPECT_EQ(t->sndHandle, 0u);
    EXPECT_FALSE(wanted(t));
    // The handle and the wish were cleared when Done was sent, so another update finds nothing to
    // report.
    frame();
    EXPECT_EQ(receivedLog().size(), 1u);

    // Without a Done link nobody watches the end.
    xSFX* quiet = add(0x501, sound(kBlip));
    zEntEvent(&quiet->base, eEventPlay);
    const uint32_t h = quiet->sndHandle;
    frames(2);
    xSndUpdate();
    frame();
    // The old handle and the wish stay although the voice has ended, so a handle other than 0 does
    // not prove that a sound is playing.
    EXPECT_EQ(quiet->sndHandle, h);
    EXPECT_TRUE(wanted(quiet));
}

// Makes a looping stream on the x axis. Its outer radius decides whether the listener is in range,
// and its priority decides between streams that are.
SfxFields envStream(float x, float outer, uint8_t priority) {
    SfxFields f;
    f.soundId = kTone;
    f.sfxFlags = XSFX_ENV_STREAM | XSFX_POSITIONAL | XSFX_LOOP;
    f.pos[0] = x;
    f.innerRadius = 1;
    f.outerRadius = outer;
    f.priority = priority;
    return f;
}

TEST_F(SfxTest, TheWantedStreamInRangeWithTheHighestPriorityPlays) {
    xSFX* low = add(0x600, envStream(3, 10, 5));
    xSFX* high = add(0x601, envStream(6, 10, 7));
    // From 0 the streams are 3 and 6 away, both within their radius of 10, so priority 7 wins over
    // 5 although it is farther.
    listenAt(0);
    frame();
    EXPECT_EQ(s_managedEnvSFX, nullptr);  // nobody wants them yet
    zEntEvent(&low->base, eEventPlay);
    zEntEvent(&high->base, eEventPlay);
    EXPECT_EQ(low->sndHandle, 0u);  // events alone never play a stream
    frame();
    EXPECT_EQ(s_managedEnvSFX, high);
    EXPECT_NE(high->sndHandle, 0u);
    EXPECT_EQ(low->sndHandle, 0u);
    const uint32_t h = high->sndHandle;
    frame();
    EXPECT_EQ(high->sndHandle, h);  // unchanged while it stays the best

    // Out of the higher one's range: the other takes over next frame.
    listenAt(-5);
    frame();
    EXPECT_EQ(s_managedEnvSFX, low);
    EXPECT_EQ(high->sndHandle, 0u);
    EXPECT_NE(low->sndHandle, 0u);
    // Losing its place does not clear the wish, so the stream can return without a new Play once
    // it is in range.
    EXPECT_TRUE(wanted(high));

    // A Stop while playing: it is no longer wanted and goes at the next frame.
    zEntEvent(&low->base, eEventStop);
    // For a stream, Stop only removes the wish; the voice is released by the next update, which
    // finds no candidate left.
    EXPECT_NE(low->sndHandle, 0u);
    frame();
    EXPECT_EQ(s_managedEnvSFX, nullptr);
    EXPECT_EQ(low->sndHandle, 0u);
}

// From 0 the distances are 8 and 2, from 6 they are 2 and 8, so the choice flips with the
// listener. The third stream has the highest priority but is 40 away with a radius of 10, so range
// is tested before priority.
TEST_F(SfxTest, EqualPrioritiesGoToTheNearer) {
    xSFX* far = add(0x700, envStream(8, 10, 5));
    xSFX* near = add(0x701, envStream(-2, 10, 5));
    xSFX* outOfRange = add(0x702, envStream(40, 10, 9));
    for (xSFX* t : {far, near, outOfRange}) zEntEvent(&t->base, eEventPlay);
    listenAt(0);
    frame();
    EXPECT_EQ(s_managedEnvSFX, near);
    listenAt(6);
    frame();
    EXPECT_EQ(s_managedEnvSFX, far);
    EXPECT_EQ(near->sndHandle, 0u);
}

TEST_F(SfxTest, SceneExitForgetsTheStreamAndAnotherArrayIsNotTouched) {
    xSFX* t = add(0x800, envStream(0, 10, 1));
    zEntEvent(&t->base, eEventPlay);
    listenAt(0);
    frame();
    ASSERT_EQ(s_managedEnvSFX, t);
    xSFXEnvironmentalStreamSceneExit();
    EXPECT_EQ(s_managedEnvSFX, nullptr);
    // Scene exit drops the managed stream but not the wish in the asset, so the next update picks
    // it again.
    frame();
    EXPECT_EQ(s_managedEnvSFX, t);
    xSFX other[1] = {};
    // The managed stream is not in this array and must be let go. The zeroed record has a null
    // asset, which the update has to skip.
    xSFXUpdateEnvironmentalStreamSounds(other, 1);  // a refused asset's empty record
    EXPECT_EQ(s_managedEnvSFX, nullptr);
}

TEST_F(SfxTest, ResetRestoresTheBaseRecordFromTheAsset) {
    xSFX* t = add(0x900, sound());
    xBaseDisable(&t->base);
    zEntEvent(&t->base, eEventReset, nullptr, nullptr);  // a disabled object hears nothing
    EXPECT_FALSE(xBaseIsEnabled(&t->base));
    // Called directly because the event does not reach a disabled object. The enabled bit comes
    // back from the asset, which add() built with XBASE_ENABLED.
    xSFXReset(t);
    EXPECT_TRUE(xBaseIsEnabled(&t->base));
}

// Attached sounds: at a marker, on an entity with a model, or at the asset's
// position for any other object; nothing without the target.
class SfxAttachTest : public SfxTest {
protected:
    void SetUp() override {
        SfxTest::SetUp();
        // The asset system stays up between tests, so it is started only if it is not running yet.
        if (g_straninit == 0) xSTStartup(assetTypeHandlers);
        disc_ = testdisc::MakeDisc("sfxattach");
        // The mark is taken before the scene is loaded, so popping to it releases whatever the
        // load allocated.
        mark_ = xMemGetBase();
        xMemPushBase();
        testdisc::BeBytes marker;
        // Three big-endian floats make a 12-byte marker position. The short marker has only 4
        // bytes and so cannot hold one.
        marker.U32(0x3F800000).U32(0x40000000).U32(0x40400000);  // (1, 2, 3)
        ASSERT_NO_FATAL_FAILURE(testpkg::LoadSceneAssets(
            disc_, "SF01",
            {asset(kMarker, "MRKR", marker.b), asset(kShortMarker, "MRKR", {0, 0, 0, 0}),
             asset(kEntity, "SIMP", std::vector<uint8_t>(16)), asset(kBare, "SIMP", std::vector<uint8_t>(16)),
             asset(kObject, "TIMR", std::vector<uint8_t>(16)), asset(kUnplaced, "TIMR", std::vector<uint8_t>(16))}));

        // The ids match the loaded assets, since an attached sound needs both an asset and an
        // object in the scene. XBASE_ENTITY sets entity_ and bare_ apart from object_. kUnplaced
        // has an asset but is never adopted, and kMissing has neither.
        entity_.base = {kEntity, 11, 0, XBASE_ENABLED | XBASE_ENTITY, nullptr, nullptr};
        entity_.model = reinterpret_cast<xModelInstance*>(&entity_);  // only its presence counts
        bare_.base = {kBare, 11, 0, XBASE_ENABLED | XBASE_ENTITY, nullptr, nullptr};
        object_ = {kObject, 14, 0, XBASE_ENABLED, nullptr, nullptr};
        scene_.adopt(&entity_.base);
        scene_.adopt(&bare_.base);
        scene_.adopt(&object_);
    }
    void TearDown() override {
        // Unloading comes first, then the pending disc reads are drained, and only then is the
        // memory popped; a read that finished later could write into released memory.
        xSTUnLoadScene(0, 0);
        while (DVDPendingReads() > 0) iFileAsyncService();
        xMemPopBase(mark_);
        SfxTest::TearDown();
    }
    static pkgtool::AssetSpec asset(uint32_t id, const char* type, std::vector<uint8_t> bytes) {
        return testpkg::DataAsset(id, type, std::move(bytes), 4);
    }

    static constexpr uint32_t kMarker = 0xA1, kShortMarker = 0xA2, kEntity = 0xA3, kBare = 0xA4, kObject = 0xA5,
                              kUnplaced = 0xA6, kMissing = 0xA7;
    std::string disc_;
    int32_t mark_ = 0;
    xEnt entity_{};
    xEnt bare_{};
    xBase object_{};
};

TEST_F(SfxAttachTest, TheTargetDecidesWhereTheSoundIs) {
    struct Case {
        const char* name;
        uint16_t sfxFlags;
        uint32_t attach;
        bool plays;
        bool follows;
        xVec3 at;
    } cases[] = {
        {"at its position", XSFX_POSITIONAL, kMarker, true, false, {7, 8, 9}},
        {"at a marker", XSFX_POSITIONAL | XSFX_ATTACHED, kMarker, true, false, {1, 2, 3}},
        {"at a marker too short", XSFX_POSITIONAL | XSFX_ATTACHED, kShortMarker, false, false, {}},
        {"on an entity with a model", XSFX_POSITIONAL | XSFX_ATTACHED, kEntity, true, true, {0, 0, 0}},
        {"an entity without a model", XSFX_POSITIONAL | XSFX_ATTACHED, kBare, true, false, {7, 8, 9}},
        {"another object", XSFX_POSITIONAL | XSFX_ATTACHED, kObject, true, false, {7, 8, 9}},
        {"an asset but no object", XSFX_POSITIONAL | XSFX_ATTACHED, kUnplaced, false, false, {}},
        {"no asset at all", XSFX_POSITIONAL | XSFX_ATTACHED, kMissing, false, false, {}},
    };
    // Each case takes one slot of sfx_, and the eight cases fill it exactly, so another case needs
    // a larger kMax. The first case names a marker but lacks XSFX_ATTACHED, so its attach id is
    // ignored and the asset's own position counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SfxFields f = sound();
        f.sfxFlags = c.sfxFlags;
        f.attachId = c.attach;
        f.pos[0] = 7;
        f.pos[1] = 8;
        f.pos[2] = 9;
        f.innerRadius = 2;
        f.outerRadius = 20;
        xSFX* t = add(0xB00 + count_, f);
        zEntEvent(&t->base, eEventPlay);
        // The wish is recorded even when the target is unusable; only the handle shows that
        // nothing was played.
        EXPECT_TRUE(wanted(t));
        if (!c.plays) {
            EXPECT_EQ(t->sndHandle, 0u);
            continue;
        }
        const xSndVoiceInfo* v = voiceOf(t->sndHandle);
        ASSERT_NE(v, nullptr);
        EXPECT_NE(v->flags & SND_FLAG_3D, 0u);
        EXPECT_EQ((v->flags & SND_FLAG_FOLLOW) != 0, c.follows);
        // Only an entity with a model is followed: the voice then has the entity as its parent and
        // a zero position of its own.
        if (c.follows) {
            EXPECT_EQ(v->parent, reinterpret_cast<uintptr_t>(&entity_));
        }
        EXPECT_FLOAT_EQ(v->pos.x, c.at.x);
        EXPECT_FLOAT_EQ(v->pos.y, c.at.y);
        EXPECT_FLOAT_EQ(v->pos.z, c.at.z);
        // The voice keeps squared radii: 2 becomes 4 and 20 becomes 400.
        EXPECT_FLOAT_EQ(v->innerRadius2, 4.0f);
        EXPECT_FLOAT_EQ(v->outerRadius2, 400.0f);
        xSFXStop(t);
    }
}

}  // namespace
