/*
 * A play returns a handle, which the volume, pitch, stop and fade calls take, while other calls
 * select sounds by asset id, parent or category. The voices themselves live in gSnd, shared by
 * these functions and the platform layer, so the meaning of its fields binds both. The stream-lock
 * calls belong together: lock, wait until ready, and unlock when done.
 */
#pragma once
// The engine's sound interface: plays, moves, fades and stops sounds by asset
// id and play handle over 64 voices (0 to 5 streamed, 6 to 63 from auxiliary
// memory), with five categories, the listener, delayed plays and faders.
#include <cstdint>

#include "engine/math/xMath3.h"

struct xEnt;

using sound_category = int32_t;
// The values index gSnd.categoryVolFader and give the bit positions in category masks, so they
// must stay small and without gaps.
enum : sound_category {
    SND_CAT_GAME = 0,
    SND_CAT_DIALOG = 1,
    SND_CAT_MUSIC = 2,
    SND_CAT_CUTSCENE = 3,
    SND_CAT_UI = 4,
    SND_CAT_NUM_CATEGORIES = 5
};

enum sound_listener_type { SND_LISTENER_CAMERA = 0, SND_LISTENER_PLAYER = 1, SND_MAX_LISTENER_TYPES = 2 };
enum sound_listener_game_mode { SND_LISTENER_MODE_PLAYER = 0, SND_LISTENER_MODE_CAMERA = 1 };

constexpr uint32_t SND_MAX_VOICES = 64;
// The stream-lock functions search only this many voices from the start of the table.
constexpr uint32_t SND_STREAM_VOICES = 6;

// Voice and play flags.
enum : uint32_t {
    // Marks a voice as taken; without it the other fields may be left over from an earlier sound.
    SND_FLAG_INUSE = 0x1,
    SND_FLAG_SAMPLE = 0x2,
    SND_FLAG_STREAM = 0x4,
    SND_FLAG_3D = 0x8,
    // The position is read again at each position update. Clearing the flag leaves the sound where
    // it last was.
    SND_FLAG_FOLLOW = 0x10,
    SND_FLAG_EFFECTS = 0x20,
    // Lets xSndStreamLock claim the voice while it is in use.
    SND_FLAG_STEALABLE_STREAM = 0x40,
    SND_FLAG_MEMORY_STREAM = 0x200,
    SND_FLAG_FORCE_STREAM = 0x400,
    // The parent pointer is the address of an xVec3, not of an entity.
    SND_FLAG_PARENT_IS_POS = 0x800,
    SND_FLAG_LOOP = 0x8000,
    // Refuses a play while the same sound is in use for the same parent or position pointer.
    SND_FLAG_ONE_PER_PARENT = 0x10000,
};

struct xSndVoiceInfo {
    uint32_t sndID;
    // Names one play, whereas the voice's index is reused by later ones.
    uint32_t handle;
    // The entity or position the sound follows, or an owner id; a host
    // pointer, so it is pointer-sized.
    uintptr_t parent;
    // Set only while a bare position is followed; it is read in preference to parent.
    const xVec3* posPtr;
    // The asset's tag, or -1 for a forced stream.
    int32_t lookupTag;
    uint32_t flags;
    uint16_t priority;
    float vol;
    float pitch;
    uint32_t sampleRate;
    uint32_t unused;
    sound_category category;
    xVec3 pos;
    // What xSndProcessSoundPos makes of pos: in player mode it can lie nearer to the player.
    xVec3 actualPos;
    // Both radii are squared distances: 25 means 5 units.
    float innerRadius2;
    float outerRadius2;
    // Zero means unlocked, so an owner id must not be zero.
    uint32_t lockOwner;
};

struct xSndGlobals {
    uint32_t stereo;
    // The last handle given out; the next play takes one more.
    uint32_t SndCount;
    float categoryVolFader[SND_CAT_NUM_CATEGORIES];
    xSndVoiceInfo voice[SND_MAX_VOICES];
    // The matrices last handed in, from which xSndCalculateListenerPosition derives right, up, at
    // and pos below.
    xMat4x3 listenerMat[SND_MAX_LISTENER_TYPES];
    sound_listener_game_mode listenerMode;
    xVec3 right;
    xVec3 up;
    xVec3 at;
    xVec3 pos;
};

extern xSndGlobals gSnd;

void xSndInit();
void xSndSceneInit();
void xSndUpdate();
void xSndExit();

bool xSndCategoryGetsEffects(sound_category category);

uint32_t xSndPlay(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, uint32_t parentID,
                  sound_category category, float delay);
uint32_t xSndPlay3D(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, const xEnt* ent,
                    float innerRadius, float outerRadius, sound_category category, float delay);
uint32_t xSndPlay3D(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, const xVec3* pos,
                    float innerRadius, float outerRadius, sound_category category, float delay);
uint32_t xSndPlay3D(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, const xEnt* ent,
                    float radius, sound_category category, float delay);
uint32_t xSndPlay3D(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, const xVec3* pos,
                    float radius, sound_category category, float delay);
uint32_t xSndPlay3DFade(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, const xVec3* pos,
                        float innerRadius, float outerRadius, sound_category category, float delay, float fadeTime);

void xSndStop(uint32_t handle);
void xSndSetVol(uint32_t handle, float vol);
void xSndSetPitch(uint32_t handle, float semitones);
float xSndGetVol(uint32_t handle);
// Fades the sound down over `time` seconds and then stops it; a time of zero or less stops it at
// once.
void xSndStopFade(uint32_t handle, float time);
bool xSndIDIsPlaying(uint32_t handle);
bool xSndIsPlayingByHandle(uint32_t handle);
bool xSndIsPlaying(uint32_t id);
bool xSndIsPlaying(uint32_t id, uintptr_t parent);
void xSndParentDied(uintptr_t parent);
void xSndStopChildren(uintptr_t parent);

void xSndPauseAll(uint32_t pauseSamples, uint32_t pauseStreams);
void xSndPauseCategory(uint32_t categoryMask, uint32_t pause);
void xSndStopAll(uint32_t categoryMask);
void xSndSuspend();
void xSndResume();
void xSndSetCategoryVol(sound_category category, float volume);

void xSndSetListenerData(sound_listener_type type, const xMat4x3* matrix);
void xSndSelectListenerMode(sound_listener_game_mode mode);

bool xSndStreamLock(uint32_t owner, sound_category category, bool steal);
bool xSndStreamReady(uint32_t owner);
void xSndStreamUnlock(uint32_t owner);

void xSndSetEnvironmentalEffect(int effect);
void xSndStartStereo(uint32_t id1, uint32_t id2, float pitch);
void xSndSetExternalCallback(void (*callback)(uint32_t));

// Used by the platform layer.
void xSndInternalUpdateVoicePos(xSndVoiceInfo* voice);
void xSndCalculateListenerPosition();
void xSndProcessSoundPos(const xVec3* in, xVec3* out);
void xSndDelayedUpdate();
