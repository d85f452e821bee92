// The common NPC's sounds on its four channels, its held-back sounds, and
// its side of the third character's lasso.
#include <algorithm>
#include <string_view>

#include "engine/anim/xAnim.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/sfx/xSFX.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetAnimTable.h"
#include "game/fx/zLasso.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCSndTable.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr float kInnerRadius = 2.0f;
constexpr float k3DVolume = 0.77f;
// SndStart picks a step with xrand() % 7, so that modulus must follow the length of this list.
constexpr int32_t kPitchSteps[] = {-5, -4, -3, -2, -1, 0, 1};

const NPCSndTrax* ownList(const zNPCCommon* npc) {
    return npc->config ? static_cast<const NPCSndTrax*>(npc->config->soundTables[0]) : nullptr;
}
const NPCSndTrax* sharedList(const zNPCCommon* npc) {
    return npc->config ? static_cast<const NPCSndTrax*>(npc->config->soundTables[1]) : nullptr;
}
float soundRange(const zNPCCommon* npc) { return npc->config ? npc->config->soundRadius : 30.0f; }

}  // namespace

// Returns the sound's handle, or 0 when the NPC is too far from the camera, a required channel is
// busy, the id is 0 or the play call yields none. Null props fall back to those of NPC_STYP_BOGUS.
uint32_t zNPCCommon::SndStart(uint32_t soundId, const NPCSndProp* props, float range) {
    if (!props) props = NPCS_SndFindProps(NPC_STYP_BOGUS);
    const uint32_t flags = props->flags & 0xFFFFFF;
    const xVec3 d = globals.camera.mat.pos - *Pos();
    if (d.length2() > range * range) return 0;
    if ((flags & NPC_SNDPROP_NEEDCHAN1) && SndChanIsBusy(1)) return 0;
    if ((flags & NPC_SNDPROP_NEEDCHAN3) && SndChanIsBusy(3)) return 0;
    float volume = 0.85f;
    uint32_t priority = 125;
    // The first flag set wins, loud before normal before quiet; with none, 0.85 and 125 stand. The
    // 3D branches scale by 0.77 again, so a quiet 3D sound plays at 0.539.
    if (flags & NPC_SNDPROP_LOUD) {
        volume = 1.0f;
        priority = 130;
    } else if (flags & NPC_SNDPROP_NORMAL) {
        volume = 0.85f;
        priority = 125;
    } else if (flags & NPC_SNDPROP_QUIET) {
        volume = 0.7f;
        priority = 121;
    }
    const float pitch = (flags & NPC_SNDPROP_RANDPITCH) ? float(kPitchSteps[xrand() % 7]) : 0.0f;
    const uint32_t playFlags = (flags & NPC_SNDPROP_MANYCOPIES) ? 0u : uint32_t(SND_FLAG_ONE_PER_PARENT);
    const int32_t channel = int32_t(flags & NPC_SNDPROP_CHANNEL);
    uint32_t handle = 0;
    if (soundId) {
        if (flags & NPC_SNDPROP_2D) {
            handle = xSndPlay(soundId, volume, pitch, priority, playFlags, base.id + uint32_t(channel), SND_CAT_GAME,
                              0.0f);
        } else if (flags & NPC_SNDPROP_PLACED) {
            const xVec3 at = *Pos();
            handle = xSndPlay3D(soundId, volume * k3DVolume, pitch, priority, playFlags, &at, kInnerRadius, range,
                                SND_CAT_GAME, 0.0f);
        } else {
            handle = xSndPlay3D(soundId, volume * k3DVolume, pitch, priority, playFlags, static_cast<const xEnt*>(this),
                                kInnerRadius, range, SND_CAT_GAME, 0.0f);
        }
        // A failed start keeps the old handle. A successful one overwrites it without stopping the
        // earlier sound, so a caller that wants that sound ended kills the channel first, as
        // SndPlayFromSFX does.
        if (handle) sndChannel[channel] = handle;
    }
    // Runs even when the handle is 0, but not after the early returns: a sound refused for range
    // or a busy channel does not report its type as played.
    NPCS_SndTypePlayed(props->sndtype, props->delay);
    return handle;
}

