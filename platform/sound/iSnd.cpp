/*
 * Drives the hardware voices behind the engine's sound voices. Engine indexes 0 to 5 are streams,
 * and higher ones are samples whose record is the index less 6. A sound starts in two steps:
 * iSndFindFreeVoice sets a record aside, then iSndPlay starts the sound on it or gives the record
 * back. After that iSndUpdate refreshes sample levels and the engine's in-use flags, while the
 * frame callback frees samples that have run out. Both sides work on gISnd, which iSndInit has to
 * fill first, and AudioHostLock keeps them apart.
 */
#include "platform/sound/iSnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/sound/xSnd.h"
#include "platform/sound/iSndInternal.h"
#include "sdk/audio/ai.h"
#include "sdk/audio/ar.h"
#include "sdk/audio/audio_host.h"
#include "sdk/audio/mix.h"

iSndState gISnd;

namespace {
// Gives null for a stream index or one past the end. Index 6 maps to voices[0].
vinfo* sampleRecord(uint32_t engineVoice) {
    return engineVoice >= SND_STREAM_RECORDS && engineVoice < SND_MAX_VOICES
               ? &gISnd.voices[engineVoice - SND_STREAM_RECORDS]
               : nullptr;
}

int32_t engineIndex(const xSndVoiceInfo* v) { return static_cast<int32_t>(v - gSnd.voice); }

// The platform record behind an engine voice: streams come first.
vinfo& recordOf(int32_t index) {
    return index < int32_t(SND_STREAM_RECORDS) ? gISnd.streams[index].v : gISnd.voices[index - SND_STREAM_RECORDS];
}

// The record is cleared last because the three calls before it need its voice pointer. With no
// voice attached this just empties the record, which also drops a reservation.
void releaseSample(vinfo& r) {
    if (r.voice) {
        AXSetVoiceState(r.voice, AX_PB_STATE_STOP);
        MIXReleaseChannel(r.voice);
        AXFreeVoice(r.voice);
    }
    r = vinfo{};
}

// Addresses here are in nibbles, as the voices report them, not in bytes.
bool inSilence(uint32_t address) { return address >= gISnd.zeroPoint && address < gISnd.zeroEnd; }

// The frame callback: streams first, then finished one-shot samples.
void fcb() {
    ++gISnd.fc;
    iSndStreamFrame();
    for (vinfo& r : gISnd.voices) {
        // iSndPlaySound attaches the voice while the record is still marked reserved and the voice
        // is still stopped, so such a record must not be taken for a finished one.
        if (!r.voice || r.flags == VINFO_RESERVED) continue;
        // Being stopped is not enough, since a paused voice is stopped too. A one-shot has
        // zeroPoint as its loop address, so a current address in the silence area shows that it
        // ran through its end.
        if (AXGetVoiceState(r.voice) == AX_PB_STATE_STOP && inSilence(AXGetVoiceCurrentAddr(r.voice)))
            releaseSample(r);
    }
    MIXUpdateSettings();
}

bool sampleAudible(const vinfo& r) { return (r.flags & VINFO_PLAYING) && !(r.flags & VINFO_PAUSED); }
bool streamAudible(const streamInfo& s) {
    return (s.v.flags & (STRM_PLAYING_A | STRM_PLAYING_B)) && !(s.v.flags & STRM_PAUSED);
}

// The playing test of one engine voice for its own sound.
bool voiceAudible(uint32_t index) {
    if (index < SND_STREAM_RECORDS) return streamAudible(gISnd.streams[index]);
    return sampleAudible(gISnd.voices[index - SND_STREAM_RECORDS]);
}

// Starts the sample whose id the engine voice holds and returns that voice's handle. It returns 0
// when the record already has a voice, the id is not found or no hardware voice can be had. The
// record must have been reserved by iSndFindFreeVoice.
uint32_t iSndPlaySound(uint32_t index) {
    vinfo& r = *sampleRecord(index);
    xSndVoiceInfo& ev = gSnd.voice[index];
    if (r.voice) return 0;
    const iSndLookupResult* found = iSndLookup(ev.sndID);
    if (!found) return 0;
    const DSPADPCM& h = found->entry.header;
    r.sndID = ev.sndID;
    // Length in milliseconds: 16000 samples at 32000 Hz give 500. A zero rate gives 0 instead of a
    // division by zero.
    r.duration = h.sample_rate ? float(h.num_samples) * 1000.0f / float(h.sample_rate) : 0.0f;
    // A one-shot gets the silence area as its loop address, which is how the frame callback later
    // recognises its end.
    AXPBADDR addr{h.loop_flag, AX_PB_FORMAT_ADPCM, h.loop_flag ? h.sa : gISnd.zeroPoint, h.ea, h.ca};
    // Engine priorities 0 to 7 scale down to 0 and are raised to 1 here. The index travels along
    // as user context so dv_callback can find the record again.
    AXVPB* voice = AXAcquireVoice(std::max(1u, iSndVoicePriority(ev.priority)), dv_callback, index);
    if (!voice) {
        r = vinfo{};
        return 0;
    }
    AudioHostLock lock;
    r.voice = voice;
    AXSetVoiceAddr(voice, &addr);
    AXSetVoiceType(voice, AX_PB_TYPE_NORMAL);
    iSndSetVoiceAdpcm(voice, h);
    AXSetVoiceSrcType(voice, AX_SRC_TYPE_LINEAR);
    // The channel starts silent and gets its real level from iSndVolUpdate. That call needs
    // r.voice set and the channel in place, because it works from the channel's present fader and
    // pan.
    MIXInitChannel(voice, 0x04, 0, MIX_SILENCE, MIX_SILENCE, 64, 127, MIX_SILENCE);
    iSndVolUpdate(&ev, &r);
    AXSetVoiceSrcRatio(voice, iSndPitchRatio(ev.pitch, h.sample_rate));
    if (h.loop_flag) {
        AXPBADPCMLOOP loop{h.lps, h.lyn1, h.lyn2};
        AXSetVoiceAdpcmLoop(voice, &loop);
    }
    MIXUnMute(voice);
    // Levels are passed on before the voice runs, so its first frame is not played at the silent
    // starting level.
    MIXUpdateSettings();
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    // Overwrites the reservation mark. From here on the frame callback may free the record when
    // the sound ends.
    r.flags = VINFO_PLAYING;
    return ev.handle;
}
}  // namespace

