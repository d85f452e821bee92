/*
 * Turns play and stop events on level sound objects into sound system calls, and keeps the
 * returned handle so that the sound can be stopped or its end noticed. Ordinary objects sound at
 * once from the event handler; environmental streams merely get a wanted bit set or cleared there,
 * and the per-frame function then keeps at most one of them playing. An object must go through
 * init before it gets events, as init places the handler, the links and the squared range.
 */
#include "engine/sfx/xSFX.h"

#include "engine/asset/xMarker.h"
#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/game_services.h"
#include "engine/math/xMath.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/package/xpkrformat.h"
#include "engine/sound/xSnd.h"


xSFX* s_managedEnvSFX = nullptr;

namespace {

constexpr uint32_t kMarkerType = xPkrCode("MRKR");
constexpr float kVolumeScale = 0.77f;

bool isEnvStream(const xSFX* t) { return (t->asset->sfxFlags & XSFX_ENV_STREAM) != 0; }

// The bit is kept in the asset itself, so init has to clear it. The ~ widens to int, hence the
// cast back to 16 bits.
void setWanted(xSFX* t, bool on) {
    if (on)
        t->asset->sfxFlags |= XSFX_WANTED;
    else
        t->asset->sfxFlags &= static_cast<uint16_t>(~XSFX_WANTED);
}


void play(xSFX* t) {
    const xSFXAsset* a = t->asset;
    // Volume 50 gives 0.77 * 50 / 100 = 0.385, and a full 100 gives 0.77.
    const float vol = kVolumeScale * float(a->volume) / 100.0f;
    const float pitch = float(a->freq) * a->freqm;
    const uint32_t priority = a->priority;
    const uint32_t flags = xSFXConvertFlags(a->sfxFlags);

    if (!(a->sfxFlags & XSFX_POSITIONAL)) {
        t->sndHandle = xSndPlay(a->soundID, vol, pitch, priority, flags, 0, SND_CAT_GAME, 0.0f);
        if (t->sndHandle && (a->sfxFlags & XSFX_PLAYER_SPEECH)) zEntPlayer_SNDNotifyPlaying(t->sndHandle);
        return;
    }
    // Cleared before the attached cases, whose early returns would otherwise leave the handle of
    // an earlier sound.
    t->sndHandle = 0;
    if (!(a->sfxFlags & XSFX_ATTACHED)) {
        t->sndHandle = xSndPlay3D(a->soundID, vol, pitch, priority, flags, &a->pos, a->innerRadius, a->outerRadius,
                                  SND_CAT_GAME, 0.0f);
        return;
    }
    st_PKR_ASSET_TOCINFO info{};
    if (!xSTGetAssetInfo(a->attachID, &info)) return;
    if (info.typeref && info.typeref->typetag == kMarkerType) {
        xVec3 at;
        if (xMarkerPosition(info.mempos, info.size, &at))
            t->sndHandle = xSndPlay3D(a->soundID, vol, pitch, priority, flags, &at, a->innerRadius, a->outerRadius,
                                      SND_CAT_GAME, 0.0f);
        return;
    }
    // Whatever is not a marker is looked up as a scene object: an entity with a model is handed
    // over itself, other objects fall back to the asset's own position, and an unknown id plays
    // nothing.
    const xBase* target = zSceneFindObject(a->attachID);
    if (!target) return;
    const xEnt* ent = (target->flags & XBASE_ENTITY) ? reinterpret_cast<const xEnt*>(target) : nullptr;
    if (ent && ent->model)
        t->sndHandle = xSndPlay3D(a->soundID, vol, pitch, priority, flags, ent, a->innerRadius, a->outerRadius,
                                  SND_CAT_GAME, 0.0f);
    else
        t->sndHandle = xSndPlay3D(a->soundID, vol, pitch, priority, flags, &a->pos, a->innerRadius, a->outerRadius,
                                  SND_CAT_GAME, 0.0f);
}

}  // namespace

int32_t xSFXAssetLayout(uint8_t* data, uint32_t size) {
    // sfxFlags and freq; freqm, the sound and the attach target; four bytes;
    // the position and the two radii.
    static const xSwapField fields[] = {{2, 2}, {4, 3}, {1, 4}, {4, 5}};
    // The fields add up to 4 + 12 + 4 + 20 = 40 bytes after the base, which makes the 48 returned
    // below.
    if (!xSwapRecord(data + sizeof(xBaseAsset), size - sizeof(xBaseAsset), fields, 4)) return -1;
    return sizeof(xSFXAsset);
}

void xSFXInit(void* object, void* asset) { xSFXInit(static_cast<xSFX*>(object), static_cast<xSFXAsset*>(asset)); }

