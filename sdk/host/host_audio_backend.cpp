/*
 * Builds the audio output from the host options and sets how mixing is paced. Opening gathers the
 * requested sinks behind one fan-out sink and attaches it to the mixer, and closing undoes this.
 * In fast mode the retrace hook steps the mixing; otherwise the mixer runs threaded and the hook
 * returns at once.
 */
#include <vector>

#include "sdk/audio/audio_host.h"
#include "sdk/audio/ax.h"
#include "sdk/host/host_audio.h"
#include "sdk/host/host_backend.h"
#include "sdk/host/host_clock.h"

namespace {
// Hands each frame to every sink the options opened.
class FanOutSink final : public HostAudioSink {
public:
    void write(const int16_t* interleaved, size_t frames) override {
        for (auto& s : sinks) s->write(interleaved, frames);
    }
    std::vector<std::unique_ptr<HostAudioSink>> sinks;
};

FanOutSink* sOut = nullptr;
bool sStepOnRetrace = false;
uint64_t sRetraces = 0;

bool audioOpen(const HostOptions& opts) {
    sOut = new FanOutSink;
    if (!opts.wav.empty()) {
        auto wav = hostAudioTakeWav(opts.wav);
        if (!wav) wav = hostOpenWavSink(opts.wav, AX_OUTPUT_RATE);
        if (wav) sOut->sinks.push_back(std::move(wav));
    }
    if (opts.window)
        if (auto card = hostOpenSoundCardSink(AX_OUTPUT_RATE)) sOut->sinks.push_back(std::move(card));
    // Attached even when no sink opened; write then loops over nothing.
    AXHostSetSink(sOut);
    sStepOnRetrace = opts.fast;
    AXHostSetSilentWaits(opts.fast);
    AXHostSetThreaded(!opts.fast);
    return true;
}

// In fast mode each retrace stands for 1/60 s of audio: 10/3 audio frames,
// spread so the count stays exact over any run.
void audioRetrace() {
    if (!sStepOnRetrace) return;
    const uint64_t perSecond = AX_OUTPUT_RATE / AX_SAMPLES_PER_FRAME;
    // Differences of a running total carry the remainder: at 200 audio frames and 60 retraces a
    // second, totals 3, 6, 10 give steps of 3, 3, 4.
    const uint64_t before = sRetraces * perSecond / kHostFrameRate;
    ++sRetraces;
    AXHostStepFrames(static_cast<uint32_t>(sRetraces * perSecond / kHostFrameRate - before));
}

void audioClose() {
    AXHostSetThreaded(false);
    AXHostSetSilentWaits(false);
    // Detached before the delete, which also destroys the sinks it owns.
    AXHostSetSink(nullptr);
    delete sOut;
    sOut = nullptr;
}

const HostBackend kAudioBackend{"audio", audioOpen, audioRetrace, audioClose};
bool sRegistered = false;
}  // namespace

void HostAudioRegister() {
    if (sRegistered) return;
    sRegistered = true;
    HostRegisterBackend(&kAudioBackend);
}
