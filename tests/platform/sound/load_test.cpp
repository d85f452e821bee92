/*
 * Writes package files to a disc made for each test, loads them through the xST scene calls and
 * checks what reaches the sound groups, auxiliary memory and the audio output. A test builds a
 * bank, hands it to writePackage, calls load and only then looks at iSndGroups, iSndLookup or
 * xSndPlay. SetUp must have set disc before a package can be written. Since load empties the sink,
 * the samples a test examines start with the sound it plays itself.
 */
#include <cmath>

#include "engine/asset/xstransvc.h"
#include "engine/package/xpkrformat.h"
#include "engine/util/xString.h"
#include "engine/util/xUtil.h"
#include "game/asset/zAssetTypes.h"
#include "tests/engine/sound/sound_fixture.h"
#include "tests/support/pkg_fixture.h"
#include "tools/common/sound_bank_writer.h"

namespace {
class LoadTest : public SoundTest {
protected:
    void SetUp() override {
        testpkg::InitMemoryOnce();
        // SetUp runs before each test, but the asset types are registered once per process, so the
        // flag outlives the fixture object.
        static bool started = false;
        if (!started) zAssetStartup();
        started = true;
        SoundTest::SetUp();
        disc = testdisc::MakeDisc(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        // The scene goes before the base class takes sound down, the reverse of SetUp, where the
        // base is set up first.
        xSTUnLoadScene(0, XST_MAIN);
        SoundTest::TearDown();
    }

    // A package holding the bank's sound-info and data, with `extra` assets.
    void writePackage(uint32_t sid, const SoundBank& bank, std::vector<pkgtool::AssetSpec> extra = {}) {
        pkgtool::PackageSpec spec;
        pkgtool::AssetSpec info;
        // Named after the package: an id two packages share loads once.
        info.id = xStrHash("SOUNDINFO") + sid;
        info.type = testpkg::Code("SNDI");
        info.data = bank.soundInfo;
        info.name = "SOUNDINFO";
        spec.assets.push_back(info);
        // Layers refer to assets by their index in spec.assets. The sound info was pushed first,
        // so the contents layer names index 0; the data layer starts empty and is filled below.
        pkgtool::LayerSpec toc{pkrfmt::LAYER_SNDTOC, {0}}, data{pkrfmt::LAYER_SRAM, {}};
        for (const SoundBank::Data& d : bank.data) {
            pkgtool::AssetSpec a;
            a.id = d.id;
            a.type = d.type;
            a.data = d.bytes;
            a.align = 32;
            a.name = d.name;
            // The index is taken before the push, so it is the place the asset is about to get: 1
            // for the first sound, as the sound info holds 0.
            data.assets.push_back(uint32_t(spec.assets.size()));
            spec.assets.push_back(a);
        }
        for (auto& a : extra) {
            data.assets.push_back(uint32_t(spec.assets.size()));
            spec.assets.push_back(a);
        }
        spec.layers = {toc, data};
        const std::string name = std::string(xUtil_idtag2string(sid, 0)) + ".QAV";
        testdisc::WriteFile(disc, name, testpkg::Build(spec));
    }

    void load(uint32_t sid) {
        // A failed ASSERT here leaves only this helper, not the calling test, so tests still check
        // the group count themselves.
        ASSERT_NE(xSTPreLoadScene(sid, nullptr, XST_MAIN), 0);
        xSTQueueSceneAssets(sid, XST_MAIN);
        // The limit keeps a load that never reaches 1.0 from hanging the test. Running out of
        // steps reports nothing here; the checks after load show it.
        for (int i = 0; i < 10000 && xSTLoadStep(sid) < 1.0f; ++i) {
        }
        sink.samples.clear();  // loading ran audio frames of its own
    }

    std::string disc;
};

constexpr uint32_t kScene = 0x534E4454;  // "SNDT"
constexpr uint32_t kMenu = 0x4D4E5535;   // "MNU5"
}  // namespace

TEST_F(LoadTest, PackageSoundsLoadIntoAuxMemoryAndPlay) {
    std::vector<int16_t> tone = squareWave(1400, 14);
    SoundBank bank = buildSoundBank({{"BEEP", SoundKind::Sample, 32000, tone, false},
                                     {"HUM", SoundKind::Sample, 16000, squareWave(700, 10), true}});
    writePackage(kScene, bank);
    load(kScene);
    ASSERT_EQ(iSndGroups().size(), 1u);
    EXPECT_EQ(iSndGroups()[0].samples, 2u);
    EXPECT_EQ(iSndGroups()[0].sceneID, kScene);
    EXPECT_NE(iSndGroups()[0].aramBlock, 0u);
    ASSERT_NE(xSndPlay(xStrHash("BEEP"), 1.0f, 0, 128, 0, 0, SND_CAT_GAME, 0), 0u);
    frames(1);
    // The sink interleaves two channels, so i * 2 walks one of them. The sound must come out
    // sample for sample, and tone has to be at least one audio frame long for this loop.
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) ASSERT_EQ(sink.samples[i * 2], tone[i]) << i;
    iSndSceneExit(kScene, 1);
    EXPECT_TRUE(iSndGroups().empty());
    EXPECT_EQ(xSndPlay(xStrHash("BEEP"), 1.0f, 0, 128, 0, 0, SND_CAT_GAME, 0), 0u);
}

