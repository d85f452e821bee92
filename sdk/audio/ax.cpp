/*
 * Plays voices out of auxiliary memory in frames of 160 stereo pairs. runFrame completes queued
 * transfers, lets the registered callback change voices, mixes, and hands the result to the sink;
 * either a host thread drives it or the caller steps it. For each running voice mixVoice decodes
 * 4-bit samples, resamples them by the voice's ratio and adds them at the mixer's gains. The
 * setters and the frame share the voice table under one recursive lock. AXInit must run before a
 * voice can be acquired or the thread can start.
 */
#include "sdk/audio/ax.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "sdk/audio/ar.h"
#include "sdk/audio/arq.h"
#include "sdk/audio/audio_host.h"
#include "sdk/audio/dsp.h"
#include "sdk/audio/mix.h"
#include "sdk/host/host_audio.h"

namespace {
std::recursive_mutex sAudioMutex;
AXVPB sVoices[AX_MAX_VOICES];
AXFrameCallback sCallback = nullptr;
uint32_t sMode = AX_MODE_STEREO;
bool sInit = false;
// Remembers the requested mode across AXInit and AXQuit, so a request made before AXInit takes
// effect once it runs.
bool sThreadedWanted = false;
std::atomic<bool> sThreadRun{false};
std::thread sThread;
std::atomic<uint64_t> sFramesRun{0};
uint64_t sAcquireSerial = 0;
HostAudioSink* sSink = nullptr;
AXHostStreamCallback sStream = nullptr;
// Frames run by a wait reach no sink (AXHostSetSilentWaits).
bool sSilentWaits = false;

void resetVoice(AXVPB& v, uint32_t index) {
    v = AXVPB{};
    v.index = index;
    v.ratio = 0x10000;
    v.srcType = AX_SRC_TYPE_LINEAR;
}

// Decodes the sample at the voice's current address and advances it; false
// once the data has ended (a one-shot voice past its end address).
bool decodeNext(AXVPB& v, const uint8_t* aram, int16_t& out) {
    uint32_t a = v.addr.currentAddress;
    // Addresses count nibbles, and the first two of every 16 hold the frame header, so 0x10 or
    // 0x11 moves on to 0x12.
    if ((a & 15) < 2) a = (a & ~15u) + 2;
    if ((a >> 1) >= AR_SIZE) return false;
    // Entering a frame at its first sample loads that frame's header byte: address 0x12 reads byte
    // 8. A start further inside a frame relies on the header set by AXSetVoiceAdpcm.
    if ((a & 15) == 2) v.frameHeader = aram[(a & ~15u) >> 1];
    const uint8_t byte = aram[a >> 1];
    int code = (a & 1) ? (byte & 0xF) : (byte >> 4);
    if (code >= 8) code -= 16;
    out = DSPDecodeStep(v.adpcm.coef, v.frameHeader, code, v.adpcm.yn1, v.adpcm.yn2);
    // The end address is inclusive: its sample is already decoded into out, so even the one-shot
    // exit returns true.
    if (a == v.addr.endAddress) {
        a = v.addr.loopAddress;
        if (!v.addr.loopFlag) {
            v.addr.currentAddress = a;
            v.ended = true;
            return true;
        }
        // A normal voice jumps back to a point whose history was saved beforehand, so header and
        // history are reloaded. Other types keep the running history, and the decoding carries on
        // across the jump.
        if (v.type == AX_PB_TYPE_NORMAL) {
            v.frameHeader = static_cast<uint8_t>(v.adpcmLoop.loop_pred_scale);
            v.adpcm.yn1 = v.adpcmLoop.loop_yn1;
            v.adpcm.yn2 = v.adpcmLoop.loop_yn2;
        }
    } else {
        ++a;
    }
    v.addr.currentAddress = a;
    return true;
}

// Decodes a whole frame at once when the voice stands at its first sample
// and the frame holds no end address; false otherwise.
bool decodeFrame(AXVPB& v, const uint8_t* aram, int16_t* out) {
    uint32_t a = v.addr.currentAddress;
    if ((a & 15) < 2) a = (a & ~15u) + 2;
    const uint32_t end = v.addr.endAddress;
    // The end test covers the 14 sample nibbles from a, because the fast loop has no per-sample
    // end check; a frame holding the end goes through decodeNext. The last term keeps the seven
    // data bytes inside memory.
    if ((a & 15) != 2 || (end >= a && end < a + DSP_SAMPLES_PER_FRAME) || (a >> 1) + 7 > AR_SIZE) return false;
    const uint8_t* p = aram + (a >> 1);
    const uint8_t header = p[-1];
    v.frameHeader = header;
    const int pair = (header >> 4) & 7;
    const int32_t c0 = v.adpcm.coef[pair * 2], c1 = v.adpcm.coef[pair * 2 + 1];
    const int scale = 1 << (header & 0xF);
    int32_t h1 = v.adpcm.yn1, h2 = v.adpcm.yn2;
    for (uint32_t j = 0; j < DSP_SAMPLES_PER_FRAME; ++j) {
        const uint8_t byte = p[j >> 1];
        int code = (j & 1) ? (byte & 0xF) : (byte >> 4);
        // Sign-extends the nibble without a branch: 15 becomes 15 - 16 = -1, while 7 stays 7.
        code -= (code & 8) << 1;
        int32_t value = ((code * scale) * 2048 + c0 * h1 + c1 * h2 + 1024) >> 11;
        value = std::clamp(value, -32768, 32767);
        h2 = h1;
        h1 = value;
        out[j] = static_cast<int16_t>(value);
    }
    v.adpcm.yn1 = static_cast<int16_t>(h1);
    v.adpcm.yn2 = static_cast<int16_t>(h2);
    // This lands on the next frame's header nibble, for example 2 + 14 = 16, which both decoders
    // move forward to 18.
    v.addr.currentAddress = a + DSP_SAMPLES_PER_FRAME;
    return true;
}

constexpr uint32_t kMaxRatio = 16u << 16;
// The largest step is 16 source samples per output sample, so a frame advances at most 160 * 16 =
// 2560, plus the two samples carried to the next frame.
constexpr uint32_t kMaxSource = AX_SAMPLES_PER_FRAME * (kMaxRatio >> 16) + 2;

// Decodes the source samples one frame needs, then resamples them. After
// the data's end the voice plays out the samples it holds and stops.
void mixVoice(AXVPB& v, const uint8_t* aram, float* acc) {
    int16_t src[kMaxSource + 1];
    uint32_t real;  // source samples that are data; silence follows
    // The first frame after AXSetVoiceAddr has no carried pair yet, so two samples are decoded to
    // start the interpolation.
    if (!v.primed) {
        real = 0;
        for (int i = 0; i < 2; ++i) {
            int16_t s = 0;
            if (!v.ended && decodeNext(v, aram, s)) ++real;
            src[i] = s;
        }
        v.frac = 0;
        v.primed = true;
    } else {
        src[0] = v.s0;
        src[1] = v.s1;
        // tail tells how many of the two carried samples lie past the data, so 2 - tail of them
        // are still real.
        real = v.tail >= 2 ? 0 : 2 - v.tail;
    }
    // At ratio 0x18000 (1.5) and fraction 0 the frame advances 240 source samples, so 242 are
    // needed.
    const uint32_t advance = static_cast<uint32_t>((uint64_t(v.frac) + uint64_t(v.ratio) * AX_SAMPLES_PER_FRAME) >> 16);
    const uint32_t count = advance + 2;
    for (uint32_t k = 2; k < count; ++k) {
        // real == k means no silence has been put in yet, and the count test makes sure 14 samples
        // fit into src. The loop's own increment adds the fourteenth step.
        if (real == k && !v.ended && count - k >= DSP_SAMPLES_PER_FRAME && decodeFrame(v, aram, src + k)) {
            real += DSP_SAMPLES_PER_FRAME;
            k += DSP_SAMPLES_PER_FRAME - 1;
            continue;
        }
        int16_t s = 0;
        if (real == k && !v.ended && decodeNext(v, aram, s)) ++real;
        src[k] = s;
    }
    // Interpolating at the last real sample reads one element further; this zero gives it a
    // defined neighbour.
    src[count] = 0;

    const float gl = MIXHostGain(&v, 0);
    const float gr = MIXHostGain(&v, 1);
    const bool interpolate = v.srcType != AX_SRC_TYPE_NONE;
    uint32_t pos = 0, frac = v.frac;
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        if (pos >= real) break;
        float s = src[pos];
        if (interpolate && frac) s += float(src[pos + 1] - src[pos]) * float(frac) * (1.0f / 65536.0f);
        acc[i * 2] += s * gl;
        acc[i * 2 + 1] += s * gr;
        frac += v.ratio;
        pos += frac >> 16;
        frac &= 0xFFFF;
    }
    // After a full frame pos equals advance, so the last two decoded samples become the next
    // frame's pair and none is decoded twice.
    v.s0 = pos < count ? src[pos] : 0;
    v.s1 = pos + 1 < count ? src[pos + 1] : 0;
    v.frac = frac;
    // 0 means both carried samples are data, 1 that just s0 is, 2 that neither is, which stops the
    // voice.
    v.tail = pos >= real ? 2 : (pos + 1 >= real ? 1 : 0);
    if (v.tail >= 2) v.state = AX_PB_STATE_STOP;
}

