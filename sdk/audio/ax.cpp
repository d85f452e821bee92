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
bool sThreadedWanted = false;
std::atomic<bool> sThreadRun{false};
std::thread sThread;
std::atomic<uint64_t> sFramesRun{0};
uint64_t sAcquireSerial = 0;
HostAudioSink* sSink = nullptr;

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
    if ((a & 15) < 2) a = (a & ~15u) + 2;
    if ((a >> 1) >= AR_SIZE) return false;
    if ((a & 15) == 2) v.frameHeader = aram[(a & ~15u) >> 1];
    const uint8_t byte = aram[a >> 1];
    int code = (a & 1) ? (byte & 0xF) : (byte >> 4);
    if (code >= 8) code -= 16;
    out = DSPDecodeStep(v.adpcm.coef, v.frameHeader, code, v.adpcm.yn1, v.adpcm.yn2);
    if (a == v.addr.endAddress) {
        a = v.addr.loopAddress;
        if (!v.addr.loopFlag) {
            v.addr.currentAddress = a;
            v.ended = true;
            return true;
        }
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

// Next source sample; after the end, silence until both buffered samples
// have played, then the voice stops.
int16_t fetch(AXVPB& v, const uint8_t* aram) {
    int16_t s = 0;
    if (!v.ended && decodeNext(v, aram, s)) return s;
    v.ended = true;
    ++v.tail;
    return 0;
}

void mixVoice(AXVPB& v, const uint8_t* aram, float* acc) {
    if (!v.primed) {
        v.s0 = fetch(v, aram);
        v.s1 = fetch(v, aram);
        v.frac = 0;
        v.primed = true;
    }
    const float gl = MIXHostGain(&v, 0);
    const float gr = MIXHostGain(&v, 1);
    const bool interpolate = v.srcType != AX_SRC_TYPE_NONE;
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        if (v.tail >= 2) {
            v.state = AX_PB_STATE_STOP;
            return;
        }
        float s = v.s0;
        if (interpolate && v.frac) s += float(v.s1 - v.s0) * float(v.frac) * (1.0f / 65536.0f);
        acc[i * 2] += s * gl;
        acc[i * 2 + 1] += s * gr;
        v.frac += v.ratio;
        while (v.frac >= 0x10000) {
            v.frac -= 0x10000;
            v.s0 = v.s1;
            v.s1 = fetch(v, aram);
            if (v.tail >= 2) break;
        }
    }
    if (v.tail >= 2) v.state = AX_PB_STATE_STOP;
}

void runFrame() {
    std::lock_guard<std::recursive_mutex> lock(sAudioMutex);
    ARQHostService();
    if (sCallback) sCallback();
    int16_t out[AX_SAMPLES_PER_FRAME * 2];
    AXHostMixFrame(out);
    sFramesRun.fetch_add(1);
    if (sSink) sSink->write(out, AX_SAMPLES_PER_FRAME);
}

void threadMain() {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(1000000 * AX_SAMPLES_PER_FRAME / AX_OUTPUT_RATE);
    auto next = clock::now();
    while (sThreadRun.load()) {
        runFrame();
        next += period;
        auto now = clock::now();
        // After a long stall, carry on from now instead of catching up.
        if (now - next > std::chrono::milliseconds(100)) next = now;
        std::this_thread::sleep_until(next);
    }
}

AXVPB* checked(AXVPB* voice) {
    return voice && voice->index < AX_MAX_VOICES && voice == &sVoices[voice->index] ? voice : nullptr;
}
}  // namespace

void AXHostLockAudio() { sAudioMutex.lock(); }
void AXHostUnlockAudio() { sAudioMutex.unlock(); }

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
    for (uint32_t i = 0; i < count; ++i) runFrame();
}

void AXHostWaitFrames(uint32_t count) {
    if (!sThreadRun.load()) {
        AXHostStepFrames(count);
        return;
    }
    const uint64_t target = sFramesRun.load() + count;
    while (sThreadRun.load() && sFramesRun.load() < target) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

uint64_t AXHostFramesRun() { return sFramesRun.load(); }

void AXHostSetSink(HostAudioSink* sink) {
    AudioHostLock lock;
    sSink = sink;
}

AXVPB* AXHostVoice(uint32_t index) { return index < AX_MAX_VOICES ? &sVoices[index] : nullptr; }

void AXInit() {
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
            if (v.priority >= priority) continue;
            if (!chosen || v.priority < chosen->priority ||
                (v.priority == chosen->priority && v.acquiredAt < chosen->acquiredAt))
                chosen = &v;
        }
        if (!chosen) return nullptr;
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
    if (checked(voice) && src) voice->ratio = uint32_t(src->ratioHi) << 16 | src->ratioLo;
}

void AXSetVoiceSrcRatio(AXVPB* voice, float ratio) {
    AudioHostLock lock;
    if (!checked(voice)) return;
    float fixed = std::clamp(ratio, 0.0f, 65535.0f) * 65536.0f;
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
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        float l = acc[i * 2], r = acc[i * 2 + 1];
        if (sMode == AX_MODE_MONO) l = r = (l + r) * 0.5f;
        out[i * 2] = static_cast<int16_t>(std::lrint(std::clamp(l, -32768.0f, 32767.0f)));
        out[i * 2 + 1] = static_cast<int16_t>(std::lrint(std::clamp(r, -32768.0f, 32767.0f)));
    }
}
