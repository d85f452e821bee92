/*
 * Turns play requests into entries of the shared gSnd.voice table and drives the iSnd platform
 * layer through them. A request with a delay waits in sDelayedSnd until xSndDelayedUpdate sends it
 * back through xSndPlayInternal; one without looks up the asset, claims a voice, fills it in and
 * starts it, and the returned handle names that play from then on. xSndInit has to run first, and
 * xSndUpdate then moves the listener, the waiting plays and the faders on by one frame. Stream
 * locks reserve one of the first six voices for an owner without playing anything.
 */
#include "engine/sound/xSnd.h"

#include <algorithm>
#include <cmath>

#include "engine/sound/xSndEnt.h"
#include "engine/sound/xSndFader.h"
#include "platform/sound/iSnd.h"

xSndGlobals gSnd;

namespace {
// The arguments of one waiting play. A slot is taken while delay is above zero; parentEnt and pos
// are kept as bare pointers, so what they point at has to outlive the wait.
struct DelayedPlay {
    uint32_t id;
    float vol;
    float pitch;
    uint32_t priority;
    uint32_t flags;
    uint32_t parentID;
    const xEnt* parentEnt;
    const xVec3* pos;
    float innerRadius;
    float outerRadius;
    sound_category category;
    float delay;
};

constexpr int kDelayedSlots = 16;
DelayedPlay sDelayedSnd[kDelayedSlots];
// Non-zero freezes the countdown of the waiting plays; new ones can still be queued.
uint32_t sDelayedPaused = 0;

const xVec3 kListenerRight{0.0f, 1.0f, 0.0f};
const xVec3 kListenerUp{0.0f, 0.0f, 1.0f};
const xVec3 kListenerAt{1.0f, 0.0f, 0.0f};
const xVec3 kListenerFar{999999.0f, 999999.0f, 999999.0f};

void clearDelayed() {
    for (DelayedPlay& d : sDelayedSnd) d = DelayedPlay{};
}

// Gives null for 0, which the play functions return when they have no voice to name, and for a
// handle whose voice has since been freed or reused.
xSndVoiceInfo* voiceByHandle(uint32_t handle) {
    if (handle == 0) return nullptr;
    for (xSndVoiceInfo& v : gSnd.voice)
        if (v.handle == handle && (v.flags & SND_FLAG_INUSE)) return &v;
    return nullptr;
}

// Tells whether the sound is already playing for the same source. The source is the parent if
// there is one, else the position pointer, compared by address and not by coordinates, else the
// absence of both.
bool refusedCopy(uint32_t id, uintptr_t parent, const xVec3* pos) {
    for (const xSndVoiceInfo& v : gSnd.voice) {
        if (!(v.flags & SND_FLAG_INUSE) || v.sndID != id) continue;
        if (parent) {
            if (v.parent == parent) return true;
        } else if (pos) {
            if (v.posPtr == pos) return true;
        } else if (v.parent == 0 && v.posPtr == nullptr) {
            return true;
        }
    }
    return false;
}

// Kept squared, so they can be compared with a squared distance without a root. An outer radius of
// zero or less becomes 1000 units, stored as 1000000.
void setRadii(xSndVoiceInfo& v, float inner, float outer) {
    v.innerRadius2 = inner * inner;
    v.outerRadius2 = outer > 0.0f ? outer * outer : 1000000.0f;
}

// Starts a sound now or queues it. It returns 0 when the play is queued, refused as a copy,
// unknown to iSndLookup, left without a voice or rejected by iSndPlay, so 0 alone does not mean
// failure.
uint32_t xSndPlayInternal(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, uint32_t parentID,
                          const xEnt* parentEnt, const xVec3* pos, float innerRadius, float outerRadius,
                          sound_category category, float delay) {
    // An inner radius of 5 with an outer of 0 becomes 0 and 5, so setRadii falls back to its
    // default only when neither radius is positive.
    if (innerRadius > outerRadius) std::swap(innerRadius, outerRadius);
    vol = std::clamp(vol, 0.0f, 1.0f);

    if (delay > 0.0f) {
        for (DelayedPlay& d : sDelayedSnd) {
            // A slot whose delay has run out is free. With sixteen plays waiting the loop finds
            // none and the request is dropped.
            if (d.delay > 0.0f) continue;
            d = DelayedPlay{id,     vol,         pitch,       priority, flags, parentID, parentEnt,
                            pos,    innerRadius, outerRadius, category, delay};
            break;
        }
        return 0;
    }

    // Owner ids and entity addresses share one field, so refusedCopy can compare either kind.
    const uintptr_t parent = parentID ? uintptr_t(parentID) : reinterpret_cast<uintptr_t>(parentEnt);
    if ((flags & SND_FLAG_ONE_PER_PARENT) && refusedCopy(id, parent, pos)) return 0;

    const iSndLookupResult* found = iSndLookup(id);
    if (!found) return 0;
    int32_t lookupTag;
    // A forced stream skips the tag test, takes -1 as its lookup tag and gets no effects flag
    // here. Otherwise the tag decides between streaming and sample.
    if (flags & SND_FLAG_FORCE_STREAM) {
        flags |= SND_FLAG_STREAM;
        lookupTag = -1;
    } else {
        lookupTag = static_cast<int32_t>(found->tag);
        flags |= found->tag < SND_FIRST_SAMPLE_TAG ? SND_FLAG_STREAM : SND_FLAG_SAMPLE;
        if (xSndCategoryGetsEffects(category)) flags |= SND_FLAG_EFFECTS;
    }
    const uint32_t sampleRate = found->entry.header.sample_rate;

    const int32_t index = iSndFindFreeVoice(priority, flags, parentID);
    if (index < 0) return 0;
    xSndVoiceInfo& v = gSnd.voice[index];
    v.priority = static_cast<uint16_t>(priority);
    v.pitch = pitch;
    v.vol = vol;
    v.sndID = id;
    v.lookupTag = lookupTag;
    v.sampleRate = sampleRate;
    // Incremented before use: a count of 0 gives the first play handle 1 and leaves 0 to mean no
    // sound.
    v.handle = ++gSnd.SndCount;
    // lockOwner is not written while the voice is filled in, so a stream lock on it outlasts this
    // setup.
    v.flags = flags | SND_FLAG_INUSE;
    v.category = category;
    v.unused = 0;

    // An entity parent makes the sound 3D and following, whatever flags the caller passed.
    if (parentEnt) {
        v.flags |= SND_FLAG_3D | SND_FLAG_FOLLOW;
        v.parent = reinterpret_cast<uintptr_t>(parentEnt);
        v.posPtr = nullptr;
        setRadii(v, innerRadius, outerRadius);
        // With SND_FLAG_PARENT_IS_POS the pointer is really an xVec3 and must not reach
        // xEntGetPos.
        v.pos = (flags & SND_FLAG_PARENT_IS_POS) ? *reinterpret_cast<const xVec3*>(parentEnt) : *xEntGetPos(parentEnt);
    } else if (pos) {
        v.flags |= SND_FLAG_3D;
        v.parent = 0;
        // Without SND_FLAG_FOLLOW the position is copied once and the pointer is not kept.
        v.posPtr = (flags & SND_FLAG_FOLLOW) ? pos : nullptr;
        v.pos = *pos;
        setRadii(v, innerRadius, outerRadius);
    } else {
        v.parent = parentID;
        v.posPtr = nullptr;
        // A sound without a place sits at the listener, with radii of 4 and 5 stored squared.
        v.pos = gSnd.pos;
        v.innerRadius2 = 16.0f;
        v.outerRadius2 = 25.0f;
    }

    // Sets actualPos before the voice starts; it would otherwise still hold the place of the
    // voice's previous sound.
    if (v.flags & SND_FLAG_3D) xSndInternalUpdateVoicePos(&v);
    if (iSndPlay(static_cast<uint32_t>(index)) == 0) {
        // Gives the voice back after a rejected start; the handle number is spent.
        v.flags &= ~SND_FLAG_INUSE;
        return 0;
    }
    return v.handle;
}
}  // namespace