// Transfers finish before the callback, so it sees their results, and its voice changes reach this
// frame's mix. The callback may call the setters because the lock is recursive. The sink is
// written under the lock too, so once AXHostSetSink returns, no frame is still using the previous
// sink.
void runFrame(bool output) {
    std::lock_guard<std::recursive_mutex> lock(sAudioMutex);
    ARQHostService();
    if (sCallback) sCallback();
    int16_t out[AX_SAMPLES_PER_FRAME * 2];
    AXHostMixFrame(out);
    sFramesRun.fetch_add(1);
    if (sSink && output) sSink->write(out, AX_SAMPLES_PER_FRAME);
}

void threadMain() {
    using clock = std::chrono::steady_clock;
    // 1000000 * 160 / 32000 gives 5000 microseconds.
    const auto period = std::chrono::microseconds(1000000 * AX_SAMPLES_PER_FRAME / AX_OUTPUT_RATE);
    auto next = clock::now();
    while (sThreadRun.load()) {
        runFrame(true);
        // Deadlines build on the previous deadline and not on the current time, so the time a
        // frame takes does not add up to drift.
        next += period;
        auto now = clock::now();
        // After a long stall, carry on from now instead of catching up.
        if (now - next > std::chrono::milliseconds(100)) next = now;
        std::this_thread::sleep_until(next);
    }
}

