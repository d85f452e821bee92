/*
 * Plays encoded sound through the mixer and compares the captured output with the source samples.
 * Each test puts ADPCM data in auxiliary memory, starts a voice on it and steps whole audio frames
 * by hand, so the output is the same on every run. The square wave is decoded without loss, which
 * allows exact comparison; only the sine test needs a tolerance.
 */
#include <cmath>

#include "tests/sdk/audio/audio_fixture.h"
#include "tools/common/adpcm_encoder.h"

TEST_F(AudioTest, KnownToneComesOutSampleForSample) {
    std::vector<int16_t> pcm;
    uint32_t base = place(squareFrames(400, 20, &pcm));
    ASSERT_NE(start(base, 400, false), nullptr);
    AXHostStepFrames(2);
    // Two frames of 160 samples, each with a left and a right value, make 640. The 400 source
    // samples outlast the 320 played, so the voice does not end here.
    ASSERT_EQ(sink.samples.size(), 2 * AX_SAMPLES_PER_FRAME * 2);
    for (uint32_t i = 0; i < 2 * AX_SAMPLES_PER_FRAME; ++i) {
        ASSERT_EQ(sink.left(i), pcm[i]) << i;
        ASSERT_EQ(sink.right(i), pcm[i]) << i;
    }
}

TEST_F(AudioTest, FaderAndPanSetTheChannelGains) {
    // The fader counts tenths of a decibel: -60 is -6 dB, or 10^(-6/20) = 0.501187. Pan lowers
    // only the far side: 32 of 64 gives 0.5 on the right and leaves the left at full level.
    struct Case {
        int fader, pan;
        float left, right;
    } cases[] = {
        {0, 64, 1.0f, 1.0f},
        {-60, 64, 0.501187f, 0.501187f},  // -6 dB
        {0, 0, 1.0f, 0.0f},
        {0, 127, 0.0f, 1.0f},
        {0, 32, 1.0f, 0.5f},
        {MIX_SILENCE, 64, 0.0f, 0.0f},
    };
    std::vector<int16_t> pcm;
    std::vector<uint8_t> frames = squareFrames(200, 20, &pcm);
    for (const Case& c : cases) {
        sink.samples.clear();
        // Starting everything again drops the voice of the previous case, which would otherwise be
        // mixed in, and frees its memory.
        AXInit();
        MIXInit();
        ARInit(slots, 8);
        AXVPB* v = start(place(frames), 200, false);
        MIXSetFader(v, c.fader);
        MIXSetPan(v, c.pan);
        AXHostStepFrames(1);
        for (uint32_t i = 0; i < 100; ++i) {
            // Results are rounded to the nearest integer: 1792 * 0.501187 is about 898.13, so 898.
            ASSERT_EQ(sink.left(i), std::lrint(pcm[i] * c.left)) << c.fader << " " << c.pan << " @" << i;
            ASSERT_EQ(sink.right(i), std::lrint(pcm[i] * c.right)) << c.fader << " " << c.pan << " @" << i;
        }
    }
}

TEST_F(AudioTest, MutedChannelAdvancesSilently) {
    std::vector<int16_t> pcm;
    AXVPB* v = start(place(squareFrames(400, 20, &pcm)), 400, false);
    MIXMute(v);
    AXHostStepFrames(1);
    for (int16_t s : sink.samples) ASSERT_EQ(s, 0);
    MIXUnMute(v);
    AXHostStepFrames(1);
    // The sink still holds the muted frame, so this index is the first sample after unmuting; it
    // is at full level at once, with no ramp.
    EXPECT_EQ(sink.left(AX_SAMPLES_PER_FRAME), pcm[AX_SAMPLES_PER_FRAME]);
}