bool xSndCategoryGetsEffects(sound_category category) {
    return category == SND_CAT_GAME || category == SND_CAT_DIALOG;
}

// Flags and locks are cleared before xSndSceneInit, because that calls iSndUpdate and stale flags
// would make voices look taken.
void xSndInit() {
    iSndInit();
    for (xSndVoiceInfo& v : gSnd.voice) {
        v.flags = 0;
        v.lockOwner = 0;
    }
    xSndSceneInit();
    for (float& f : gSnd.categoryVolFader) f = 1.0f;
    // Has to follow the loop, which sets the music volume to 1 like the others.
    gSnd.categoryVolFader[SND_CAT_MUSIC] = 0.7f;
    gSnd.stereo = 1;
    iSndSuspendCD(1);
    clearDelayed();
    sDelayedPaused = 0;
    xSndFadersClear();
}

// Puts the listener far away until xSndSetListenerData supplies real matrices. It does not itself
// touch voices, waiting plays or category volumes.
void xSndSceneInit() {
    for (xMat4x3& m : gSnd.listenerMat) {
        m.right = kListenerRight;
        m.up = kListenerUp;
        m.at = kListenerAt;
        m.pos = kListenerFar;
    }
    gSnd.listenerMode = SND_LISTENER_MODE_PLAYER;
    gSnd.right = kListenerRight;
    gSnd.up = kListenerUp;
    gSnd.at = kListenerAt;
    gSnd.pos = kListenerFar;
    iSndUpdate();
}

