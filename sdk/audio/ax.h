#pragma once
// The voice library: 64 voices decoded from auxiliary memory and mixed in
// software at the output rate, one audio frame (5 ms) at a time.
#include <cstdint>

constexpr uint32_t AX_MAX_VOICES = 64;
constexpr uint32_t AX_OUTPUT_RATE = 32000;
constexpr uint32_t AX_SAMPLES_PER_FRAME = 160;
constexpr uint32_t AX_PRIORITY_MAX = 31;

enum { AX_PB_STATE_STOP = 0, AX_PB_STATE_RUN = 1 };
enum { AX_PB_TYPE_NORMAL = 0, AX_PB_TYPE_STREAM = 1 };
enum { AX_SRC_TYPE_NONE = 0, AX_SRC_TYPE_LINEAR = 1 };
enum { AX_PB_FORMAT_ADPCM = 0 };
enum { AX_MODE_STEREO = 0, AX_MODE_MONO = 1 };

struct AXPBADDR {
    uint16_t loopFlag;
    uint16_t format;
    uint32_t loopAddress;
    uint32_t endAddress;
    uint32_t currentAddress;
};

struct AXPBADPCM {
    int16_t coef[16];
    uint16_t gain;
    uint16_t pred_scale;
    int16_t yn1;
    int16_t yn2;
};

struct AXPBADPCMLOOP {
    uint16_t loop_pred_scale;
    int16_t loop_yn1;
    int16_t loop_yn2;
};

// Source ratio in 16.16 fixed point.
struct AXPBSRC {
    uint16_t ratioHi;
    uint16_t ratioLo;
};

struct AXVPB;
// Called when the library takes a voice away for a higher-priority one.
using AXVoiceCallback = void (*)(AXVPB* voice);
using AXFrameCallback = void (*)();

struct AXVPB {
    uint32_t index;
    uint32_t priority;
    uint32_t userContext;
    AXVoiceCallback callback;
    bool acquired;
    uint32_t state;
    uint32_t type;
    uint32_t srcType;
    uint32_t ratio;  // 16.16
    AXPBADDR addr;
    AXPBADPCM adpcm;
    AXPBADPCMLOOP adpcmLoop;
    // Decoder state: the two source samples around the play position and
    // the fraction between them.
    int16_t s0, s1;
    uint32_t frac;
    bool primed;
    bool ended;  // the data's last sample has been decoded
    uint32_t tail;  // samples still to play after the data ended
    uint8_t frameHeader;
    uint64_t acquiredAt;
};

void AXInit();
void AXQuit();
bool AXIsInit();
// Registers the audio-frame callback (null removes it); returns the old one.
AXFrameCallback AXRegisterCallback(AXFrameCallback callback);
void AXSetMode(uint32_t mode);
uint32_t AXGetMode();

// Takes a free voice, or the oldest voice of the lowest priority below
// `priority` (calling its callback); null when none.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, uint32_t userContext);
void AXFreeVoice(AXVPB* voice);
void AXSetVoicePriority(AXVPB* voice, uint32_t priority);
void AXSetVoiceState(AXVPB* voice, uint32_t state);
void AXSetVoiceType(AXVPB* voice, uint32_t type);
void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr);
void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop);
void AXSetVoiceSrcType(AXVPB* voice, uint32_t type);
void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src);
void AXSetVoiceSrcRatio(AXVPB* voice, float ratio);
void AXSetVoiceLoop(AXVPB* voice, uint16_t loop);
void AXSetVoiceLoopAddr(AXVPB* voice, uint32_t address);
void AXSetVoiceEndAddr(AXVPB* voice, uint32_t address);
uint32_t AXGetVoiceCurrentAddr(const AXVPB* voice);
uint32_t AXGetVoiceState(const AXVPB* voice);

// Mixes one audio frame of every running voice into `out` (interleaved
// stereo, AX_SAMPLES_PER_FRAME pairs) without the callback or transfers.
void AXHostMixFrame(int16_t* out);
AXVPB* AXHostVoice(uint32_t index);
// A host stream mixed over the voices (the movie player's sound): called
// with the audio lock held, it adds `pairs` interleaved stereo samples to
// `acc`. Null removes it.
using AXHostStreamCallback = void (*)(float* acc, uint32_t pairs);
void AXHostSetStream(AXHostStreamCallback callback);
