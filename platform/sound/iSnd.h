#pragma once
// The console side of the sound engine: hardware voices, the sound groups
// of the loaded packages in auxiliary memory, and streams from the disc.
#include <cstdint>

#include "sdk/audio/dsp.h"

struct xSndVoiceInfo;

// One sound-info entry: the sound header and the id of the sound's data.
struct iSndEntry {
    DSPADPCM header;
    uint32_t assetID;
};

constexpr uint32_t SND_FIRST_SAMPLE_TAG = 0x1000;
// Marker in the header padding of a stream entry loaded into auxiliary memory.
constexpr uint16_t SND_LOADED_STREAM_MARK = 99;

// The static record a lookup fills.
struct iSndLookupResult {
    iSndEntry entry;
    uint32_t tag;
    int32_t group;  // index of the sound group holding the entry
};

void iSndInit();
void iSndExit();
// Pushes a sound group for the sound-info bytes. On 1 the bytes (from
// std::malloc) belong to this layer until the group is popped; on 0 (no
// sounds) they stay the caller's. The group goes with the package that holds
// the sound-info asset `infoAssetID` (else with that of its first sound), so
// the scene exit of that package pops it, with sounds or without.
uint32_t iSndLoadSounds(void* soundInfo, uint32_t size, uint32_t infoAssetID = 0);
const iSndLookupResult* iSndLookup(uint32_t id);
int32_t iSndFindFreeVoice(uint32_t priority, uint32_t flags, uintptr_t owner);
uint32_t iSndPlay(uint32_t voice);
void iSndStop(uint32_t handle);
void iSndPause(uint32_t handle, uint32_t pause);
void iSndSetVol(uint32_t handle, float vol);
void iSndSetPitch(uint32_t handle, float semitones);
float iSndGetVol(uint32_t handle);
bool iSndIsPlaying(uint32_t id);
bool iSndIsPlaying(uint32_t id, uintptr_t parent);
bool iSndIsPlayingByHandle(uint32_t handle);
void iSndUpdate();
void iSndStereo(uint32_t mode);
void iSndWaitForDeadSounds();
// Stops every voice, waits for them to die and pops the newest sound group.
void iSndSceneExit();
// The same for the group of one package: its scene id and kind (1 main,
// 2 companion), as given to the package unload.
void iSndSceneExit(uint32_t sceneID, int32_t kind);

void iSndSuspend();
void iSndResume();
void iSndDIEDIEDIE();

void iSndSetEnvironmentalEffect(int effect);
void iSndInitSceneLoaded();
void iSndStartStereo(uint32_t id1, uint32_t id2, float pitch);
void iSndSuspendCD(uint32_t suspend);
void iSndSetExternalCallback(void (*callback)(uint32_t));

// Level of a factor in the mixer's 0.1 dB units (0 for 1.0, -904 silence).
int iVolFromX(float x);
// Volume and pan of a voice by the 2D or 3D rule.
void iSndCalcVol(const xSndVoiceInfo* voice, int* fader, int* pan);
