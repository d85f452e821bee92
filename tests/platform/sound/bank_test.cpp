/*
 * Checks how sound-info assets are parsed and how sound groups are stacked, looked up and removed.
 * The parser tests build assets byte by byte, spoil single fields and compare the counts of
 * entries kept. The group tests push groups through the sound fixture and watch lookups, audio
 * memory and voices. Groups form a stack over audio memory, so the order of pushes and exits
 * decides when memory comes back.
 */
#include "tests/engine/sound/sound_fixture.h"

namespace {
// Writes the most significant byte first: 0x00000102 becomes 0, 0, 1, 2. The buffer must already
// reach at + 4.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A sound-info asset of the counts given, holding `entries` copies of one
// good entry; `tweak` edits entry i's header before it is written.
std::vector<uint8_t> soundInfo(uint32_t s, uint32_t t, uint32_t e, uint32_t entries,
                               void (*tweak)(uint32_t i, DSPADPCM& h, uint32_t& id) = nullptr) {
    // 16 bytes hold the counts, then each entry takes 100: a 96-byte ADPCM header and its id. The
    // counts are independent of `entries`, so a caller can claim more than the data holds.
    std::vector<uint8_t> b(16 + 100 * entries, 0);
    put32(b, 0, s);
    put32(b, 8, t);
    put32(b, 12, e);
    std::vector<int16_t> pcm(100, 1000);
    EncodedSound enc = encodeAdpcm(pcm.data(), pcm.size(), 22050);
    for (uint32_t i = 0; i < entries; ++i) {
        DSPADPCM h = enc.header;
        uint32_t id = 0x100 + i;
        if (tweak) tweak(i, h, id);
        DSPWriteHeader(h, b.data() + 16 + 100 * i);
        put32(b, 16 + 100 * i + 96, id);
    }
    return b;
}
}  // namespace

TEST(SoundInfo, ReadsEveryGoodEntryInOrder) {
    auto b = soundInfo(2, 1, 1, 4);
    iSndGroup g;
    iSndParseSoundInfo(b.data(), uint32_t(b.size()), &g);
    ASSERT_EQ(g.entries.size(), 4u);
    EXPECT_EQ(g.samples, 2u);
    EXPECT_EQ(g.streams, 1u);
    EXPECT_EQ(g.externals, 1u);
    EXPECT_EQ(g.entries[3].assetID, 0x103u);
    EXPECT_EQ(g.entries[0].header.num_samples, 100u);
    EXPECT_EQ(g.entries[0].header.sample_rate, 22050u);
}

TEST(SoundInfo, SkipsBadEntries) {
    // The expected counts are of entries kept. Samples come before streams, so claiming 3 samples
    // and 2 streams over two entries gives 2 and 0. A bad entry lowers the count of its own kind:
    // with id 0 on the second entry, the sample stays and the stream count falls to 0.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t samples, streams, externals;
    } cases[] = {
        {"counts beyond the data", soundInfo(3, 2, 0, 2), 2, 0, 0},
        {"huge counts", soundInfo(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1), 1, 0, 0},
        {"no samples", soundInfo(2, 0, 0, 2, [](uint32_t i, DSPADPCM& h, uint32_t&) { if (i == 0) h.num_samples = 0; }), 1, 0, 0},
        {"id 0", soundInfo(1, 1, 0, 2, [](uint32_t i, DSPADPCM&, uint32_t& id) { if (i == 1) id = 0; }), 1, 0, 0},
        {"rate 0", soundInfo(2, 0, 0, 2, [](uint32_t, DSPADPCM& h, uint32_t&) { h.sample_rate = 0; }), 0, 0, 0},
        {"start past the end", soundInfo(1, 0, 0, 1, [](uint32_t, DSPADPCM& h, uint32_t&) { h.ca = 5000; }), 0, 0, 0},
        {"loop past the end", soundInfo(1, 0, 0, 1, [](uint32_t, DSPADPCM& h, uint32_t&) { h.loop_flag = 1; h.sa = 999; }), 0, 0, 0},
        {"other format", soundInfo(0, 0, 1, 1, [](uint32_t, DSPADPCM& h, uint32_t&) { h.format = 3; }), 0, 0, 0},
        {"header cut short", std::vector<uint8_t>(10, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        iSndGroup g;
        iSndParseSoundInfo(c.bytes.data(), uint32_t(c.bytes.size()), &g);
        EXPECT_EQ(g.samples, c.samples) << c.what;
        EXPECT_EQ(g.streams, c.streams) << c.what;
        EXPECT_EQ(g.externals, c.externals) << c.what;
        EXPECT_EQ(g.entries.size(), size_t(c.samples + c.streams + c.externals)) << c.what;
    }
}

class GroupTest : public SoundTest {};

// A group is found again by this id together with the number pushed beside it, so kSceneA with 1
// and kSceneA with 2 are separate groups.
constexpr uint32_t kSceneA = 0x41414141;
constexpr uint32_t kPlayer = 0x504C5952;

TEST_F(GroupTest, LookupPrefersTheNewestGroupAndTagsByKind) {
    pushSamples({{0x10, squareWave(100, 20)}});
    pushSamples({{0x10, squareWave(200, 20)}, {0x11, squareWave(50, 20)}});
    const iSndLookupResult* r = iSndLookup(0x10);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->entry.header.num_samples, 200u);
    const uint32_t first = r->tag;
    EXPECT_GE(first, SND_FIRST_SAMPLE_TAG);
    EXPECT_EQ(iSndLookup(0x11)->tag, first + 1);
    EXPECT_EQ(iSndLookup(0), nullptr);
    EXPECT_EQ(iSndLookup(0x12), nullptr);
}

