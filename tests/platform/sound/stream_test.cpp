/*
 * Streams one encoded sound from a file in a host folder and compares the output with the source
 * wave. pushStream writes the file and registers a group whose entry has the id kStream; the test
 * starts it with xSndPlay, and run then alternates disc completions with audio frames so that data
 * keeps arriving. The first read delays the sound, so firstSound finds where it begins in the sink
 * before samples are compared.
 */
#include <filesystem>
#include <fstream>

#include "sdk/dvd/dvd_async.h"
#include "tests/engine/sound/sound_fixture.h"

namespace {
constexpr uint32_t kStream = 0x5700;
constexpr uint32_t kOffset = 2048;

class StreamTest : public SoundTest {
protected:
    // Writes the stream's data at kOffset of a package file (plus `tail`
    // bytes after it) and pushes a group whose one stream entry points there.
    void pushStream(const std::vector<int16_t>& pcm, uint32_t tail = 0, uint32_t offsetShift = 0) {
        enc = encodeAdpcm(pcm.data(), pcm.size(), 32000);
        // One folder per test: tests run side by side in separate processes.
        const std::string dir = std::string(TEST_BUILD_DIR) + "/stream_test_disc/" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir);
        std::ofstream out(dir + "/stream.qav", std::ios::binary | std::ios::trunc);
        // Zeros fill the file up to kOffset, so a stream read from the start of the file instead
        // of from its own offset would give silence.
        std::vector<char> bytes(kOffset, 0);
        bytes.insert(bytes.end(), enc.data.begin(), enc.data.end());
        bytes.resize(bytes.size() + tail, 0);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        // The root has to be set before iFileOpen, which is given only the bare file name.
        DVDSetRootDir(dir.c_str());
        iSndGroup g;
        ASSERT_EQ(iFileOpen("stream.qav", IFILE_OPEN_ABSPATH, &g.file), 0);
        g.hasFile = true;
        iSndEntry e{enc.header, kStream};
        // offsetShift moves the entry's start but not the data. Without a tail, the stream's last
        // offsetShift bytes then lie beyond the end of the file.
        e.header.sa = kOffset + offsetShift;
        g.entries.push_back(e);
        g.streams = 1;
        iSndPushGroup(std::move(g));
    }

    // One game frame's worth of work: disc completions, audio, sound update.
    void run(uint32_t audioFrames) {
        for (uint32_t i = 0; i < audioFrames; ++i) {
            DVDDeliverCompletions();
            frames(1);
            // The update comes after every third audio frame, at i = 2, 5, 8 and so on. The count
            // starts anew with each call, so run(6) makes two updates.
            if (i % 3 == 2) xSndUpdate();
        }
    }

    // Gives an index in sample pairs, not in values. With only silence it returns the number of
    // values, which lies past the last pair, so the callers' range checks fail. The wave's first
    // sample must not be zero, or the comparison would start too late.
    size_t firstSound() const {
        for (size_t i = 0; i < sink.samples.size(); i += 2)
            if (sink.samples[i]) return i / 2;
        return sink.samples.size();
    }

    EncodedSound enc;
};
}  // namespace

TEST_F(StreamTest, PlaysAcrossBothRingHalvesToItsEndAtTheFileEnd) {
    // 40000 bytes of data: more than the 32 KB ring, so it wraps; the data
    // ends exactly where the file does.
    std::vector<int16_t> pcm = squareWave(70000, 20);
    // ADPCM packs 14 samples into 8 bytes, so 70000 samples make 5000 blocks, or 40000 bytes.
    pushStream(pcm);
    xSndSetCategoryVol(SND_CAT_MUSIC, 1.0f);
    uint32_t h = xSndPlay(kStream, 1.0f, 0, 128, 0, 0, SND_CAT_MUSIC, 0);
    ASSERT_NE(h, 0u);
    const int32_t index = int32_t(voiceOf(h) - gSnd.voice);
    EXPECT_LT(index, 6);
    // The 20 frames beyond the wave's length cover the delay at the start and leave some silence
    // after the end to check.
    run(70000 / AX_SAMPLES_PER_FRAME + 20);
    const size_t start = firstSound();
    ASSERT_LT(start, 2 * AX_SAMPLES_PER_FRAME);
    ASSERT_GE(sink.samples.size() / 2, start + pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(sink.samples[(start + i) * 2], pcm[i]) << i;
    for (size_t i = start + pcm.size(); i < sink.samples.size() / 2; ++i) ASSERT_EQ(sink.samples[i * 2], 0) << i;
    run(6);
    EXPECT_FALSE(xSndIDIsPlaying(h));
    EXPECT_EQ(gISnd.streams[index].v.voice, nullptr);
}

TEST_F(StreamTest, StreamRunningPastItsFileIsRefused) {
    // 7000 samples take 4000 bytes, so the file ends at 2048 + 4000 = 6048, while the shifted
    // stream would run from 2080 to 6080.
    pushStream(squareWave(7000, 20), 0, 32);
    EXPECT_EQ(xSndPlay(kStream, 1.0f, 0, 128, 0, 0, SND_CAT_MUSIC, 0), 0u);
    xSndUpdate();
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_FALSE(gSnd.voice[i].flags & SND_FLAG_INUSE);
        EXPECT_EQ(gISnd.streams[i].v.voice, nullptr);
    }
}

