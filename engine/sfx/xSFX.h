#pragma once
// Level sound objects: play a sound in 2D, at a position, at a marker or on
// another scene object when told to, and stop it again. Objects marked as
// environmental streams are played only by a per-frame choice: of the wanted
// ones whose range holds the listener, the one of highest priority, then the
// nearest.

#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

#include <cstdint>

class xSerial;

// sfxFlags. The object itself changes 0x0800 and 0x1000 of the asset.
enum : uint16_t {
    XSFX_POSITIONAL = 0x0002,
    XSFX_LOOP = 0x0004,
    XSFX_ATTACHED = 0x0008,
    XSFX_ENV_STREAM = 0x0200,
    XSFX_PLAYER_SPEECH = 0x0400,
    XSFX_SENDS_DONE = 0x0800,
    XSFX_WANTED = 0x1000,
};

// As it lies in package memory once brought to host order.
struct xSFXAsset {
    xBaseAsset base;
    uint16_t sfxFlags;
    uint16_t freq;  // pitch in semitones: freq * freqm
    float freqm;
    uint32_t soundID;
    uint32_t attachID;  // marker asset or scene object, when attached
    uint8_t reserved0;
    uint8_t priority;
    uint8_t volume;  // percent
    uint8_t reserved1;
    xVec3 pos;
    float innerRadius;
    float outerRadius;  // also the range of an environmental stream
};
static_assert(sizeof(xSFXAsset) == 48);

struct xSFX {
    xBase base;
    xSFXAsset* asset;
    uint32_t sndHandle;  // 0 when no sound of ours is known to play
    float outerRadius2;
};

// Swaps an asset's own fields to host order; the links follow at 48.
int32_t xSFXAssetLayout(uint8_t* data, uint32_t size);

void xSFXInit(void* object, void* asset);
void xSFXInit(xSFX* sfx, xSFXAsset* asset);
bool xSFXWillSendDone(const xSFX* sfx);
void xSFXSave(xSFX* sfx, xSerial* s);
void xSFXLoad(xSFX* sfx, xSerial* s);
void xSFXReset(xSFX* sfx);
int32_t xSFXEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
void xSFXPlay(xSFX* sfx);
void xSFXStop(xSFX* sfx);
// For objects with a Done link: notices the end of their sound and sends Done.
void xSFXUpdate(xSFX* sfx);
uint32_t xSFXConvertFlags(uint32_t sfxFlags);

// Once a frame over the scene's sound objects.
void xSFXUpdateEnvironmentalStreamSounds(xSFX* sfx, uint32_t count);
// Forgets the playing environmental stream; the scene's exit stops the sounds.
void xSFXEnvironmentalStreamSceneExit();
// The object now played as environmental stream, or null.
extern xSFX* s_managedEnvSFX;