TEST_F(GroupTest, StreamEntryLoadedIntoAuxMemoryPlaysAsASample) {
    iSndGroup g;
    iSndEntry stream{};
    stream.header.num_samples = 10;
    stream.header.sample_rate = 32000;
    stream.assetID = 0x20;
    iSndEntry loaded = stream;
    loaded.assetID = 0x21;
    loaded.header.pad[0] = SND_LOADED_STREAM_MARK;
    g.entries = {stream, loaded};
    g.streams = 2;
    iSndPushGroup(g);
    EXPECT_LT(iSndLookup(0x20)->tag, SND_FIRST_SAMPLE_TAG);
    // The unmarked stream uses up no sample tag, so the marked entry gets the first one although
    // it is second in the group.
    EXPECT_EQ(iSndLookup(0x21)->tag, SND_FIRST_SAMPLE_TAG);
}

TEST_F(GroupTest, SceneExitPopsTheUnloadedPackagesGroup) {
    // A zero-length ARAlloc returns the top of the allocation stack without raising it, so the
    // same call at the end shows whether everything was freed.
    const uint32_t base = ARAlloc(0);
    pushSamples({{0x30, squareWave(100, 20)}}, kSceneA, 1);
    pushSamples({{0x31, squareWave(100, 20)}}, kSceneA, 2);  // companion
    pushSamples({{0x32, squareWave(100, 20)}}, kPlayer, 1);
    ASSERT_EQ(iSndGroups().size(), 3u);
    // The companion goes first: its sounds are gone at once, its memory
    // once the group above it goes too.
    iSndSceneExit(kSceneA, 2);
    EXPECT_EQ(iSndLookup(0x31), nullptr);
    EXPECT_NE(iSndLookup(0x32), nullptr);
    EXPECT_EQ(iSndGroups().size(), 3u);
    iSndSceneExit(kPlayer, 1);
    // Audio memory is freed from the top down, so removing the player's group also releases the
    // companion waiting below it: 3 groups become 1.
    EXPECT_EQ(iSndGroups().size(), 1u);
    EXPECT_NE(iSndLookup(0x30), nullptr);
    iSndSceneExit(kSceneA, 1);
    EXPECT_TRUE(iSndGroups().empty());
    EXPECT_EQ(ARAlloc(0), base);  // every block went back
}

TEST_F(GroupTest, EmptySoundInfoTakesASlotUntilTheNextSceneExit) {
    pushSamples({{0x40, squareWave(100, 20)}});
    pushSamples({});
    EXPECT_EQ(iSndGroups().size(), 2u);
    // An exit that names no package takes off the empty group but leaves the one with sounds below
    // it.
    iSndSceneExit();
    EXPECT_EQ(iSndGroups().size(), 1u);
    EXPECT_NE(iSndLookup(0x40), nullptr);
}

TEST_F(GroupTest, SceneExitStopsEverySound) {
    pushSamples({{0x50, squareWave(32000, 20)}});
    uint32_t h = xSndPlay(0x50, 1, 0, 128, 0, 0, 0, 0);
    // Without this, a sound that never started would pass the checks below.
    ASSERT_TRUE(xSndIDIsPlaying(h));
    iSndSceneExit();
    EXPECT_FALSE(xSndIDIsPlaying(h));
    for (const vinfo& r : gISnd.voices) EXPECT_EQ(r.voice, nullptr);
}

TEST_F(GroupTest, ThirteenthGroupEndsTheProgram) {
    // Empty groups are enough, as each takes a slot. The pushes run in a child process, so this
    // one keeps none of them.
    EXPECT_DEATH(
        {
            for (int i = 0; i < 13; ++i) pushSamples({});
        },
        "too many sound groups");
}

TEST_F(GroupTest, StreamReservations) {
    // Owner 5 takes a free stream voice, twice the same one.
    EXPECT_TRUE(xSndStreamLock(5, -1, false));
    EXPECT_TRUE(xSndStreamLock(5, -1, false));
    int reserved = 0;
    for (uint32_t i = 0; i < 6; ++i) reserved += gSnd.voice[i].lockOwner == 5;
    EXPECT_EQ(reserved, 1);
    EXPECT_TRUE(xSndStreamReady(5));
    EXPECT_FALSE(xSndStreamReady(6));
    // Owners 6 to 10 take the remaining five voices in order, which puts owner 7 on index 2.
    for (uint32_t owner = 6; owner <= 10; ++owner) EXPECT_TRUE(xSndStreamLock(owner, -1, false));
    // All six reserved: none left even with stealing.
    EXPECT_FALSE(xSndStreamLock(11, SND_CAT_DIALOG, true));
    xSndStreamUnlock(7);  // frees the third stream voice
    gSnd.voice[2].flags = SND_FLAG_INUSE | SND_FLAG_LOOP;
    gSnd.voice[2].category = SND_CAT_MUSIC;
    EXPECT_FALSE(xSndStreamLock(11, SND_CAT_DIALOG, true));  // a looping stream is never stolen
    EXPECT_TRUE(xSndStreamLock(11, SND_CAT_MUSIC, false));   // but its category may take it
    EXPECT_EQ(gSnd.voice[2].lockOwner, 11u);
    // The in-use flags were set by hand with no sound behind them, so the voices are cleared to
    // keep those flags and the reservations out of whatever runs next.
    for (uint32_t i = 0; i < 6; ++i) gSnd.voice[i] = xSndVoiceInfo{};
}