xSndVoiceInfo* iSndEngineVoice(uint32_t index) { return index < SND_MAX_VOICES ? &gSnd.voice[index] : nullptr; }

xSndVoiceInfo* iSndVoiceByHandle(uint32_t handle) {
    // Idle engine voices carry handle 0, so without this test a zero handle would match the first
    // idle one.
    if (handle == 0) return nullptr;
    for (xSndVoiceInfo& v : gSnd.voice)
        if (v.handle == handle) return &v;
    return nullptr;
}

// Scales 0..255 down to 0..31. For example 100 gives 12, and anything above 255 counts as 255.
uint32_t iSndVoicePriority(uint32_t priority) { return std::min(priority, 255u) / 8; }

void iSndSetVoiceAdpcm(AXVPB* voice, const DSPADPCM& header) {
    AXPBADPCM adpcm{};
    std::memcpy(adpcm.coef, header.coef, sizeof adpcm.coef);
    adpcm.gain = header.gain;
    adpcm.pred_scale = header.ps;
    adpcm.yn1 = header.yn1;
    adpcm.yn2 = header.yn2;
    AXSetVoiceAdpcm(voice, &adpcm);
}

// Playback speed relative to the output rate. Twelve semitones double it, so a sound recorded at
// the output rate gives 1.0 at pitch 0, 2.0 at +12 and 0.5 at -12.
float iSndPitchRatio(float semitones, uint32_t sampleRate) {
    return std::pow(2.0f, semitones / 12.0f) * float(sampleRate) / float(AX_OUTPUT_RATE);
}

// The lower bound keeps zero and negative factors out of the logarithm, whose result could not be
// converted to int. A factor of 0.5 gives -30 and 0.1 gives -100. Factors above 1 are clamped to
// 0, so a volume can lower a sound but not boost it.
int iVolFromX(float x) {
    int level = static_cast<int>(43.43f * std::log(std::max(x, 1e-20f)));
    return std::clamp(level, MIX_SILENCE, 0);
}