// Accepts just a pointer to the table slot its index names; null or a copy of a voice record gives
// null, and the setters then do nothing.
AXVPB* checked(AXVPB* voice) {
    return voice && voice->index < AX_MAX_VOICES && voice == &sVoices[voice->index] ? voice : nullptr;
}
}  // namespace

void AXHostLockAudio() { sAudioMutex.lock(); }
void AXHostUnlockAudio() { sAudioMutex.unlock(); }

// Call this without the audio lock held and not from the frame callback: the join waits for a
// thread whose current frame needs that lock.
void AXHostSetThreaded(bool threaded) {
    sThreadedWanted = threaded;
    if (!sInit) return;
    if (threaded && !sThreadRun.load()) {
        sThreadRun = true;
        sThread = std::thread(threadMain);
    } else if (!threaded && sThreadRun.exchange(false) && sThread.joinable()) {
        sThread.join();
    }
}
bool AXHostIsThreaded() { return sThreadRun.load(); }

void AXHostStepFrames(uint32_t count) {
    if (sThreadRun.load()) return;
    for (uint32_t i = 0; i < count; ++i) runFrame(true);
}

void AXHostSetSilentWaits(bool silent) { sSilentWaits = silent; }

void AXHostWaitFrames(uint32_t count) {
    if (!sThreadRun.load()) {
        for (uint32_t i = 0; i < count; ++i) runFrame(!sSilentWaits);
        return;
    }
    // The loop also ends when the thread is stopped, so a waiter is not left hanging. Waiting with
    // the audio lock held would block the very frames it counts.
    const uint64_t target = sFramesRun.load() + count;
    while (sThreadRun.load() && sFramesRun.load() < target) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

uint64_t AXHostFramesRun() { return sFramesRun.load(); }

void AXHostSetSink(HostAudioSink* sink) {
    AudioHostLock lock;
    sSink = sink;
}

void AXHostSetStream(AXHostStreamCallback callback) {
    AudioHostLock lock;
    sStream = callback;
}

AXVPB* AXHostVoice(uint32_t index) { return index < AX_MAX_VOICES ? &sVoices[index] : nullptr; }

void AXInit() {
    // Stops a thread left from an earlier init before the voices are reset, which makes repeated
    // calls possible.
    AXQuit();
    {
        AudioHostLock lock;
        for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) resetVoice(sVoices[i], i);
        sCallback = nullptr;
        sMode = AX_MODE_STEREO;
        sInit = true;
    }
    if (sThreadedWanted) AXHostSetThreaded(true);
    HostAudioRegister();
}

