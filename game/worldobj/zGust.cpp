/*
 * Blows entities about while they touch active gust volumes, and emits the dust or debris that
 * shows the wind. zGustInit fills the shared array from the assets, and zGustSetup then looks up
 * volumes and emitters, so it must run once the scene's objects can be found. After that,
 * zGustUpdateEnt moves one entity using its record of up to four gusts, while zGustUpdateFX runs
 * the particles separately. Both pass over gusts that are switched off.
 */
#include "game/worldobj/zGust.h"

#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/particles/xParEmitter.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/fx/zParCmd.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zOwnerArray.h"
#include "game/worldobj/zVolume.h"

#include <cmath>
#include <cstring>

namespace {
constexpr uint32_t kAssetType = 0x47555354;  // 'GUST'
constexpr uint32_t kOn = 38, kOff = 39, kToggle = 15;
constexpr float kParticleWait = 0.15f;
constexpr float kStep = 1.0f / 30.0f;
zOwnerArray<zGust> sArray;
xParEmitter* sGustDustEmitter = nullptr;
xParEmitter* sGustDebrisEmitter = nullptr;
// The player's push record (its frame effect carries none).
zGustData sPlayerData;

// Null selects the single player record, so any other entity needs a record of its own or its
// slots would mix with the player's.
zGustData* dataOf(void* data) { return data ? static_cast<zGustData*>(data) : &sPlayerData; }

bool touches(xEnt* ent, const zGust* g) {
    if (!g->volume) return false;
    xCollis c = {};
    xBoundHitsBound(&ent->bound, g->volume->GetBound(), &c);
    return (c.flags & k_HIT_IT) != 0;
}

// A gust touching anew takes the first free slot, else the weakest one.
int slotFor(const zGustData* d) {
    int weakest = 0;
    for (int i = 0; i < 4; ++i) {
        if (!d->g[i]) return i;
        // Strengths are compared without sign because a gust that is fading out holds a negative
        // one.
        if (std::fabs(d->lerp[i]) < std::fabs(d->lerp[weakest])) weakest = i;
    }
    return weakest;
}

void UpdateGustFX(zGust* g, float dt) {
    const zGustAsset* a = g->asset;
    if (a->partMod <= 0.0f) return;
    g->debris_timer -= dt;
    if (g->debris_timer > 0.0f) return;
    // An effect id replaces the gust's own volume. If that id gave no volume, nothing is emitted;
    // there is no fallback.
    xVolume* vol = a->effectID ? g->fx_volume : g->volume;
    if (!vol) return;
    const xBox& box = vol->GetBound()->box.box;
    const xVec3 ext = box.upper - box.lower;
    const int32_t area = int32_t(ext.x * ext.z);
    if (area > 1000) {
        // A footprint over 1000 is too large to fill, so the wait becomes long enough to stop the
        // effect in practice. Turning the gust on or toggling it restores the short wait.
        g->debris_timer = 1e6f;
        return;
    }
    // One particle per 32 units of footprint, held between 1 and 5: a 10 by 10 box gives 3, a 4 by
    // 5 box gives 1 and a 20 by 25 box gives 5.
    int32_t n = area / 32;
    n = n < 1 ? 1 : (n > 5 ? 5 : n);
    g->debris_timer = kParticleWait + kParticleWait * xurand();
    xParEmitter* em = (a->flags & ZGUST_DUST) ? sGustDustEmitter : sGustDebrisEmitter;
    if (!em) return;
    xParEmitterCustomSettings info = {};
    info.custom_flags = XPAREMIT_CUSTOM_POS | XPAREMIT_CUSTOM_VEL | XPAREMIT_CUSTOM_LIFE;
    for (int32_t i = 0; i < n; ++i) {
        float life;
        if (!a->effectID) {
            info.pos = {box.lower.x + ext.x * xurand(), box.lower.y, box.lower.z + ext.z * xurand()};
            info.vel = {0.0f, 5.0f, 0.0f};
            // Long enough to rise twice the box height at speed 5: a height of 10 gives 4 seconds,
            // before partMod scales it.
            life = 2.0f * ext.y / 5.0f;
        } else {
            info.pos = {box.lower.x + ext.x * xurand(), box.lower.y + ext.y * xurand(), box.lower.z + ext.z * xurand()};
            info.vel = a->vel * 1.5f;
            life = 7.5f * a->fade;
        }
        life *= a->partMod;
        info.life.val[0] = info.life.val[1] = life;
        xParEmitterEmitCustom(em, kStep, &info);
    }
}

}  // namespace

void zGustInit() {
    sArray.init(kAssetType, 28);
    for (uint16_t i = 0; i < sArray.count; ++i) {
        uint32_t size = 0;
        void* asset = xSTFindAssetByType(kAssetType, i, &size);
        zGust* g = &sArray.items[i];
        // The size must reach the offset where the links begin, or the fixed fields could not all
        // be read. Later loops test g->asset to pass over records not set up here.
        if (asset && g->base.id && size >= kGustLinksAt) zGustInit(g, static_cast<const zGustAsset*>(asset));
    }
    // Drops gust pointers left from an earlier set-up, which may no longer match the array.
    sPlayerData = {};
}

void zGustInit(zGust* g, const zGustAsset* asset) {
    xBaseInit(&g->base, &asset->base);
    g->base.eventHandler = zGustEventCB;
    g->asset = asset;
    // A working copy: on, off and toggle change this one, and zGustReset restores it from the
    // asset.
    g->flags = asset->flags;
    g->base.links = g->base.linkCount
                        ? reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(asset) + kGustLinksAt)
                        : nullptr;
    g->debris_timer = kParticleWait;
}