int32_t zNPCCommon::SndPlayRandom(int32_t kind) {
    const en_NPC_SOUND k = en_NPC_SOUND(kind);
    if (!NPCS_SndOkToPlay(k)) return 0;
    const NPCSndProp* props = NPCS_SndFindProps(k);
    const uint32_t id = NPCS_SndPickSimilar(k, ownList(this), sharedList(this));
    if (!id) return 0;
    return SndStart(id, props, soundRange(this)) ? 1 : 0;
}

// Returns -1 for a null sound or a type that may not play now, leaving *handle untouched.
// Otherwise it returns 1 even if SndStart gave 0, so only the handle tells whether a sound
// started.
int32_t zNPCCommon::SndPlayFromAFX(const zAnimFxSound* afx, uint32_t* handle) {
    if (!afx) return -1;
    const en_NPC_SOUND kind = NPCS_SndTypeFromHash(afx->ID, ownList(this), sharedList(this));
    if (!NPCS_SndOkToPlay(kind)) return -1;
    // An ID that resolves to NPC_STYP_BOGUS is itself played as the sound id; any other type gets
    // a pick from the two lists.
    const uint32_t id = kind == NPC_STYP_BOGUS ? afx->ID : NPCS_SndPickSimilar(kind, ownList(this), sharedList(this));
    const uint32_t h = SndStart(id, NPCS_SndFindProps(kind), soundRange(this));
    if (handle) *handle = h;
    return 1;
}

int32_t zNPCCommon::SndPlayFromSFX(xSFX* sfx, uint32_t* handle) {
    if (!sfx || !sfx->asset) return 0;
    SndKillSounds(2, 0);
    const float range = std::min(sfx->asset->outerRadius, soundRange(this));
    const uint32_t h = SndStart(sfx->asset->soundID, NPCS_SndFindProps(NPC_STYP_XSFXTALK), range);
    if (handle) *handle = h;
    return h != 0;
}

int32_t zNPCCommon::SndIsAnyPlaying() {
    for (int32_t c = 0; c < 4; ++c)
        if (SndChanIsBusy(c)) return 1;
    return 0;
}

// The unsigned modulo keeps the index in 0 to 3: 5 reads channel 1 and -1 reads channel 3. A
// handle whose sound has ended stays stored but counts as free.
int32_t zNPCCommon::SndChanIsBusy(int32_t channel) {
    const uint32_t h = sndChannel[uint32_t(channel) % 4];
    return h && xSndIsPlayingByHandle(h) ? 1 : 0;
}

void zNPCCommon::SndKillSounds(int32_t channel, int32_t all) {
    for (int32_t c = 0; c < 4; ++c) {
        if (!all && c != int32_t(uint32_t(channel) % 4)) continue;
        if (sndChannel[c]) xSndStop(sndChannel[c]);
        sndChannel[c] = 0;
    }
}

// A slot is free while its sndType is NPC_STYP_BOGUS, so kind must be another type. Returns 0 and
// drops the request when no slot is free.
int32_t zNPCCommon::SndQueue(uint32_t soundId, int32_t kind, float delay, float range) {
    for (zNPCSndQueue& q : sndQueue) {
        if (q.sndType != NPC_STYP_BOGUS) continue;
        q = {soundId, kind, delay, range};
        npcFlags |= NPC_FLAG_SOUND_QUEUE;
        return 1;
    }
    return 0;
}

int32_t zNPCCommon::SndQueUpdate(float dt) {
    int32_t waiting = 0;
    for (zNPCSndQueue& q : sndQueue) {
        if (q.sndType == NPC_STYP_BOGUS) continue;
        q.tmr_delay -= dt;
        if (q.tmr_delay > 0.0f) {
            ++waiting;
            continue;
        }
        // The slot is freed whether or not SndStart plays, so a sound out of range at this moment
        // is dropped, not retried.
        SndStart(q.sndDirect, NPCS_SndFindProps(en_NPC_SOUND(q.sndType)), q.radius);
        q.sndType = NPC_STYP_BOGUS;
    }
    if (waiting)
        npcFlags |= NPC_FLAG_SOUND_QUEUE;
    else
        npcFlags &= ~NPC_FLAG_SOUND_QUEUE;
    return waiting;
}

// The lasso.

int32_t zNPCCommon::LassoInit() {
    lassoRecord = PRIV_GetLassoData();
    if (!lassoRecord) return 0;
    *lassoRecord = zNPCLassoInfo{};
    lassoRecord->stage = 1;
    lassoRecord->lassoee = this;
    return 1;
}