void AXQuit() {
    // The join comes before the lock, since the thread may need the lock to finish its frame.
    if (sThreadRun.exchange(false) && sThread.joinable()) sThread.join();
    AudioHostLock lock;
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) resetVoice(sVoices[i], i);
    sCallback = nullptr;
    sInit = false;
}

bool AXIsInit() { return sInit; }

AXFrameCallback AXRegisterCallback(AXFrameCallback callback) {
    AudioHostLock lock;
    AXFrameCallback old = sCallback;
    sCallback = callback;
    return old;
}

void AXSetMode(uint32_t mode) {
    AudioHostLock lock;
    sMode = mode;
}
uint32_t AXGetMode() { return sMode; }

AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, uint32_t userContext) {
    AudioHostLock lock;
    if (!sInit) return nullptr;
    priority = std::min(priority, AX_PRIORITY_MAX);
    AXVPB* chosen = nullptr;
    for (AXVPB& v : sVoices) {
        if (!v.acquired) {
            chosen = &v;
            break;
        }
    }
    if (!chosen) {
        for (AXVPB& v : sVoices) {
            // A voice of equal priority is not taken. A request at 5 against voices at 3, 3 and 7
            // gets the older of the two at 3.
            if (v.priority >= priority) continue;
            if (!chosen || v.priority < chosen->priority ||
                (v.priority == chosen->priority && v.acquiredAt < chosen->acquiredAt))
                chosen = &v;
        }
        if (!chosen) return nullptr;
        // The owner is told while the voice still holds its old fields and mixer channel; both are
        // cleared right after.
        if (chosen->callback) chosen->callback(chosen);
        MIXReleaseChannel(chosen);
    }
    resetVoice(*chosen, chosen->index);
    chosen->acquired = true;
    chosen->priority = priority;
    chosen->callback = callback;
    chosen->userContext = userContext;
    chosen->acquiredAt = ++sAcquireSerial;
    return chosen;
}

void AXFreeVoice(AXVPB* voice) {
    AudioHostLock lock;
    if (!checked(voice)) return;
    resetVoice(*voice, voice->index);
}

void AXSetVoicePriority(AXVPB* voice, uint32_t priority) {
    AudioHostLock lock;
    if (checked(voice)) voice->priority = std::min(priority, AX_PRIORITY_MAX);
}