// A 2D voice is centred at 64 and takes its level from its own volume times the category's. A 3D
// voice also fades with distance and pans by how far its direction points along the listener's
// right vector.
void iSndCalcVol(const xSndVoiceInfo* v, int* fader, int* pan) {
    const float categoryVol = gSnd.categoryVolFader[v->category];
    if (!(v->flags & SND_FLAG_3D)) {
        *fader = iVolFromX(v->vol * categoryVol);
        *pan = 64;
        return;
    }
    xVec3 d;
    xVec3Sub(&d, &v->actualPos, &gSnd.pos);
    // Squared distances are compared, so the root is needed only for the direction. With radii 10
    // and 20 and a squared distance of 325, the fade is sqrt((400 - 325) / 300) = 0.5. Equal radii
    // do not reach the division, because one of the first two cases takes them.
    const float d2 = xVec3Length2(&d);
    float attenuation;
    if (d2 > v->outerRadius2)
        attenuation = 0.0f;
    else if (d2 <= v->innerRadius2)
        attenuation = 1.0f;
    else
        attenuation = std::sqrt((v->outerRadius2 - d2) / (v->outerRadius2 - v->innerRadius2));
    // Full precision: a source straight to one side must reach the edge.
    xVec3 n{0.0f, 1.0f, 0.0f};
    // A source exactly at the listener has no direction and would divide by zero, so it keeps the
    // up vector, which pans to the centre while the right vector is level. Fully left gives 0, and
    // fully right gives 128, clamped to 127.
    if (d2 > 0.0f) {
        const float len = std::sqrt(d2);
        n = {d.x / len, d.y / len, d.z / len};
    }
    *pan = std::clamp(static_cast<int>(64.0f * xVec3Dot(&n, &gSnd.right)) + 64, 0, 127);
    *fader = iVolFromX(attenuation * v->vol * categoryVol);
}

// Recomputes level and pan from the voice's current position, so the position is refreshed before
// iSndCalcVol reads it. A record without a voice is left alone.
void iSndVolUpdate(xSndVoiceInfo* v, vinfo* r) {
    if (!r->voice) return;
    MIXUnMute(r->voice);
    xSndInternalUpdateVoicePos(v);
    int fader, pan;
    iSndCalcVol(v, &fader, &pan);
    r->currentFader = r->appliedFader = fader;
    r->currentPan = r->appliedPan = pan;
    // The adjust calls take a change, not a target, so the present value is subtracted. Going from
    // -100 to -30 passes +70.
    MIXAdjustFader(r->voice, fader - MIXGetFader(r->voice));
    MIXAdjustPan(r->voice, pan - MIXGetPan(r->voice));
}

void iSndInitStreamChannel(AXVPB* voice) {
    AXSetVoiceState(voice, AX_PB_STATE_STOP);
    MIXInitChannel(voice, 0x0C, 0, -900, -900, 64, 127, -900);
}

// Handed to AXAcquireVoice and run when the mixer takes a voice away for another user. The voice
// already belongs to the mixer again, so it is not freed here, unlike in releaseSample. Clearing
// the engine handle makes handles still held by callers find nothing.
void dv_callback(AXVPB* voice) {
    const uint32_t index = voice->userContext;
    if (index >= SND_MAX_VOICES) return;
    gSnd.voice[index].handle = 0;
    gSnd.voice[index].flags = 0;
    if (index < SND_STREAM_RECORDS) {
        streamInfo& s = gISnd.streams[index];
        // The record may have moved on to another voice, which must not be disturbed.
        if (s.v.voice != voice) return;
        iSndStreamCancelIO(s);
        AXSetVoiceState(voice, AX_PB_STATE_STOP);
        MIXReleaseChannel(voice);
        s.v.voice = nullptr;
        // The stream is not marked empty yet. While this flag stays set, the scene exit in
        // iSndBank.cpp still counts the stream as busy.
        s.v.flags = STRM_STOP1;
    } else {
        vinfo& r = gISnd.voices[index - SND_STREAM_RECORDS];
        if (r.voice != voice) return;
        MIXReleaseChannel(voice);
        AXSetVoiceState(voice, AX_PB_STATE_STOP);
        r = vinfo{};
    }
}

void iSndWaitFrames(uint32_t frames) { AXHostWaitFrames(frames); }