// The order matters: a waiting sound without a place copies gSnd.pos when it starts, so the
// listener is brought up to date first, and iSndUpdate runs last, after new voices and fader
// volumes are set.
void xSndUpdate() {
    xSndCalculateListenerPosition();
    xSndDelayedUpdate();
    xSndFadersUpdate(xSndFrameTime());
    iSndUpdate();
}

void xSndExit() {
    iSndExit();
    xSndFadersClear();
}

// Passes neither entity nor position, so parentID merely labels the voice for xSndStopChildren and
// the copy test.
uint32_t xSndPlay(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, uint32_t parentID,
                  sound_category category, float delay) {
    return xSndPlayInternal(id, vol, pitch, priority, flags, parentID, nullptr, nullptr, 0.0f, 0.0f, category,
                            delay);
}

// The owner id is 0 here, so the voice's parent becomes the entity's address, the value to pass to
// xSndParentDied and xSndStopChildren.
uint32_t xSndPlay3D(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, const xEnt* ent,
                    float innerRadius, float outerRadius, sound_category category, float delay) {
    return xSndPlayInternal(id, vol, pitch, priority, flags, 0, ent, nullptr, innerRadius, outerRadius, category,
                            delay);
}

uint32_t xSndPlay3D(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, const xVec3* pos,
                    float innerRadius, float outerRadius, sound_category category, float delay) {
    // Under 0x800 the position pointer is followed like an entity.
    if (flags & SND_FLAG_PARENT_IS_POS)
        return xSndPlayInternal(id, vol, pitch, priority, flags, 0, reinterpret_cast<const xEnt*>(pos), nullptr,
                                innerRadius, outerRadius, category, delay);
    return xSndPlayInternal(id, vol, pitch, priority, flags, 0, nullptr, pos, innerRadius, outerRadius, category,
                            delay);
}

// The inner radius is a quarter of the outer: a radius of 20 gives 5 and 20.
uint32_t xSndPlay3D(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, const xEnt* ent,
                    float radius, sound_category category, float delay) {
    return xSndPlay3D(id, vol, pitch, priority, flags, ent, 0.25f * radius, radius, category, delay);
}