void AXSetVoiceState(AXVPB* voice, uint32_t state) {
    AudioHostLock lock;
    if (checked(voice)) voice->state = state;
}

void AXSetVoiceType(AXVPB* voice, uint32_t type) {
    AudioHostLock lock;
    if (checked(voice)) voice->type = type;
}

void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr) {
    AudioHostLock lock;
    if (!checked(voice) || !addr) return;
    voice->addr = *addr;
    // Drops the carried pair so the next frame decodes from the new address. The decoder history
    // is left alone; AXSetVoiceAdpcm sets it.
    voice->primed = false;
    voice->ended = false;
    voice->tail = 0;
}

void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm) {
    AudioHostLock lock;
    if (!checked(voice) || !adpcm) return;
    voice->adpcm = *adpcm;
    voice->frameHeader = static_cast<uint8_t>(adpcm->pred_scale);
}

void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop) {
    AudioHostLock lock;
    if (checked(voice) && loop) voice->adpcmLoop = *loop;
}

void AXSetVoiceSrcType(AXVPB* voice, uint32_t type) {
    AudioHostLock lock;
    if (checked(voice)) voice->srcType = type;
}

void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src) {
    AudioHostLock lock;
    // High 1 and low 0x8000 join to 0x18000, or 1.5. The cap keeps mixVoice's source buffer large
    // enough.
    if (checked(voice) && src) voice->ratio = std::min(uint32_t(src->ratioHi) << 16 | src->ratioLo, kMaxRatio);
}

void AXSetVoiceSrcRatio(AXVPB* voice, float ratio) {
    AudioHostLock lock;
    if (!checked(voice)) return;
    float fixed = std::clamp(ratio, 0.0f, float(kMaxRatio >> 16)) * 65536.0f;
    voice->ratio = static_cast<uint32_t>(fixed);
}

void AXSetVoiceLoop(AXVPB* voice, uint16_t loop) {
    AudioHostLock lock;
    if (checked(voice)) voice->addr.loopFlag = loop;
}

void AXSetVoiceLoopAddr(AXVPB* voice, uint32_t address) {
    AudioHostLock lock;
    if (checked(voice)) voice->addr.loopAddress = address;
}

// decodeNext tests for equality, so the address must be a sample nibble the voice has yet to
// reach.
void AXSetVoiceEndAddr(AXVPB* voice, uint32_t address) {
    AudioHostLock lock;
    if (checked(voice)) voice->addr.endAddress = address;
}

uint32_t AXGetVoiceCurrentAddr(const AXVPB* voice) {
    AudioHostLock lock;
    return voice ? voice->addr.currentAddress : 0;
}

uint32_t AXGetVoiceState(const AXVPB* voice) {
    AudioHostLock lock;
    return voice ? voice->state : uint32_t(AX_PB_STATE_STOP);
}

void AXHostMixFrame(int16_t* out) {
    AudioHostLock lock;
    float acc[AX_SAMPLES_PER_FRAME * 2] = {};
    const uint8_t* aram = ARHostMemory(0, AR_SIZE);
    for (AXVPB& v : sVoices)
        if (aram && v.acquired && v.state == AX_PB_STATE_RUN) mixVoice(v, aram, acc);
    // The stream is added before the mono fold and the clamp, and plays even when no voice runs.
    if (sStream) sStream(acc, AX_SAMPLES_PER_FRAME);
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        float l = acc[i * 2], r = acc[i * 2 + 1];
        if (sMode == AX_MODE_MONO) l = r = (l + r) * 0.5f;
        // Clamping comes before the narrowing, so loud sums saturate at the 16-bit limits and do
        // not wrap.
        out[i * 2] = static_cast<int16_t>(std::lrint(std::clamp(l, -32768.0f, 32767.0f)));
        out[i * 2 + 1] = static_cast<int16_t>(std::lrint(std::clamp(r, -32768.0f, 32767.0f)));
    }
}
