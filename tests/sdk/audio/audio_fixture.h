#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sdk/audio/ar.h"
#include "sdk/audio/arq.h"
#include "sdk/audio/audio_host.h"
#include "sdk/audio/ax.h"
#include "sdk/audio/dsp.h"
#include "sdk/audio/mix.h"
#include "sdk/host/host_audio.h"

// Keeps every mixed frame.
class CaptureSink final : public HostAudioSink {
public:
    void write(const int16_t* interleaved, size_t frames) override {
        samples.insert(samples.end(), interleaved, interleaved + frames * 2);
    }
    int16_t left(size_t i) const { return samples[i * 2]; }
    int16_t right(size_t i) const { return samples[i * 2 + 1]; }
    std::vector<int16_t> samples;
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        AXHostSetThreaded(false);
        ARInit(slots, 8);
        ARQInit();
        AXInit();
        MIXInit();
        AXHostSetSink(&sink);
    }
    void TearDown() override {
        AXHostSetSink(nullptr);
        AXQuit();
    }

    // Copies `bytes` into a new block of auxiliary memory; returns its
    // nibble address of the first sample.
    uint32_t place(const std::vector<uint8_t>& bytes) {
        uint32_t addr = ARAlloc(static_cast<uint32_t>(bytes.size()));
        std::memcpy(ARHostMemory(addr, static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
        return addr * 2;
    }

    // Starts a voice on data at `base` (nibble address of the data start)
    // with all-zero predictors, full level, centre pan.
    AXVPB* start(uint32_t base, uint32_t samples, bool loop, uint32_t priority = 10) {
        AXVPB* v = AXAcquireVoice(priority, nullptr, 0);
        if (!v) return nullptr;
        AXPBADDR addr{static_cast<uint16_t>(loop), AX_PB_FORMAT_ADPCM, base + 2, base + DSPSampleToNibble(samples - 1),
                      base + 2};
        AXSetVoiceAddr(v, &addr);
        AXPBADPCM adpcm{};
        AXSetVoiceAdpcm(v, &adpcm);
        AXPBSRC src{1, 0};
        AXSetVoiceSrc(v, &src);
        MIXInitChannel(v, 0, 0, MIX_SILENCE, MIX_SILENCE, 64, 127, 0);
        AXSetVoiceState(v, AX_PB_STATE_RUN);
        return v;
    }

    uint32_t slots[8] = {};
    CaptureSink sink;
};

// Frames holding a square wave of `period` samples, amplitude 7 << 8, that
// the zero predictor with shift 8 carries exactly.
inline std::vector<uint8_t> squareFrames(uint32_t samples, uint32_t period, std::vector<int16_t>* pcm) {
    std::vector<uint8_t> bytes(DSPSamplesToBytes(samples), 0);
    for (uint32_t i = 0; i < samples; ++i) {
        int code = (i % period) < period / 2 ? 7 : -7;
        uint8_t* frame = bytes.data() + (i / 14) * 8;
        frame[0] = 0x08;
        uint32_t k = i % 14;
        frame[1 + k / 2] |= static_cast<uint8_t>((code & 0xF) << ((k & 1) ? 0 : 4));
        if (pcm) pcm->push_back(static_cast<int16_t>(code * 256));
    }
    return bytes;
}