uint32_t xSndPlay3D(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, const xVec3* pos,
                    float radius, sound_category category, float delay) {
    return xSndPlay3D(id, vol, pitch, priority, flags, pos, 0.25f * radius, radius, category, delay);
}

uint32_t xSndPlay3DFade(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, const xVec3* pos,
                        float innerRadius, float outerRadius, sound_category category, float delay, float fadeTime) {
    // With no fade time or no free fader the sound plays at its given volume, since nothing would
    // raise it from silence.
    if (fadeTime <= 0.0f || xSndFadersFull())
        return xSndPlay3D(id, vol, pitch, priority, flags, pos, innerRadius, outerRadius, category, delay);
    uint32_t handle = xSndPlay3D(id, 0.0f, pitch, priority, flags, pos, innerRadius, outerRadius, category, delay);
    if (handle) xSndFadeIn(handle, delay, fadeTime, vol);
    return handle;
}

void xSndStop(uint32_t handle) { iSndStop(handle); }
void xSndSetVol(uint32_t handle, float vol) { iSndSetVol(handle, vol); }
void xSndSetPitch(uint32_t handle, float semitones) { iSndSetPitch(handle, semitones); }

// Divides out the category volume: a stored 0.35 on a music voice at 0.7 reads as 0.5. A category
// at zero, like an unknown handle, reads as 0 and avoids the division.
float xSndGetVol(uint32_t handle) {
    const xSndVoiceInfo* v = voiceByHandle(handle);
    if (!v) return 0.0f;
    float categoryVol = gSnd.categoryVolFader[v->category];
    return categoryVol > 0.0f ? v->vol / categoryVol : 0.0f;
}

// Takes a play handle, not an asset id, and reads the voice table directly; the calls below ask
// the platform layer.
bool xSndIDIsPlaying(uint32_t handle) { return voiceByHandle(handle) != nullptr; }
bool xSndIsPlayingByHandle(uint32_t handle) { return iSndIsPlayingByHandle(handle); }
bool xSndIsPlaying(uint32_t id) { return iSndIsPlaying(id); }
bool xSndIsPlaying(uint32_t id, uintptr_t parent) { return iSndIsPlaying(id, parent); }

// Call this before an entity's memory goes away: the voice plays on at its last position and stops
// reading the pointer. The parent must not be 0, which would match the voices that have none.
void xSndParentDied(uintptr_t parent) {
    for (xSndVoiceInfo& v : gSnd.voice)
        if (v.parent == parent) v.flags &= ~SND_FLAG_FOLLOW;
}

void xSndStopChildren(uintptr_t parent) {
    for (xSndVoiceInfo& v : gSnd.voice) {
        if (!(v.flags & SND_FLAG_INUSE) || v.parent != parent) continue;
        iSndStop(v.handle);
        // A voice that is still in use after the stop must not read its parent again.
        v.flags &= ~SND_FLAG_FOLLOW;
    }
}

void xSndPauseAll(uint32_t pauseSamples, uint32_t pauseStreams) {
    // Waiting plays pause and resume with the samples, not with the streams.
    sDelayedPaused = pauseSamples;
    for (xSndVoiceInfo& v : gSnd.voice) {
        if (!(v.flags & SND_FLAG_INUSE)) continue;
        iSndPause(v.handle, (v.flags & SND_FLAG_STREAM) ? pauseStreams : pauseSamples);
    }
}

// The mask has one bit per category, so game and dialog together are 3 and music alone is 4.
// Waiting plays keep counting down.
void xSndPauseCategory(uint32_t categoryMask, uint32_t pause) {
    for (xSndVoiceInfo& v : gSnd.voice)
        if ((v.flags & SND_FLAG_INUSE) && (categoryMask & (1u << v.category))) iSndPause(v.handle, pause);
}