void iSndInit() {
    AIInit(nullptr);
    ARInit(gISnd.aramSlots, SND_ARAM_SLOTS);
    ARQInit();
    AXInit();
    MIXInit();
    AudioHostLock lock;
    for (vinfo& r : gISnd.voices) r = vinfo{};
    for (streamInfo& s : gISnd.streams) {
        s = streamInfo{};
    }
    iSndGroups().clear();
    // Allocated once and kept if init runs again. The 32-byte alignment is what the memory
    // transfers need.
    if (!gISnd.streamBuffer) {
        gISnd.streamBuffer = static_cast<uint8_t*>(std::aligned_alloc(32, SND_STREAM_BUFFER_SIZE));
    }
    // The first 1024 bytes serve as the source of the silence block, so they are cleared before
    // the transfer. Later they are part of stream 0's staging space.
    std::memset(gISnd.streamBuffer, 0, SND_SILENCE_SIZE);
    const uint32_t silence = ARAlloc(SND_SILENCE_SIZE);
    ARStartDMA(ARAM_DIR_MRAM_TO_ARAM, gISnd.streamBuffer, silence, SND_SILENCE_SIZE);
    // Voice addresses count nibbles, two to a byte, and the first two nibbles of an ADPCM frame
    // are its header. A block at byte 0x4000 therefore starts playing at nibble 0x8002.
    gISnd.zeroPoint = silence * 2 + 2;
    gISnd.zeroEnd = gISnd.zeroPoint + 2 * SND_SILENCE_SIZE;
    for (uint32_t i = 0; i < SND_STREAM_RECORDS; ++i) {
        // Six staging areas of 16 KB take 0x18000 bytes, which fits the 0x18100 of the stream
        // buffer.
        gISnd.streams[i].staging = gISnd.streamBuffer + i * SND_STAGING_SIZE;
        gISnd.streams[i].ring = ARAlloc(SND_RING_SIZE);
    }
    gISnd.fc = 0;
    gISnd.up = true;
    // Registered last, so the frame callback does not meet half-built records.
    AXRegisterCallback(fcb);
}

void iSndExit() {
    gISnd.up = false;
    AXQuit();
}

// Returns an engine voice index, or -1 when nothing is free. A stream gets its hardware voice
// here, while a sample gets just a reserved record and its voice in iSndPlaySound. Every
// successful call should be followed by iSndPlay, which returns the record if the start fails.
int32_t iSndFindFreeVoice(uint32_t priority, uint32_t flags, uintptr_t owner) {
    priority = std::min(priority, 255u);
    if (flags & SND_FLAG_STREAM) {
        int32_t chosen = -1;
        if (owner) {
            for (uint32_t i = 0; i < SND_STREAM_RECORDS; ++i) {
                // An owner that has locked a stream voice gets that one back even if it is busy.
                // The sound on it is stopped first.
                if (gSnd.voice[i].lockOwner != owner) continue;
                if ((gSnd.voice[i].flags & SND_FLAG_INUSE) && !(gSnd.voice[i].flags & SND_FLAG_STEALABLE_STREAM))
                    iSndStop(gSnd.voice[i].handle);
                chosen = static_cast<int32_t>(i);
                break;
            }
        }
        if (chosen < 0) {
            for (uint32_t i = 0; i < SND_STREAM_RECORDS; ++i) {
                if (gSnd.voice[i].lockOwner == 0 && !gISnd.streams[i].v.voice) {
                    chosen = static_cast<int32_t>(i);
                    break;
                }
            }
        }
        if (chosen < 0) return -1;
        AudioHostLock lock;
        streamInfo& s = gISnd.streams[chosen];
        // A reserved voice may still hold the stream it was stolen from.
        if (s.v.voice) {
            iSndStreamStop(s);
        }
        AXVPB* voice = AXAcquireVoice(iSndVoicePriority(priority), dv_callback, static_cast<uint32_t>(chosen));
        if (!voice) return -1;
        iSndInitStreamChannel(voice);
        // Only the playback part is reset. The staging pointer and ring address from iSndInit have
        // to survive.
        s.v = vinfo{};
        s.v.voice = voice;
        s.v.flags = STRM_WAITING;
        return chosen;
    }
    for (uint32_t i = 0; i < SND_SAMPLE_RECORDS; ++i) {
        vinfo& r = gISnd.voices[i];
        if (r.voice || r.flags) continue;
        // Without this mark a second search before iSndPlay would hand out the same record.
        r.flags = VINFO_RESERVED;
        return static_cast<int32_t>(i + SND_STREAM_RECORDS);
    }
    return -1;
}

uint32_t iSndPlay(uint32_t index) {
    if (index >= SND_MAX_VOICES) return 0;
    if (index < SND_STREAM_RECORDS) {
        uint32_t handle = 0;
        if (iSndPrepareStream(index))
            handle = (gSnd.voice[index].flags & SND_FLAG_MEMORY_STREAM) ? iSndPlayMemStream(index)
                                                                        : iSndPlayStream(index);
        if (!handle) {
            // The voice taken for the stream goes back.
            AudioHostLock lock;
            streamInfo& s = gISnd.streams[index];
            iSndStreamStop(s);
            s.v = vinfo{};
        }
        return handle;
    }
    uint32_t handle = iSndPlaySound(index);
    if (!handle) {
        vinfo& r = *sampleRecord(index);
        // iSndPlaySound also returns 0 when the record is already playing, and that sound must
        // keep its record. A mere reservation is cleared.
        if (!r.voice) r = vinfo{};
    }
    return handle;
}