TEST_F(AudioTest, PitchRatioResamples) {
    std::vector<int16_t> pcm;
    uint32_t base = place(squareFrames(700, 20, &pcm));
    AXVPB* v = start(base, 700, false);
    AXSetVoiceSrcRatio(v, 2.0f);
    AXHostStepFrames(1);
    // At ratio 2 every second source sample is played, so 160 outputs use up 320 of the 700.
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) ASSERT_EQ(sink.left(i), pcm[i * 2]) << i;

    sink.samples.clear();
    AXInit();
    // Only the voices were started again, so the data placed earlier is still at base.
    v = start(base, 700, false);
    AXSetVoiceSrcRatio(v, 0.5f);
    AXHostStepFrames(1);
    for (uint32_t i = 0; i + 1 < AX_SAMPLES_PER_FRAME; i += 2) {
        ASSERT_EQ(sink.left(i), pcm[i / 2]);
        // Halfway positions are interpolated linearly: at the edge between pcm[9] = 1792 and
        // pcm[10] = -1792 the output is 0.
        ASSERT_EQ(sink.left(i + 1), (pcm[i / 2] + pcm[i / 2 + 1]) / 2);
    }
}

TEST_F(AudioTest, OneShotStopsAtItsEndAndGoesToTheLoopAddress) {
    std::vector<int16_t> pcm;
    uint32_t base = place(squareFrames(100, 20, &pcm));
    AXVPB* v = start(base, 100, false);
    // A nibble address: the byte address is doubled, and 2 skips the frame's header byte to reach
    // the first sample.
    const uint32_t silence = 0x100000 * 2 + 2;
    AXSetVoiceLoopAddr(v, silence);
    AXHostStepFrames(1);
    EXPECT_EQ(AXGetVoiceState(v), uint32_t(AX_PB_STATE_STOP));
    EXPECT_EQ(AXGetVoiceCurrentAddr(v), silence);
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(sink.left(i), pcm[i]);
    for (uint32_t i = 100; i < AX_SAMPLES_PER_FRAME; ++i) ASSERT_EQ(sink.left(i), 0) << i;
}

TEST_F(AudioTest, LoopingVoiceRestartsAtItsLoopStart) {
    std::vector<int16_t> pcm;
    // 28 samples fill exactly two ADPCM frames of 14. One audio frame of 160 plays the loop five
    // times and 20 samples more.
    uint32_t base = place(squareFrames(28, 4, &pcm));
    start(base, 28, true);
    AXHostStepFrames(1);
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) ASSERT_EQ(sink.left(i), pcm[i % 28]) << i;
}

TEST_F(AudioTest, MonoModeAveragesBothSides) {
    std::vector<int16_t> pcm;
    AXVPB* v = start(place(squareFrames(200, 20, &pcm)), 200, false);
    MIXSetPan(v, 0);
    AXSetMode(AX_MODE_MONO);
    AXHostStepFrames(1);
    // Pan 0 puts all the sound on the left, so the average is half of it: 1792 / 2 = 896 on both
    // sides.
    EXPECT_EQ(sink.left(0), pcm[0] / 2);
    EXPECT_EQ(sink.right(0), pcm[0] / 2);
}

TEST_F(AudioTest, EncodedSineDecodesClosely) {
    std::vector<int16_t> sine(3200);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<int16_t>(12000 * std::sin(i * 2 * M_PI * 440 / 32000));
    EncodedSound enc = encodeAdpcm(sine.data(), sine.size(), 32000);
    EXPECT_EQ(enc.header.num_samples, 3200u);
    EXPECT_EQ(enc.header.ea, DSPSampleToNibble(3199));
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    uint32_t base = place(enc.data);
    // The encoder's addresses count from the start of its own data, so the place in auxiliary
    // memory is added to each.
    AXPBADDR addr{0, 0, base + enc.header.sa, base + enc.header.ea, base + enc.header.ca};
    AXSetVoiceAddr(v, &addr);
    AXPBADPCM adpcm{};
    std::copy(enc.header.coef, enc.header.coef + 16, adpcm.coef);
    adpcm.pred_scale = enc.header.ps;
    AXSetVoiceAdpcm(v, &adpcm);
    MIXInitChannel(v, 0, 0, MIX_SILENCE, MIX_SILENCE, 64, 127, 0);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    // 20 frames of 160 samples are exactly the 3200 that were encoded.
    AXHostStepFrames(20);
    double signal = 0, noise = 0;
    for (size_t i = 0; i < sine.size(); ++i) {
        signal += double(sine[i]) * sine[i];
        noise += double(sink.left(i) - sine[i]) * (sink.left(i) - sine[i]);
    }
    // 30 dB means that the error energy stays below a thousandth of the signal energy.
    EXPECT_GT(10 * std::log10(signal / noise), 30.0);
}