void xSndStopAll(uint32_t categoryMask) {
    for (xSndVoiceInfo& v : gSnd.voice)
        if ((v.flags & SND_FLAG_INUSE) && (categoryMask & (1u << v.category))) iSndStop(v.handle);
    // The waiting plays are dropped whatever their category.
    clearDelayed();
    sDelayedPaused = 0;
}

// Pauses first, so that the update which follows starts no waiting play.
void xSndSuspend() {
    xSndPauseAll(1, 1);
    sDelayedPaused = 1;
    xSndUpdate();
}

void xSndResume() {
    xSndPauseAll(0, 0);
    sDelayedPaused = 0;
}

void xSndSetCategoryVol(sound_category category, float volume) {
    if (category >= 0 && category < SND_CAT_NUM_CATEGORIES) gSnd.categoryVolFader[category] = volume;
}

// Copies the matrix, which the caller need not keep. A null matrix or another type is ignored and
// the last one stays in force, and the type check also bounds the array index.
void xSndSetListenerData(sound_listener_type type, const xMat4x3* matrix) {
    if (matrix && (type == SND_LISTENER_CAMERA || type == SND_LISTENER_PLAYER)) gSnd.listenerMat[type] = *matrix;
}

void xSndSelectListenerMode(sound_listener_game_mode mode) { gSnd.listenerMode = mode; }

// In player mode the listener hears from one unit above the player in y but faces the way the
// camera does; in camera mode both come from the camera.
void xSndCalculateListenerPosition() {
    const xMat4x3& camera = gSnd.listenerMat[SND_LISTENER_CAMERA];
    if (gSnd.listenerMode == SND_LISTENER_MODE_PLAYER) {
        gSnd.right = camera.right;
        gSnd.up = camera.up;
        gSnd.at = camera.at;
        gSnd.pos = gSnd.listenerMat[SND_LISTENER_PLAYER].pos;
        gSnd.pos.y += 1.0f;
    } else if (gSnd.listenerMode == SND_LISTENER_MODE_CAMERA) {
        gSnd.right = camera.right;
        gSnd.up = camera.up;
        gSnd.at = camera.at;
        gSnd.pos = camera.pos;
    }
}

void xSndProcessSoundPos(const xVec3* in, xVec3* out) {
    *out = *in;
    // Camera mode uses the source position as it is.
    if (gSnd.listenerMode != SND_LISTENER_MODE_PLAYER) return;
    const xVec3& player = gSnd.listenerMat[SND_LISTENER_PLAYER].pos;
    const xVec3& camera = gSnd.listenerMat[SND_LISTENER_CAMERA].pos;
    const float dp = xVec3Dist(in, &player);
    const float dc = xVec3Dist(in, &camera);
    // Only a source nearer to the camera than to the player is moved, towards the player. At 10
    // units from the player and 4 from the camera, t is 7 / 10, so it is heard 7 units from the
    // player.
    if (dc >= dp || dp <= 0.0f) return;
    // Heard half-way between: along player -> source, at (dp + dc) / 2.
    const float t = (dp + dc) * 0.5f / dp;
    out->x = player.x + (in->x - player.x) * t;
    out->y = player.y + (in->y - player.y) * t;
    out->z = player.z + (in->z - player.z) * t;
}

// A following voice takes its position from posPtr first, then from a parent that is an xVec3,
// then from an entity. A disabled entity ends the following for good: the sound stays where it
// was, even if the entity is enabled again.
void xSndInternalUpdateVoicePos(xSndVoiceInfo* v) {
    if (!(v->flags & SND_FLAG_INUSE) || !(v->flags & SND_FLAG_3D)) return;
    if (v->flags & SND_FLAG_FOLLOW) {
        if (v->posPtr) {
            v->pos = *v->posPtr;
        } else if (v->parent && (v->flags & SND_FLAG_PARENT_IS_POS)) {
            // Clears the two low bits of the address, which are already zero in an aligned vector
            // of floats.
            v->pos = *reinterpret_cast<const xVec3*>(v->parent & ~uintptr_t(3));
        } else if (v->parent) {
            const xEnt* ent = reinterpret_cast<const xEnt*>(v->parent);
            if (xSndEntEnabled(ent))
                v->pos = *xEntGetPos(ent);
            else
                v->flags &= ~SND_FLAG_FOLLOW;
        }
    }
    // The result goes to actualPos and pos stays raw, so the pull towards the player does not
    // build up over repeated updates.
    xSndProcessSoundPos(&v->pos, &v->actualPos);
}