void iSndStop(uint32_t handle) {
    if (handle == 0) return;
    AudioHostLock lock;
    xSndVoiceInfo* v = iSndVoiceByHandle(handle);
    if (!v) return;
    const int32_t index = engineIndex(v);
    // The handle goes first, so stopping the same handle again finds nothing and does no harm.
    v->handle = 0;
    v->flags = 0;
    if (index < int32_t(SND_STREAM_RECORDS)) {
        streamInfo& s = gISnd.streams[index];
        iSndStreamStop(s);
    } else {
        releaseSample(gISnd.voices[index - SND_STREAM_RECORDS]);
    }
}

void iSndPause(uint32_t handle, uint32_t pause) {
    AudioHostLock lock;
    xSndVoiceInfo* v = iSndVoiceByHandle(handle);
    if (!v) return;
    const int32_t index = engineIndex(v);
    vinfo& r = recordOf(index);
    if (!r.voice) return;
    // The two kinds use different bits: 0x8 means paused for a sample but start-next for a stream.
    const uint32_t bit = index < int32_t(SND_STREAM_RECORDS) ? uint32_t(STRM_PAUSED) : uint32_t(VINFO_PAUSED);
    // A stream still waiting for its data starts by itself once unpaused.
    const bool mayRun = index >= int32_t(SND_STREAM_RECORDS) || (r.flags & STRM_STARTED);
    if (pause) {
        AXSetVoiceState(r.voice, AX_PB_STATE_STOP);
        r.flags |= bit;
    } else {
        if (mayRun) AXSetVoiceState(r.voice, AX_PB_STATE_RUN);
        r.flags &= ~bit;
    }
}

// Applies the level at once, centred and without distance. For a sample the next iSndUpdate works
// out level and pan again from the stored volume and the position.
void iSndSetVol(uint32_t handle, float vol) {
    AudioHostLock lock;
    xSndVoiceInfo* v = iSndVoiceByHandle(handle);
    if (!v) return;
    v->vol = vol;
    const int32_t index = engineIndex(v);
    vinfo& r = recordOf(index);
    if (!r.voice) return;
    MIXSetFader(r.voice, iVolFromX(vol * gSnd.categoryVolFader[v->category]));
    MIXSetPan(r.voice, 64);
}

void iSndSetPitch(uint32_t handle, float semitones) {
    AudioHostLock lock;
    xSndVoiceInfo* v = iSndVoiceByHandle(handle);
    if (!v) return;
    const int32_t index = engineIndex(v);
    vinfo& r = recordOf(index);
    if (r.voice) AXSetVoiceSrcRatio(r.voice, iSndPitchRatio(semitones, v->sampleRate));
}

float iSndGetVol(uint32_t handle) {
    for (const xSndVoiceInfo& v : gSnd.voice) {
        if (handle == 0 || v.handle != handle || !(v.flags & SND_FLAG_INUSE)) continue;
        const float categoryVol = gSnd.categoryVolFader[v.category];
        return categoryVol > 0.0f ? v.vol / categoryVol : 0.0f;
    }
    return 0.0f;
}

bool iSndIsPlaying(uint32_t id) {
    if (id == 0) return false;
    AudioHostLock lock;
    for (const streamInfo& s : gISnd.streams)
        if (s.v.sndID == id) return streamAudible(s);
    for (const vinfo& r : gISnd.voices)
        if (r.sndID == id) return sampleAudible(r);
    return true;
}

bool iSndIsPlaying(uint32_t id, uintptr_t parent) {
    AudioHostLock lock;
    for (uint32_t i = 0; i < SND_MAX_VOICES; ++i) {
        const xSndVoiceInfo& v = gSnd.voice[i];
        // An id of 0 accepts any sound of this parent.
        if (v.parent != parent || (id != 0 && v.sndID != id)) continue;
        if (v.sndID && iSndIsPlaying(v.sndID)) return true;
    }
    return false;
}

