// A cutscene's audio after a late chunk: the stall silences it, and once the
// chunk is in the speed it had comes back with its pitch.
#include "engine/cutscene/xCutscene.h"
#include "engine/cutscene/xCutsceneStream.h"
#include "sound_fixture.h"

namespace {

constexpr uint32_t kVoice = 0x4353;

TEST_F(SoundTest, TheCutscenesAudioPlaysAgainAfterAStall) {
    std::vector<int16_t> tone = squareWave(8000, 16);
    pushSamples({{kVoice, tone, false, 16000}});
    const uint32_t handle = xSndPlay(kVoice, 1.0f, 0.0f, 128, 0, 0, SND_CAT_GAME, 0);
    ASSERT_NE(handle, 0u);

    // Two chunks; the first played out, the second just read in.
    xCutsceneInfo info{};
    info.NumTime = 2;
    uint32_t offsets[3] = {0, 16, 32};
    alignas(16) uint8_t play[16] = {}, stream[16] = {};
    xCutsceneChunkHdr second = {1.0f, 2.0f, 0, 1};
    std::memcpy(stream, &second, sizeof(second));
    xCutscene cs{};
    cs.Info = &info;
    cs.TimeChunkOffs = offsets;
    cs.Play = play;
    cs.Stream = stream;
    cs.Ready = 1;
    cs.StreamPrepared = 1;
    cs.SndStarted = 1;
    cs.SndNumChannel = 1;
    cs.SndHandle[0] = handle;
    cs.PlaybackSpeed = 2.0f;  // an octave up: the 16 kHz tone plays sample for sample
    xCutscene_SetSpeed(&cs, 2.0f);
    // The stall: the chunk was late, the speed kept, the audio silenced.
    cs.BadReadSpeed = 2.0f;
    xCutscene_SetSpeed(&cs, 0.0f);
    cs.BadReadPause = 1;
    cs.Time = 1.0f;

    EXPECT_EQ(xCutscene_Update(&cs, 0.01f), 1);
    EXPECT_EQ(cs.BadReadPause, 0);
    EXPECT_FLOAT_EQ(cs.PlaybackSpeed, 2.0f);
    EXPECT_EQ(cs.ChunkIndex, 1u);
    sink.samples.clear();
    frames(1);
    ASSERT_GE(sink.samples.size(), size_t(2 * AX_SAMPLES_PER_FRAME));
    // The square wave runs on again (a silenced voice holds one value).
    int changes = 0;
    for (uint32_t i = 1; i < AX_SAMPLES_PER_FRAME; ++i)
        changes += (sink.samples[i * 2] > 0) != (sink.samples[(i - 1) * 2] > 0);
    EXPECT_GT(changes, int(AX_SAMPLES_PER_FRAME) / 16);
    xSndStop(handle);
}

}  // namespace