zGust* zGustGetGust(uint16_t n) { return sArray.get(n); }

uint16_t zGustCount() { return sArray.count; }

void zGustTurnOn(zGust* g) {
    g->flags |= ZGUST_ON;
    g->debris_timer = kParticleWait;
}
void zGustTurnOff(zGust* g) { g->flags &= ~ZGUST_ON; }
void zGustToggleOn(zGust* g) {
    g->flags ^= ZGUST_ON;
    g->debris_timer = kParticleWait;
}

void zGustReset(zGust* g) {
    if (!g->asset) return;
    xBaseReset(&g->base, &g->asset->base);
    g->flags = g->asset->flags;
}

int32_t zGustEventCB(xBase*, xBase* to, uint32_t toEvent, const float*, xBase*) {
    zGust* g = reinterpret_cast<zGust*>(to);
    if (!g->asset) return 1;
    switch (toEvent) {
    case kOn: zGustTurnOn(g); break;
    case kOff: zGustTurnOff(g); break;
    case kToggle: zGustToggleOn(g); break;
    case eEventReset: zGustReset(g); break;
    default: break;
    }
    return 1;
}

void zGustUpdateFX(float dt) {
    for (uint16_t i = 0; i < sArray.count; ++i) {
        zGust* g = &sArray.items[i];
        if (g->asset && (g->flags & ZGUST_ON)) UpdateGustFX(g, dt);
    }
}

// The sign of lerp tells the phase and its size the strength: 0 up to 1 while fading in, -1 up to
// 0 while fading out. Gusts are first matched to slots, then the strengths advance, then the push
// is applied.
void zGustUpdateEnt(xEnt* ent, xScene*, float dt, void* data) {
    if (!sArray.count || !ent) return;
    zGustData* d = dataOf(data);
    for (uint16_t i = 0; i < sArray.count; ++i) {
        zGust* g = &sArray.items[i];
        // A gust without a volume blows nowhere.
        if (!g->asset || !(g->flags & ZGUST_ON) || !g->volume) continue;
        if (touches(ent, g)) {
            bool held = false;
            // A gust still fading out counts as held, so an entity that steps back in lets the
            // fade finish and picks the gust up afresh on a later call.
            for (zGust* s : d->g) held = held || s == g;
            if (!held) {
                const int k = slotFor(d);
                d->g[k] = g;
                d->lerp[k] = 1e-7f;
            }
        } else {
            // Fading out starts from full strength only. A gust left halfway through its fade-in
            // keeps rising to 1 and turns round on a later call.
            for (int k = 0; k < 4; ++k)
                if (d->g[k] == g && d->lerp[k] == 1.0f) {
                    d->lerp[k] = -1.0f;
                    break;
                }
        }
    }
    for (int k = 0; k < 4; ++k) {
        zGust* g = d->g[k];
        if (!g) continue;
        // A gust that was switched off lets go at once, without fading.
        if (!(g->flags & ZGUST_ON)) {
            d->g[k] = nullptr;
            d->lerp[k] = 0.0f;
            continue;
        }
        const float F = g->asset->fade;
        float& s = d->lerp[k];
        // Covers a fade time of 0 or one shorter than the step: the fade jumps to its end and the
        // division below is never reached with 0.
        if (dt >= F) {
            if (s >= 0.0f) {
                s = 1.0f;
            } else {
                d->g[k] = nullptr;
                s = 0.0f;
            }
        } else {
            const bool in = s >= 0.0f;
            s += dt / F;
            // The clamp must give exactly 1, because the test that starts the fade-out compares
            // for equality.
            if (in && s > 1.0f) s = 1.0f;
            // Reaching 0 from below ends the fade and frees the slot. With a fade of 2 and steps
            // of 0.5, a strength of -1 goes to -0.75, -0.5, -0.25 and then 0.
            if (!in && s >= 0.0f) {
                d->g[k] = nullptr;
                s = 0.0f;
            }
        }
    }
    d->gust_on = 0;
    for (int k = 0; k < 4; ++k) {
        if (!d->g[k]) continue;
        d->gust_on = 1;
        // Moves the model's frame directly: velocity (0,0,8), a step of 0.5 and strength -0.25
        // shift it by 1 along z. Overlapping gusts add up.
        if (ent->model) xModelGetFrame(ent->model)->pos += d->g[k]->asset->vel * (dt * std::fabs(d->lerp[k]));
    }
}

void zGustClearEffect(void* data) { *dataOf(data) = {}; }

// The base bit: enabled.
void zGustSave(zGust* o, xSerial* s) { xBaseSave(&o->base, s); }
void zGustLoad(zGust* o, xSerial* s) { xBaseLoad(&o->base, s); }

void zGustSetup() {
    for (uint16_t i = 0; i < sArray.count; ++i) {
        zGust* g = &sArray.items[i];
        if (!g->asset) continue;
        auto volume = [](uint32_t id) -> xVolume* {
            xBase* b = id ? zSceneFindObject(id) : nullptr;
            // The type check guards the cast. An id that names something else gives null, and a
            // gust without a volume then pushes nothing.
            return b && b->baseType == 29 ? reinterpret_cast<xVolume*>(b) : nullptr;
        };
        g->volume = volume(g->asset->volumeID);
        g->fx_volume = volume(g->asset->effectID);
    }
    // Either emitter may be missing; UpdateGustFX checks for null before it emits.
    sGustDustEmitter = zParEmitterFind(xStrHash("PAREMIT_GUST_DUST"));
    sGustDebrisEmitter = zParEmitterFind(xStrHash("PAREMIT_GUST_DEBRIS"));
}