// A delay of 0.05 at steps of 0.016 goes 0.034, 0.018, 0.002 and then below zero, so the sound
// starts on the fourth update.
void xSndDelayedUpdate() {
    if (sDelayedPaused) return;
    const float dt = xSndFrameTime();
    for (DelayedPlay& d : sDelayedSnd) {
        if (d.delay <= 0.0f) continue;
        d.delay -= dt;
        if (d.delay > 0.0f) continue;
        // Frees the slot before the play, which is passed a delay of 0 so that it starts instead
        // of queuing again.
        d.delay = 0.0f;
        xSndPlayInternal(d.id, d.vol, d.pitch, d.priority, d.flags, d.parentID, d.parentEnt, d.pos, d.innerRadius,
                         d.outerRadius, d.category, 0.0f);
    }
}

// Reserves one streaming voice for an owner, trying the least disruptive choice first: a free
// voice, a stealable one, one of the given category, then with steal one that does not loop. A
// category of -1 skips the third choice. The owner must be non-zero, because 0 marks an unlocked
// voice.
bool xSndStreamLock(uint32_t owner, sound_category category, bool steal) {
    xSndVoiceInfo* voices = gSnd.voice;
    for (uint32_t i = 0; i < SND_STREAM_VOICES; ++i)
        if (voices[i].lockOwner == owner) return true;
    auto take = [&](auto&& test, bool stop) {
        for (uint32_t i = 0; i < SND_STREAM_VOICES; ++i) {
            xSndVoiceInfo& v = voices[i];
            // A voice locked by another owner is passed over in each round.
            if (v.lockOwner || !test(v)) continue;
            if (stop) iSndStop(v.handle);
            v.lockOwner = owner;
            return true;
        }
        return false;
    };
    if (take([](const xSndVoiceInfo& v) { return !(v.flags & SND_FLAG_INUSE); }, false)) return true;
    if (take([](const xSndVoiceInfo& v) { return (v.flags & SND_FLAG_STEALABLE_STREAM) != 0; }, false)) return true;
    if (category != -1 && take([&](const xSndVoiceInfo& v) { return v.category == category; }, true)) return true;
    if (steal && take([](const xSndVoiceInfo& v) { return !(v.flags & SND_FLAG_LOOP); }, true)) return true;
    return false;
}

// A lock can be granted on a voice that is still in use, so the owner waits here until it falls
// free. It is also false for an owner without a lock.
bool xSndStreamReady(uint32_t owner) {
    for (uint32_t i = 0; i < SND_STREAM_VOICES; ++i)
        if (gSnd.voice[i].lockOwner == owner) return !(gSnd.voice[i].flags & SND_FLAG_INUSE);
    return false;
}

// An owner holds at most one voice, so the first match ends the search. Its sound is not stopped.
void xSndStreamUnlock(uint32_t owner) {
    for (uint32_t i = 0; i < SND_STREAM_VOICES; ++i) {
        if (gSnd.voice[i].lockOwner == owner) {
            gSnd.voice[i].lockOwner = 0;
            return;
        }
    }
}

void xSndSetEnvironmentalEffect(int effect) {
    // Values other than 0 and 1 are ignored.
    if (effect == 0 || effect == 1) iSndSetEnvironmentalEffect(effect);
}
void xSndStartStereo(uint32_t id1, uint32_t id2, float pitch) { iSndStartStereo(id1, id2, pitch); }
void xSndSetExternalCallback(void (*callback)(uint32_t)) { iSndSetExternalCallback(callback); }