void xSFXInit(xSFX* t, xSFXAsset* asset) {
    xBaseInit(&t->base, &asset->base);
    t->base.eventHandler = xSFXEventCB;
    // The links start right behind the 48-byte asset. They must be set before xSFXWillSendDone
    // walks them.
    t->base.links = t->base.linkCount ? reinterpret_cast<const xLinkAsset*>(asset + 1) : nullptr;
    t->asset = asset;
    if (xSFXWillSendDone(t)) asset->sfxFlags |= XSFX_SENDS_DONE;
    setWanted(t, false);
    t->sndHandle = 0;
    t->outerRadius2 = asset->outerRadius * asset->outerRadius;
}

bool xSFXWillSendDone(const xSFX* t) {
    for (uint32_t i = 0; t->base.links && i < t->base.linkCount; ++i)
        if (t->base.links[i].sourceEvent == eEventDone) return true;
    return false;
}

void xSFXSave(xSFX* t, xSerial* s) { xBaseSave(&t->base, s); }

void xSFXLoad(xSFX* t, xSerial* s) { xBaseLoad(&t->base, s); }

void xSFXReset(xSFX* t) { xBaseReset(&t->base, &t->asset->base); }

int32_t xSFXEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase*) {
    xSFX* t = reinterpret_cast<xSFX*>(to);
    switch (toEvent) {
    case eEventReset:
        xSFXReset(t);
        break;
    case eEventPlayMaybe: {
        const uint32_t r = xrand() % 100;
        // The parameter is the percentage of plays to skip: r runs from 0 to 99, so 30 lets 70 of
        // the 100 values through. Without a parameter the sound is always played.
        if (!(float(r) >= (toParam ? toParam[0] : 0.0f))) break;
        [[fallthrough]];
    }
    case eEventPlay:
        setWanted(t, true);
        if (!isEnvStream(t)) xSFXPlay(t);
        break;
    case eEventStop:
        if (t->sndHandle) {
            setWanted(t, false);
            // For an environmental stream the cleared bit is enough: the next per-frame choice
            // passes it over and stops it.
            if (!isEnvStream(t)) xSFXStop(t);
        }
        break;
    default:  // Pause among them: a sound object has nothing to hold
        break;
    }
    return 1;
}

void xSFXPlay(xSFX* t) { play(t); }

void xSFXStop(xSFX* t) {
    xSndStop(t->sndHandle);
    t->sndHandle = 0;
}

void xSFXUpdate(xSFX* t) {
    if (!(t->asset->sfxFlags & XSFX_SENDS_DONE) || !t->sndHandle || xSndIDIsPlaying(t->sndHandle)) return;
    // Handle and wanted bit are cleared before Done goes out, so a link that plays this object
    // again is not undone afterwards.
    t->sndHandle = 0;
    setWanted(t, false);
    zEntEvent(&t->base, &t->base, eEventDone);
}

uint32_t xSFXConvertFlags(uint32_t sfxFlags) { return (sfxFlags & XSFX_LOOP) ? uint32_t(SND_FLAG_LOOP) : 0u; }

void xSFXUpdateEnvironmentalStreamSounds(xSFX* sfx, uint32_t count) {
    // The stream chosen in another scene's array is gone with that scene.
    if (s_managedEnvSFX && (!sfx || s_managedEnvSFX < sfx || s_managedEnvSFX >= sfx + count)) s_managedEnvSFX = nullptr;
    if (!sfx) return;
    // Runs before the choice, because a finished sound with a Done link drops its wanted bit here
    // and must not be chosen again.
    for (uint32_t i = 0; i < count; ++i)
        if (sfx[i].asset) xSFXUpdate(&sfx[i]);

    xSFX* best = nullptr;
    float bestDist2 = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        xSFX* t = &sfx[i];
        if (!t->asset) continue;  // a refused asset's empty record
        const uint16_t f = t->asset->sfxFlags;
        if (!(f & XSFX_ENV_STREAM) || !(f & XSFX_WANTED)) continue;
        xVec3 heard;
        xSndProcessSoundPos(&t->asset->pos, &heard);
        const float d2 = xVec3Dist2(&heard, &gSnd.pos);
        if (!(d2 <= t->outerRadius2)) continue;
        if (!best || t->asset->priority > best->asset->priority ||
            (t->asset->priority == best->asset->priority && d2 < bestDist2)) {
            best = t;
            bestDist2 = d2;
        }
    }
    // An unchanged choice is left to play on; starting it again each frame would cut it off.
    if (best == s_managedEnvSFX) return;
    if (s_managedEnvSFX) {
        xSFXStop(s_managedEnvSFX);
        s_managedEnvSFX = nullptr;
    }
    if (best) {
        s_managedEnvSFX = best;
        xSFXPlay(best);
    }
}

void xSFXEnvironmentalStreamSceneExit() { s_managedEnvSFX = nullptr; }
