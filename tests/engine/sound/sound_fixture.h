/*
 * Runs the sound code against a host mixer that is stepped by hand, and records the mixed output
 * for comparison. A test passes TestSound entries to pushSamples, steps the mixer with frames and
 * reads sink.samples; voiceOf leads from a handle to its voice. The sound state is global, so
 * SetUp opens it and TearDown closes it around each test.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/entity/xEnt.h"
#include "engine/sound/xSnd.h"
#include "engine/sound/xSndFader.h"
#include "game/shell/zGame.h"
#include "platform/sound/iSnd.h"
#include "platform/sound/iSndInternal.h"
#include "sdk/audio/ar.h"
#include "sdk/audio/audio_host.h"
#include "sdk/audio/mix.h"
#include "sdk/host/host_audio.h"
#include "tools/common/adpcm_encoder.h"

class CaptureSink final : public HostAudioSink {
public:
    void write(const int16_t* interleaved, size_t frames) override {
        // A frame is two samples, so 160 frames append 320 values; successive calls build one
        // continuous recording.
        samples.insert(samples.end(), interleaved, interleaved + frames * 2);
    }
    std::vector<int16_t> samples;
};

// A square wave of amplitude 7 << 8 that the format carries exactly.
inline std::vector<int16_t> squareWave(uint32_t samples, uint32_t period) {
    std::vector<int16_t> pcm(samples);
    // The division is integral: a period of 32 gives 16 high and 16 low samples, 5 gives 2 and 3.
    // The period must not be zero.
    for (uint32_t i = 0; i < samples; ++i) pcm[i] = (i % period) < period / 2 ? 1792 : -1792;
    return pcm;
}

struct TestSound {
    uint32_t id;
    std::vector<int16_t> pcm;
    bool loop = false;
    uint32_t rate = 32000;
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        AXHostSetThreaded(false);
        xSndInit();
        AXHostSetSink(&sink);
        sTimeElapsed = 1.0f / 60.0f;
        xSndSelectListenerMode(SND_LISTENER_MODE_CAMERA);
        xMat4x3 m{};
        m.right = {1, 0, 0};
        m.up = {0, 1, 0};
        m.at = {0, 0, 1};
        m.pos = {0, 0, 0};
        xSndSetListenerData(SND_LISTENER_CAMERA, &m);
        xSndSetListenerData(SND_LISTENER_PLAYER, &m);
        xSndUpdate();
    }
    void TearDown() override {
        // The host was given a bare pointer to a member of this fixture, so it is withdrawn before
        // the fixture is destroyed.
        AXHostSetSink(nullptr);
        xSndExit();
    }

    // Puts the sounds into auxiliary memory as one group of samples, as a
    // loaded package would.
    void pushSamples(const std::vector<TestSound>& sounds, uint32_t sceneID = 0, int32_t kind = 1) {
        iSndGroup group;
        uint32_t total = 0;
        std::vector<EncodedSound> enc;
        for (const TestSound& s : sounds) {
            // All sounds are encoded before the allocation because one block, of their summed
            // size, holds them back to back.
            enc.push_back(encodeAdpcm(s.pcm.data(), s.pcm.size(), s.rate, s.loop));
            total += static_cast<uint32_t>(enc.back().data.size());
        }
        group.aramBlock = ARAlloc(total);
        uint32_t at = group.aramBlock;
        for (size_t i = 0; i < sounds.size(); ++i) {
            std::memcpy(ARHostMemory(at, uint32_t(enc[i].data.size())), enc[i].data.data(), enc[i].data.size());
            iSndEntry e{enc[i].header, sounds[i].id};
            // Header addresses count 4-bit nibbles while at counts bytes, hence the doubling: 64
            // bytes further on in the block adds 128.
            e.header.sa += at * 2;
            e.header.ea += at * 2;
            e.header.ca += at * 2;
            group.entries.push_back(e);
            at += static_cast<uint32_t>(enc[i].data.size());
        }
        group.samples = static_cast<uint32_t>(sounds.size());
        group.empty = sounds.empty();
        group.sceneID = sceneID;
        group.kind = kind;
        iSndPushGroup(std::move(group));
    }

    void frames(uint32_t n) { AXHostStepFrames(n); }
    // A zero handle gives null even if some voice holds zero.
    xSndVoiceInfo* voiceOf(uint32_t handle) {
        for (xSndVoiceInfo& v : gSnd.voice)
            if (v.handle == handle && handle) return &v;
        return nullptr;
    }

    CaptureSink sink;
};