// Needs the record from LassoInit, and must come before LassoSetup, which reads the models and
// states gathered here.
int32_t zNPCCommon::LassoUseGuides(int32_t grabIndex, int32_t holdIndex) {
    if (!lassoRecord) return 0;
    xModelInstance* grab = ModelAtomicFind(grabIndex, -1, nullptr);
    xModelInstance* hold = ModelAtomicFind(holdIndex, -1, nullptr);
    lassoRecord->grabGuideModel = grab;
    lassoRecord->holdGuideModel = hold;
    return LassoGetAnims(grab, hold);
}

int32_t zNPCCommon::LassoGetAnims(xModelInstance* grab, xModelInstance* hold) {
    if (!lassoRecord || !grab || !hold) return 0;
    // A guide without an animation borrows the other's; if neither has one, both share the first
    // in the model chain whose table is named LassoGuides.
    if (grab->anim && !hold->anim)
        hold->anim = grab->anim;
    else if (hold->anim && !grab->anim)
        grab->anim = hold->anim;
    if (!grab->anim) {
        for (xModelInstance* m = model; m; m = m->next) {
            if (m->anim && m->anim->table && m->anim->table->name &&
                std::string_view(m->anim->table->name) == "LassoGuides") {
                grab->anim = m->anim;
                hold->anim = m->anim;
                break;
            }
        }
    }
    xAnimTable* table = grab->anim ? grab->anim->table : nullptr;
    lassoRecord->grabGuideAnim = table ? xAnimTableGetStateID(table, xStrHash("LassoGuide_Grab01")) : nullptr;
    lassoRecord->holdGuideAnim = table ? xAnimTableGetStateID(table, xStrHash("LassoGuide_Hold01")) : nullptr;
    return lassoRecord->grabGuideAnim && lassoRecord->holdGuideAnim;
}

// Unless both models and both states are present, the lasso bit is cleared and GimmeLassInfo
// returns null.
void zNPCCommon::LassoSetup() {
    zNPCLassoInfo* r = lassoRecord;
    if (r && r->grabGuideModel && r->holdGuideModel && r->grabGuideAnim && r->holdGuideAnim) {
        zLasso_AddGuide(this, r->grabGuideAnim, r->grabGuideModel);
        zLasso_AddGuide(this, r->holdGuideAnim, r->holdGuideModel);
        // The guides are not drawn, but stay evaluated so that their poses are still computed.
        for (xModelInstance* m : {r->grabGuideModel, r->holdGuideModel})
            m->flags = uint16_t((m->flags & ~kModelRender) | kModelEvaluate);
        vulnerability |= NPC_VULN_LASSO;
    } else {
        vulnerability &= ~NPC_VULN_LASSO;
    }
}

// Puts the chosen guide, 1 for grab or 2 for hold, into its state at the NPC's current animation
// time; other values do nothing.
void zNPCCommon::LassoSyncAnims(int32_t which) {
    zNPCLassoInfo* r = lassoRecord;
    if (!r) return;
    xModelInstance* part = which == 1 ? r->grabGuideModel : (which == 2 ? r->holdGuideModel : nullptr);
    xAnimState* state = which == 1 ? r->grabGuideAnim : (which == 2 ? r->holdGuideAnim : nullptr);
    if (part && state && part->anim && part->anim->single) xAnimPlaySetState(part->anim->single, state, AnimTimeCurrent());
}

zNPCLassoInfo* zNPCCommon::GimmeLassInfo() { return (vulnerability & NPC_VULN_LASSO) ? lassoRecord : nullptr; }

// Once the stage is 0, only event 0 leaves it: after event 5, event 2 is ignored until event 0
// sets stage 1 again. Event 3 never changes the stage.
void zNPCCommon::LassoNotify(int32_t event) {
    zNPCLassoInfo* r = lassoRecord;
    if (!r || event == 3 || (r->stage == 0 && event != 0)) return;
    switch (event) {
    case 0: r->stage = 1; break;
    case 1: r->stage = 0; break;
    case 2: r->stage = 2; break;
    case 4: r->stage = 3; break;
    case 5: r->stage = 0; break;
    default: break;
    }
}
