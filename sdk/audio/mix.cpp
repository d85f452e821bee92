/*
 * Keeps one mixer channel per voice slot and turns its level, fader, pan and mute into a left and
 * a right gain. Setters go through change, which edits the channel under the audio lock and
 * recomputes the gains at once; the voice mixer then just reads them through MIXHostGain. A
 * channel takes effect after MIXInitChannel and until it is released.
 */
#include "sdk/audio/mix.h"

#include <algorithm>
#include <cmath>

#include "sdk/audio/audio_host.h"
#include "sdk/audio/ax.h"

namespace {
// mode, auxA, auxB and span are stored but do not enter the gains; mode's mute bit is copied into
// muted at init.
struct Channel {
    bool active;
    uint32_t mode;
    int input, auxA, auxB, pan, span, fader;
    bool muted;
    float gain[2];
};
Channel sChannels[AX_MAX_VOICES];

Channel* channelOf(const AXVPB* voice) {
    if (!voice || voice->index >= AX_MAX_VOICES) return nullptr;
    return &sChannels[voice->index];
}

// Centre pan leaves both sides at full level; moving off centre lowers the
// far side linearly to silence at the edge.
void recompute(Channel& c) {
    // Input and fader are both in 0.1 dB, so adding them multiplies their gains.
    float level = c.muted ? 0.0f : MIXHostLevelToGain(c.input + c.fader);
    int pan = std::clamp(c.pan, 0, 127);
    // The divisors differ because 64 is the centre of 0 to 127: pan 96 gives left 31/63, about
    // 0.49, and pan 32 gives right 0.5.
    float left = pan <= 64 ? 1.0f : float(127 - pan) / 63.0f;
    float right = pan >= 64 ? 1.0f : float(pan) / 64.0f;
    c.gain[0] = level * left;
    c.gain[1] = level * right;
}

// Does nothing for a null voice or an inactive channel, so settings made before MIXInitChannel are
// lost.
template <typename F>
void change(AXVPB* voice, F&& f) {
    AudioHostLock lock;
    Channel* c = channelOf(voice);
    if (!c || !c->active) return;
    f(*c);
    recompute(*c);
}
}  // namespace

float MIXHostLevelToGain(int level) {
    if (level <= MIX_SILENCE) return 0.0f;
    // 200 is 20 dB in tenths: level -60 gives about 0.5, and 0 gives 1.
    return std::pow(10.0f, float(level) / 200.0f);
}

void MIXInit() {
    AudioHostLock lock;
    for (Channel& c : sChannels) c = Channel{};
}

void MIXQuit() { MIXInit(); }

void MIXInitChannel(AXVPB* voice, uint32_t mode, int input, int auxA, int auxB, int pan, int span, int fader) {
    AudioHostLock lock;
    Channel* c = channelOf(voice);
    if (!c) return;
    *c = Channel{true, mode, input, auxA, auxB, pan, span, fader, (mode & MIX_MODE_MUTE) != 0, {0, 0}};
    recompute(*c);
}

void MIXReleaseChannel(AXVPB* voice) {
    AudioHostLock lock;
    if (Channel* c = channelOf(voice)) *c = Channel{};
}

void MIXSetInput(AXVPB* voice, int input) { change(voice, [&](Channel& c) { c.input = input; }); }
void MIXAdjustInput(AXVPB* voice, int delta) { change(voice, [&](Channel& c) { c.input += delta; }); }
void MIXSetFader(AXVPB* voice, int fader) { change(voice, [&](Channel& c) { c.fader = fader; }); }
void MIXAdjustFader(AXVPB* voice, int delta) { change(voice, [&](Channel& c) { c.fader += delta; }); }
void MIXSetPan(AXVPB* voice, int pan) { change(voice, [&](Channel& c) { c.pan = std::clamp(pan, 0, 127); }); }
void MIXAdjustPan(AXVPB* voice, int delta) {
    // Clamping the stored pan keeps repeated steps from piling up beyond the edge.
    change(voice, [&](Channel& c) { c.pan = std::clamp(c.pan + delta, 0, 127); });
}
void MIXMute(AXVPB* voice) { change(voice, [](Channel& c) { c.muted = true; }); }
void MIXUnMute(AXVPB* voice) { change(voice, [](Channel& c) { c.muted = false; }); }

int MIXGetInput(const AXVPB* voice) {
    AudioHostLock lock;
    const Channel* c = channelOf(voice);
    return c && c->active ? c->input : 0;
}
int MIXGetFader(const AXVPB* voice) {
    AudioHostLock lock;
    const Channel* c = channelOf(voice);
    return c && c->active ? c->fader : MIX_SILENCE;
}
int MIXGetPan(const AXVPB* voice) {
    AudioHostLock lock;
    const Channel* c = channelOf(voice);
    return c && c->active ? c->pan : 64;
}
bool MIXIsMuted(const AXVPB* voice) {
    AudioHostLock lock;
    const Channel* c = channelOf(voice);
    return !c || !c->active || c->muted;
}

// Gains are kept current on every change, so there is nothing left to apply.
void MIXUpdateSettings() {}

// Takes no lock itself; mixVoice calls it with the audio lock already held by the frame.
float MIXHostGain(const AXVPB* voice, int channel) {
    const Channel* c = channelOf(voice);
    if (!c || !c->active || channel < 0 || channel > 1) return 0.0f;
    return c->gain[channel];
}