TEST_F(StreamTest, LoopingStreamStartsAgainWithANewVoice) {
    std::vector<int16_t> pcm = squareWave(7000, 20);
    pushStream(pcm, 64);
    uint32_t h = xSndPlay(kStream, 1.0f, 0, 128, SND_FLAG_LOOP, 0, SND_CAT_GAME, 0);
    ASSERT_NE(h, 0u);
    run(7000 / AX_SAMPLES_PER_FRAME + 15);
    EXPECT_TRUE(xSndIDIsPlaying(h));
    size_t loud = 0;
    // Looks at one channel of the last five frames. The wave alone would be over by then, so sound
    // here means the loop began again.
    for (size_t i = sink.samples.size() - 2 * 5 * AX_SAMPLES_PER_FRAME; i < sink.samples.size(); i += 2)
        loud += sink.samples[i] != 0;
    EXPECT_GT(loud, 4 * AX_SAMPLES_PER_FRAME);  // playing again from the start
    xSndStop(h);
    run(6);
    EXPECT_FALSE(xSndIDIsPlaying(h));
}

TEST_F(StreamTest, PausedStreamHoldsItsPlaceAndResumes) {
    std::vector<int16_t> pcm = squareWave(70000, 20);
    pushStream(pcm);
    uint32_t h = xSndPlay(kStream, 1.0f, 0, 128, 0, 0, SND_CAT_GAME, 0);
    run(50);
    xSndPauseAll(0, 1);
    EXPECT_FALSE(xSndIsPlayingByHandle(h));
    const size_t before = sink.samples.size();
    run(30);
    for (size_t i = before; i < sink.samples.size(); ++i) ASSERT_EQ(sink.samples[i], 0);
    xSndPauseAll(0, 0);
    EXPECT_TRUE(xSndIsPlayingByHandle(h));
    run(400);
    // Played on where it stopped: the samples heard, less the pause, are the
    // whole wave in order.
    std::vector<int16_t> heard;
    const size_t start = firstSound();
    // i counts pairs and before counts values, hence i * 2. The 30 frames recorded during the
    // pause are left out, so heard would show a gap or a repeat at the join.
    for (size_t i = start; i < sink.samples.size() / 2; ++i)
        if (i * 2 < before || i * 2 >= before + 30 * AX_SAMPLES_PER_FRAME * 2) heard.push_back(sink.samples[i * 2]);
    ASSERT_GE(heard.size(), pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(heard[i], pcm[i]) << i;
}

TEST_F(StreamTest, ReservedStreamVoicePlaysItsOwnersSound) {
    pushStream(squareWave(7000, 20));
    ASSERT_TRUE(xSndStreamLock(9, -1, false));
    int32_t reserved = -1;
    // The lock reports only success, so the reserved voice is found by its owner.
    for (int32_t i = 0; i < 6; ++i)
        if (gSnd.voice[i].lockOwner == 9) reserved = i;
    uint32_t other = xSndPlay(kStream, 1.0f, 0, 128, 0, 0, SND_CAT_GAME, 0);
    EXPECT_NE(voiceOf(other) - gSnd.voice, reserved);  // unreserved sounds keep off it
    uint32_t h = xSndPlay(kStream, 1.0f, 0, 128, 0, 9, SND_CAT_DIALOG, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(voiceOf(h) - gSnd.voice, reserved);
    // Ready means both reserved by this owner and idle: false while the sound plays, true once it
    // has ended, and false again after the unlock.
    EXPECT_FALSE(xSndStreamReady(9));
    run(7000 / AX_SAMPLES_PER_FRAME + 12);
    EXPECT_TRUE(xSndStreamReady(9));
    xSndStreamUnlock(9);
    EXPECT_FALSE(xSndStreamReady(9));
}

TEST_F(StreamTest, StreamStoppedWithAReadPendingLeavesTheNextOneWhole) {
    std::vector<int16_t> pcm = squareWave(40000, 20);
    pushStream(pcm, 64);
    uint32_t first = xSndPlay(kStream, 1.0f, 0, 128, 0, 0, SND_CAT_GAME, 0);
    ASSERT_NE(first, 0u);
    xSndStop(first);  // its first read has not been delivered yet
    // No completions are delivered between the two plays, so the first sound's read is still
    // outstanding when the second one starts.
    uint32_t second = xSndPlay(kStream, 1.0f, 0, 128, 0, 0, SND_CAT_GAME, 0);
    ASSERT_NE(second, 0u);
    run(40000 / AX_SAMPLES_PER_FRAME + 10);
    const size_t start = firstSound();
    ASSERT_GE(sink.samples.size() / 2, start + pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(sink.samples[(start + i) * 2], pcm[i]) << i;
}