TEST_F(LoadTest, EntriesWithoutTheirDataAreSkipped) {
    SoundBank bank = buildSoundBank({{"GOOD", SoundKind::Sample, 32000, squareWave(280, 14), false},
                                     {"GONE", SoundKind::Sample, 32000, squareWave(280, 14), false},
                                     {"SHORT", SoundKind::Sample, 32000, squareWave(2800, 14), false}});
    // "GONE" has no data asset; "SHORT" has less data than its samples need.
    bank.data.erase(bank.data.begin() + 1);
    // After the erase, index 1 is "SHORT", which was at index 2. Its header still describes 2800
    // samples while only 64 bytes remain.
    bank.data[1].bytes.resize(64);
    writePackage(kScene, bank);
    load(kScene);
    ASSERT_EQ(iSndGroups().size(), 1u);
    // The count covers the sounds that were loaded, not the three entries in the sound info.
    EXPECT_EQ(iSndGroups()[0].samples, 1u);
    EXPECT_EQ(iSndGroups()[0].aramBlock != 0, true);
    EXPECT_NE(iSndLookup(xStrHash("GOOD")), nullptr);
    EXPECT_EQ(iSndLookup(xStrHash("GONE")), nullptr);
    EXPECT_EQ(iSndLookup(xStrHash("SHORT")), nullptr);
}

TEST_F(LoadTest, MenuStreamsStayOnTheDiscOthersLoadAsSamples) {
    SoundSource music{"MUSIC", SoundKind::Stream, 32000, squareWave(7000, 20), false};
    writePackage(kMenu, buildSoundBank({music}));
    writePackage(kScene, buildSoundBank({{"MUSIC2", SoundKind::Stream, 32000, squareWave(7000, 20), false}}));
    load(kMenu);
    load(kScene);
    ASSERT_EQ(iSndGroups().size(), 2u);
    const iSndLookupResult* onDisc = iSndLookup(xStrHash("MUSIC"));
    ASSERT_NE(onDisc, nullptr);
    EXPECT_LT(onDisc->tag, SND_FIRST_SAMPLE_TAG);
    // Groups stand in load order, so index 0 is the menu's; its only sound stays on the disc and
    // takes no auxiliary memory.
    EXPECT_EQ(iSndGroups()[0].aramBlock, 0u);
    const iSndLookupResult* loaded = iSndLookup(xStrHash("MUSIC2"));
    ASSERT_NE(loaded, nullptr);
    // The first sample tag is still free for "MUSIC2", as the menu's stream took a tag below that
    // range.
    EXPECT_EQ(loaded->tag, SND_FIRST_SAMPLE_TAG);

    // The disc stream plays from the menu package's file.
    uint32_t h = xSndPlay(xStrHash("MUSIC"), 1.0f, 0, 128, 0, 0, SND_CAT_GAME, 0);
    ASSERT_NE(h, 0u);
    EXPECT_LT(voiceOf(h) - gSnd.voice, 6);
    for (int i = 0; i < 20; ++i) {
        DVDDeliverCompletions();
        frames(1);
    }
    size_t loud = 0;
    for (int16_t s : sink.samples) loud += s != 0;
    // The sink counts both channels, so 20 frames give 40 * AX_SAMPLES_PER_FRAME values. Asking
    // for more than a quarter of them leaves room for the delay before the first read arrives.
    EXPECT_GT(loud, 10 * AX_SAMPLES_PER_FRAME);
}

TEST_F(LoadTest, EmptySoundInfoIsAnEmptyGroup) {
    writePackage(kScene, buildSoundBank({}));
    load(kScene);
    ASSERT_EQ(iSndGroups().size(), 1u);
    EXPECT_TRUE(iSndGroups()[0].entries.empty());
    // The group exists although the asset can't be found by its id, so sound code must not rely on
    // looking the sound info up after loading.
    EXPECT_EQ(xSTFindAsset(xStrHash("SOUNDINFO") + kScene, nullptr), nullptr);
}

// A sound-info without a sound to load still goes with its package: entering
// and leaving such a scene more often than there are group slots never runs
// out of them.
TEST_F(LoadTest, ASoundInfoWithoutSoundsLeavesWithItsPackage) {
    SoundBank dataless = buildSoundBank({{"LOST", SoundKind::Sample, 32000, squareWave(280, 14), false}});
    dataless.data.clear();  // no package holds its sound
    const struct {
        const char* name;
        SoundBank bank;
    } cases[] = {{"no entries", buildSoundBank({})}, {"no sound data", dataless}};
    for (const auto& c : cases) {
        writePackage(kScene, c.bank);
        // This makes SND_MAX_GROUPS + 1 visits, one more than the slots, so the last visit needs a
        // slot that an earlier one gave back.
        for (uint32_t i = 0; i <= SND_MAX_GROUPS; ++i) {
            load(kScene);
            ASSERT_EQ(iSndGroups().size(), 1u) << c.name << ", visit " << i;
            EXPECT_EQ(iSndGroups()[0].sceneID, kScene) << c.name;
            EXPECT_EQ(iSndGroups()[0].kind, 1) << c.name;
            xSTUnLoadScene(kScene, XST_MAIN);
            iSndSceneExit(kScene, 1);
            ASSERT_TRUE(iSndGroups().empty()) << c.name << ", visit " << i;
        }
    }
}
