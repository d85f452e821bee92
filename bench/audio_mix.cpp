// Cost of mixing one audio frame with every voice busy, as a fraction of the
// real time the frame lasts (5 ms): the counter realtime_fraction.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sdk/audio/ar.h"
#include "sdk/audio/audio_host.h"
#include "sdk/audio/ax.h"
#include "sdk/audio/mix.h"
#include "tools/common/adpcm_encoder.h"

namespace {
// Puts every voice of the audio library to work on one looped ADPCM tone, then times how long a
// single output frame takes to mix. The set-up encodes a sine wave, copies it into audio memory
// and starts each voice at its own offset, pitch and pan. The benchmark loop then calls the mixer
// directly, with the library's threading switched off, so nothing but mixing falls inside the
// measurement.
void setUpVoices() {
    static uint32_t slots[4];
    AXHostSetThreaded(false);
    ARInit(slots, 4);
    AXInit();
    MIXInit();
    std::vector<int16_t> pcm(22050);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(9000 * std::sin(i * 0.07));
    EncodedSound enc = encodeAdpcm(pcm.data(), pcm.size(), 22050, true);
    uint32_t addr = ARAlloc(static_cast<uint32_t>(enc.data.size()));
    std::memcpy(ARHostMemory(addr, static_cast<uint32_t>(enc.data.size())), enc.data.data(), enc.data.size());
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
        AXVPB* v = AXAcquireVoice(10, nullptr, i);
        AXPBADDR a{1, 0, addr * 2 + enc.header.sa, addr * 2 + enc.header.ea, addr * 2 + enc.header.ca + 14 * i};
        AXSetVoiceAddr(v, &a);
        AXPBADPCM adpcm{};
        std::memcpy(adpcm.coef, enc.header.coef, sizeof adpcm.coef);
        adpcm.pred_scale = enc.header.ps;
        AXSetVoiceAdpcm(v, &adpcm);
        AXSetVoiceSrcRatio(v, 22050.0f / 32000.0f * std::pow(2.0f, float(i % 12) / 12.0f));
        MIXInitChannel(v, 0, 0, MIX_SILENCE, MIX_SILENCE, int(i * 2), 127, -120);
        AXSetVoiceState(v, AX_PB_STATE_RUN);
    }
}

void BM_MixFrame64Voices(benchmark::State& state) {
    setUpVoices();
    int16_t out[AX_SAMPLES_PER_FRAME * 2];
    for (auto _ : state) {
        AXHostMixFrame(out);
        benchmark::DoNotOptimize(out);
    }
    // The rate divides the audio seconds produced by the measured time, and the inversion turns
    // that into cost per second of audio. For example, 1000 frames make 5 s of sound; mixed in 0.1
    // s, they report 0.02.
    const double frameSeconds = double(AX_SAMPLES_PER_FRAME) / AX_OUTPUT_RATE;
    state.counters["realtime_fraction"] = benchmark::Counter(double(state.iterations()) * frameSeconds,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The library calls this function again for each trial run, so every AXInit in setUpVoices
    // needs this matching shutdown.
    AXQuit();
}
BENCHMARK(BM_MixFrame64Voices);
}  // namespace

BENCHMARK_MAIN();
