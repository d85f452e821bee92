#pragma once
// The mixer: per-voice input level, fader and pan, turned into the left and
// right gains the voices are mixed with. Levels are in 0.1 dB; -904 and
// below is silence. Pan 0 is left, 64 centre, 127 right.
#include <cstdint>

struct AXVPB;

constexpr int MIX_SILENCE = -904;
enum : uint32_t { MIX_MODE_MUTE = 0x4 };

void MIXInit();
void MIXQuit();
void MIXInitChannel(AXVPB* voice, uint32_t mode, int input, int auxA, int auxB, int pan, int span, int fader);
void MIXReleaseChannel(AXVPB* voice);
void MIXSetInput(AXVPB* voice, int input);
void MIXAdjustInput(AXVPB* voice, int delta);
int MIXGetInput(const AXVPB* voice);
void MIXSetFader(AXVPB* voice, int fader);
void MIXAdjustFader(AXVPB* voice, int delta);
int MIXGetFader(const AXVPB* voice);
void MIXSetPan(AXVPB* voice, int pan);
void MIXAdjustPan(AXVPB* voice, int delta);
int MIXGetPan(const AXVPB* voice);
void MIXMute(AXVPB* voice);
void MIXUnMute(AXVPB* voice);
bool MIXIsMuted(const AXVPB* voice);
// Applies the changed settings to the voices' gains.
void MIXUpdateSettings();

// Gains the mixer uses for a voice; 0 when it has no channel.
float MIXHostGain(const AXVPB* voice, int channel);
// Linear factor of a level in 0.1 dB.
float MIXHostLevelToGain(int level);