bool iSndIsPlayingByHandle(uint32_t handle) {
    if (handle == 0) return false;
    AudioHostLock lock;
    xSndVoiceInfo* v = iSndVoiceByHandle(handle);
    if (!v) return false;
    return voiceAudible(static_cast<uint32_t>(engineIndex(v)));
}

void iSndUpdate() {
    {
        AudioHostLock lock;
        iSndStreamUpdate();
        for (uint32_t i = 0; i < SND_SAMPLE_RECORDS; ++i) {
            vinfo& r = gISnd.voices[i];
            if (r.voice) iSndVolUpdate(&gSnd.voice[i + SND_STREAM_RECORDS], &r);
        }
        MIXUpdateSettings();
    }
    // The three stop flags are left out, so a stream that is winding down no longer shows as in
    // use. STRM_WAITING is included, so a stream voice just handed out does.
    constexpr uint32_t streamBusy = STRM_PREPARED | STRM_PAUSED | STRM_WAITING | STRM_START_NEXT | STRM_STARTED |
                                    STRM_ALL_READ | STRM_ENDING | STRM_PLAYING_A | STRM_PLAYING_B;
    for (uint32_t i = 0; i < SND_MAX_VOICES; ++i) {
        const bool busy = i < SND_STREAM_RECORDS ? (gISnd.streams[i].v.flags & streamBusy) != 0
                                                 : gISnd.voices[i - SND_STREAM_RECORDS].voice != nullptr;
        if (busy)
            gSnd.voice[i].flags |= SND_FLAG_INUSE;
        else
            gSnd.voice[i].flags &= ~SND_FLAG_INUSE;
    }
}

void iSndStereo(uint32_t mode) {
    AXSetMode(mode ? AX_MODE_STEREO : AX_MODE_MONO);
    gSnd.stereo = mode ? 1 : 0;
}

// Lets 140 audio frames pass in steps of 14, about ten rounds, and runs the update between them so
// streams can move on.
void iSndWaitForDeadSounds() {
    gISnd.fc = 0;
    while (gISnd.fc < 140) {
        const uint32_t before = gISnd.fc;
        iSndWaitFrames(14);
        iSndUpdate();
        if (gISnd.fc == before) break;  // no audio frames run: nothing can die
    }
}

// Record flags are left as they are, because iSndResume reads them to tell which voices were
// running and which the game had paused.
void iSndSuspend() {
    AXRegisterCallback(nullptr);
    AudioHostLock lock;
    for (streamInfo& s : gISnd.streams)
        if (s.v.voice) AXSetVoiceState(s.v.voice, AX_PB_STATE_STOP);
    for (vinfo& r : gISnd.voices)
        if (r.voice) AXSetVoiceState(r.voice, AX_PB_STATE_STOP);
}

void iSndResume() {
    {
        AudioHostLock lock;
        for (streamInfo& s : gISnd.streams)
            if (s.v.voice && (s.v.flags & STRM_STARTED) && !(s.v.flags & STRM_PAUSED))
                AXSetVoiceState(s.v.voice, AX_PB_STATE_RUN);
        // A sample that had reached its end stays stopped for the frame
        // callback to free.
        for (vinfo& r : gISnd.voices)
            if (r.voice && (r.flags & VINFO_PLAYING) && !(r.flags & VINFO_PAUSED) &&
                !inSilence(AXGetVoiceCurrentAddr(r.voice)))
                AXSetVoiceState(r.voice, AX_PB_STATE_RUN);
    }
    AXRegisterCallback(fcb);
}

// Shuts down at once, without waiting for sounds to fade or frames to pass. The callback is
// removed first so it does not work on records that are being torn down.
void iSndDIEDIEDIE() {
    gISnd.up = false;
    AXRegisterCallback(nullptr);
    {
        AudioHostLock lock;
        for (streamInfo& s : gISnd.streams) {
            if (!s.v.voice) continue;
            iSndStreamCancelIO(s);
            AXSetVoiceState(s.v.voice, AX_PB_STATE_STOP);
            MIXReleaseChannel(s.v.voice);
            AXFreeVoice(s.v.voice);
            s.v = vinfo{};
        }
        for (vinfo& r : gISnd.voices) releaseSample(r);
    }
    AXQuit();
}

// These five accept their calls and do nothing.
void iSndSetEnvironmentalEffect(int) {}
void iSndInitSceneLoaded() {}
void iSndStartStereo(uint32_t, uint32_t, float) {}
void iSndSuspendCD(uint32_t) {}
void iSndSetExternalCallback(void (*)(uint32_t)) {}
