/*
 * Keeps the scene's lights in a fixed table of 32 and in a spatial partition, and drives their
 * colour effects. zLightResetAll has to run before the lights are made: it empties the table and
 * builds the partition that zLightInit inserts into. zLightResolveLinks then ties lights to the
 * objects they follow, and zLightUpdate moves them and runs their effect through the function
 * tables. zLightAddLocalEnv and zLightRemoveLocalEnv bracket the drawing of the level and share
 * the temporary list. zLightDestroyAll releases the platform lights at the end.
 */
#include "game/worldobj/zLight.h"


#include <cmath>

#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/math/xMath.h"
#include "platform/env/iEnv.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/shadow/xShadow.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zVolume.h"
#include "sdk/rw/rw.h"

namespace {

constexpr uint8_t kBaseLight = 37;
constexpr uint32_t kChangeAll = 31;

enum : uint32_t { kReset = 10, kOn = 38, kOff = 39 };

// Packed in creation order: the first sLightTotal entries are set and the rest are null.
_zLight* sLight[kLightMax];
uint32_t sLightTotal = 0;
_tagPartition sLightPart;
// Guards the partition calls. While it is false, new lights keep a true_idx of -1 and zLightUpdate
// leaves the partition alone.
bool sLightPartBuilt = false;
xVolume* sPartitionVolume = nullptr;
// The lights added to the world for the current render.
RpLight* sTemporary[kLightMax];
uint32_t gNumTemporaryLights = 0;
// Remembered so that the lights leave the same world they joined, even if the current scene has
// changed in between.
RpWorld* sTemporaryWorld = nullptr;

// The direction of the light a new shadow record gets.
const xVec3 sDefaultShadowVec = {0.0f, 1.0f, 0.0f};

// Gives null for a null object, another base type or a light without an asset, so callers need one
// test. The cast relies on base being the first member of _zLight.
_zLight* asLight(xBase* b)
{
    if (!b || b->baseType != kBaseLight) return nullptr;
    _zLight* l = reinterpret_cast<_zLight*>(b);
    return l->tasset ? l : nullptr;
}

// A fresh fraction: the low 16 bits of the random number over 65535.
float leGetRandom() { return float(xrand() & 0xFFFF) / 65535.0f; }

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The fourth channel is carried over from the light, so effects change only red, green and blue.
void setColor(_zLight* l, const float* rgb)
{
    const float c[4] = {rgb[0], rgb[1], rgb[2], l->light.color[3]};
    iLightSetColor(&l->light, c);
}

// Holds a colour until the timer runs out, then draws a new hold time and dims each channel by its
// own random 0.1 to 0.3. It starts from the asset's colour, not the current one, so the light
// doesn't drift darker: a channel stored as 0.8 lands between 0.5 and 0.7 each time.
void EffectFlicker(_zLight* l, float dt, float base, float range)
{
    zLightEffectData& d = *l->reg;
    d.timer -= dt;
    if (d.timer > 0.0f) return;
    d.timer = range * leGetRandom() + base;
    float c[3];
    for (int i = 0; i < 3; ++i) c[i] = clamp01(l->tasset->lightColor[i] - (0.1f + 0.2f * leGetRandom()));
    setColor(l, c);
}

// Moves the colour toward the target by at most the step a channel, never
// past it.
void leBlendToCol(float* out, const float* from, const float* to, float step)
{
    for (int i = 0; i < 3; ++i)
        out[i] = from[i] < to[i] ? std::fmin(from[i] + step, to[i]) : std::fmax(from[i] - step, to[i]);
}

// The hold time is base plus up to range: 0.2 to 0.5 seconds here, 0.05 to 0.25 for the plain
// flicker and 0 to 0.1 for the erratic one.
void zLightEffectFlickerSlow(_zLight* l, float dt) { EffectFlicker(l, dt, 0.2f, 0.3f); }
void zLightEffectFlicker(_zLight* l, float dt) { EffectFlicker(l, dt, 0.05f, 0.2f); }
void zLightEffectFlickerErratic(_zLight* l, float dt) { EffectFlicker(l, dt, 0.0f, 0.1f); }
// The strobe, dim, half-dim and random-colour effects change nothing.
void zLightEffectStrobeSlow(_zLight*, float) {}
void zLightEffectStrobe(_zLight*, float) {}
void zLightEffectStrobeFast(_zLight*, float) {}
void zLightEffectDimSlow(_zLight*, float) {}
void zLightEffectDim(_zLight*, float) {}
void zLightEffectDimFast(_zLight*, float) {}
void zLightEffectHalfDimSlow(_zLight*, float) {}
void zLightEffectHalfDim(_zLight*, float) {}
void zLightEffectHalfDimFast(_zLight*, float) {}
void zLightEffectRandomColSlow(_zLight*, float) {}
void zLightEffectRandomCol(_zLight*, float) {}
void zLightEffectRandomColFast(_zLight*, float) {}

// Picks a mostly green target four times a second and slides toward it at 3 units a second a
// channel. At a step of 1/30 second that is 0.1 a frame, so a swing of 0.5 takes five frames and
// ends before the next pick.
void zLightEffectCauldron(_zLight* l, float dt)
{
    zLightEffectData& d = *l->reg;
    d.timer -= dt;
    if (d.timer <= 0.0f) {
        d.timer = 0.25f;
        d.target[0] = 0.5f * leGetRandom();
        d.target[1] = 0.6f + 0.4f * leGetRandom();
        d.target[2] = 0.5f * leGetRandom();
    }
    float c[3];
    leBlendToCol(c, l->light.color, d.target, 3.0f * dt);
    setColor(l, c);
}

// A timer of 0 makes the next update pick a colour at once. Setting bit 0 turns the light on even
// when its asset doesn't start it on.
void zLightEffectInitFlicker(_zLight* l)
{
    l->reg->timer = 0.0f;
    l->flags |= 1;
}
void zLightEffectInitCauldron(_zLight* l)
{
    l->reg->timer = 0.0f;
    l->flags |= 1;
}
void zLightEffectInitStrobe(_zLight*) {}
void zLightEffectInitDim(_zLight*) {}
void zLightEffectInitHalfDim(_zLight*) {}
void zLightEffectInitRandomCol(_zLight*) {}

using EffectFn = void (*)(_zLight*, float);
using EffectInitFn = void (*)(_zLight*);
// Indexed by the asset's lightEffect; a null entry runs nothing. The order has to match
// sEffectInitFuncs, or an effect would run with another one's set-up.
const EffectFn sEffectFuncs[kLightEffectCount] = {
    nullptr,
    nullptr,
    zLightEffectFlickerSlow,
    zLightEffectFlicker,
    zLightEffectFlickerErratic,
    zLightEffectStrobeSlow,
    zLightEffectStrobe,
    zLightEffectStrobeFast,
    zLightEffectDimSlow,
    zLightEffectDim,
    zLightEffectDimFast,
    zLightEffectHalfDimSlow,
    zLightEffectHalfDim,
    zLightEffectHalfDimFast,
    zLightEffectRandomColSlow,
    zLightEffectRandomCol,
    zLightEffectRandomColFast,
    zLightEffectCauldron,
};
const EffectInitFn sEffectInitFuncs[kLightEffectCount] = {
    nullptr,
    nullptr,
    zLightEffectInitFlicker,
    zLightEffectInitFlicker,
    zLightEffectInitFlicker,
    zLightEffectInitStrobe,
    zLightEffectInitStrobe,
    zLightEffectInitStrobe,
    zLightEffectInitDim,
    zLightEffectInitDim,
    zLightEffectInitDim,
    zLightEffectInitHalfDim,
    zLightEffectInitHalfDim,
    zLightEffectInitHalfDim,
    zLightEffectInitRandomCol,
    zLightEffectInitRandomCol,
    zLightEffectInitRandomCol,
    zLightEffectInitCauldron,
};

}  // namespace

void zLightResetAll(xEnv* env)
{
    // Only the pointers are dropped here. Platform lights still in the table have to be released
    // by zLightDestroyAll first.
    for (_zLight*& l : sLight) l = nullptr;
    sLightTotal = 0;
    // The partition volume has no bounds of its own yet: the world's box
    // holds the cells.
    xPartitionWorld(&sLightPart, env, 10, 1, 10);
    sLightPartBuilt = true;
    static char name[] = "Lighting";
    xPartitionDump(&sLightPart, name);
}

void zLightInit(void* object, void* asset) { zLightInit(static_cast<_zLight*>(object), static_cast<zLightAsset*>(asset)); }

void zLightInit(_zLight* l, zLightAsset* a)
{
    xBaseInit(&l->base, &a->base);
    l->base.eventHandler = zLightEventCB;
    l->tasset = a;
    // The links are stored directly behind the 68 bytes of the asset, which is where a + 1 points.
    l->base.links = a->base.linkCount ? reinterpret_cast<const xLinkAsset*>(a + 1) : nullptr;
    l->attached_to = nullptr;
    l->true_idx = -1;
    l->reg = nullptr;
    l->effect_idx = 0;
    l->flags = 0;
    // A light past the table is left out: it gets no platform light (the
    // table's walk destroys them at scene exit), but still answers events.
    l->light = {};
    if (sLightTotal >= kLightMax) return;
    if (!iLightCreate(&l->light, a->lightType == 1 ? iLight_TYPE_SPOT : iLight_TYPE_POINT)) {
        l->light = {};
        return;
    }
    // A light enters the table only once its platform light exists, so zLightDestroyAll has
    // something to destroy for each entry.
    sLight[sLightTotal++] = l;
    l->light.sph.center = a->lightPos;
    l->light.sph.r = a->lightRadius;
    for (int i = 0; i < 4; ++i) l->light.color[i] = a->lightColor[i];
    l->light.coneangle = a->lightConeAngle;
    // Sent after position, radius, colour and cone angle are filled in, so the platform light
    // takes them together.
    iLightModify(&l->light, kChangeAll);
    l->flags = (a->lightFlags & ZLIGHT_ASSET_ON) ? 1 : 0;
    if (a->lightEffect) {
        // If this allocation fails the light still works, just without an effect, because
        // zLightEffectSet and zLightUpdate both test reg.
        l->reg = static_cast<zLightEffectData*>(xMemAlloc(gActiveHeap, sizeof(zLightEffectData), 0));
        if (l->reg) {
            *l->reg = {};
            zLightEffectSet(l, a->lightEffect);
        }
    }
    if (sLightPartBuilt) l->true_idx = xPartitionInsert(&sLightPart, l, &l->light.sph.center);
}

// The flags come back from the asset before the effect is set again. The order matters: flicker
// and cauldron set-ups switch the light on, and the assignment would undo that if it came later.
void zLightReset(_zLight* l)
{
    if (!l->tasset) return;
    xBaseReset(&l->base, &l->tasset->base);
    l->flags = (l->tasset->lightFlags & ZLIGHT_ASSET_ON) ? 1 : 0;
    zLightEffectSet(l, l->tasset->lightEffect);
}

// A volume with any other id is ignored and leaves the current one in place; only null clears it.
void zLightSetVolume(xVolume* vol)
{
    static const uint32_t kPartitionName = xStrHash("LIGHT_PARTITION");
    if (!vol)
        sPartitionVolume = nullptr;
    else if (vol->base.id == kPartitionName)
        sPartitionVolume = vol;
}

void zLightUpdate(xBase* obj, xScene*, float dt)
{
    _zLight* l = asLight(obj);
    // Lights left out of the table stop here, since their light was zeroed and has no hw.
    if (!l || !l->light.hw) return;
    // Only a lit light follows its object, and only if that object is flagged as an entity,
    // because the cast to xEnt would be wrong for other kinds.
    if ((l->flags & 1) && l->attached_to && (l->attached_to->flags & XBASE_ENTITY)) {
        xVec3 pos = *xEntGetPos(reinterpret_cast<xEnt*>(l->attached_to));
        // The light sits one unit above the entity: an entity at height 3 puts it at 4.
        pos.y += 1.0f;
        iLightSetPos(&l->light, &pos);
        if (sLightPartBuilt && l->true_idx >= 0)
            l->true_idx = xPartitionUpdate(&sLightPart, l, l->true_idx, &l->light.sph.center);
    }
    // The effect runs even while the light is off.
    if (l->reg && l->effect_idx >= 0 && uint32_t(l->effect_idx) < kLightEffectCount) {
        if (EffectFn fn = sEffectFuncs[l->effect_idx]) fn(l, dt);
    }
}

// Has to run after the scene's objects exist, since it looks them up by id. An id of 0 means
// nothing to follow.
void zLightResolveLinks()
{
    for (uint32_t i = 0; i < sLightTotal; ++i) {
        _zLight* l = sLight[i];
        l->attached_to = l->tasset->attachID ? zSceneFindObject(l->tasset->attachID) : nullptr;
    }
}

// On and off only change bit 0; a running effect keeps its timer and goes on. Unknown events are
// ignored and still return 1.
int32_t zLightEventCB(xBase*, xBase* to, uint32_t event, const float*, xBase*)
{
    _zLight* l = asLight(to);
    if (!l) return 1;
    switch (event) {
    case kReset: zLightReset(l); break;
    case kOn: l->flags |= 1; break;
    case kOff: l->flags &= ~1u; break;
    default: break;
    }
    return 1;
}

// An index past the tables gives no effect.
void zLightEffectSet(_zLight* l, int32_t index)
{
    if (!l->reg) return;
    // Stored even when it is out of range; zLightUpdate checks the range again before it uses the
    // index.
    l->effect_idx = index;
    if (index < 0 || uint32_t(index) >= kLightEffectCount) return;
    if (EffectInitFn init = sEffectInitFuncs[index]) init(l);
}

void zLightOn(_zLight* l, int32_t on)
{
    if (on)
        l->flags |= 1;
    else
        l->flags &= ~1u;
}

void zLightDestroy(_zLight* l) { iLightDestroy(&l->light); }

uint32_t zLightCount() { return sLightTotal; }
_zLight* zLightGet(uint32_t i) { return i < sLightTotal ? sLight[i] : nullptr; }

// Adds the lights that are on, flagged for the world and backed by a platform light. The list
// can't overflow, since it is as long as the light table.
void zLightAddLocalEnv()
{
    zScene* s = zSceneGetCurrent();
    RpWorld* world = s && s->env && s->env->geom ? s->env->geom->world : nullptr;
    // Cleared before the world is tested, so with no world the matching remove call finds nothing
    // to do.
    gNumTemporaryLights = 0;
    sTemporaryWorld = world;
    if (!world) return;
    for (uint32_t i = 0; i < sLightTotal; ++i) {
        _zLight* l = sLight[i];
        if (!(l->flags & 1) || !(l->tasset->lightFlags & ZLIGHT_ASSET_WORLD) || !l->light.hw) continue;
        iLightEnv(&l->light, 1);
        RpWorldAddLight(world, l->light.hw);
        sTemporary[gNumTemporaryLights++] = l->light.hw;
    }
}

// Works from the recorded list instead of testing flags again, so a light switched off during
// drawing is still taken out of the world.
void zLightRemoveLocalEnv()
{
    for (uint32_t i = 0; i < gNumTemporaryLights && sTemporaryWorld; ++i)
        RpWorldRemoveLight(sTemporaryWorld, sTemporary[i]);
    gNumTemporaryLights = 0;
    sTemporaryWorld = nullptr;
}

void zLightAddLocal(xEnt* ent)
{
    if (!ent->entShadow) {
        xEntShadow* rec = static_cast<xEntShadow*>(xMemAlloc(gActiveHeap, sizeof(xEntShadow), 0));
        // Without memory for the record the shadow light is left as it was, and the next call
        // tries again.
        if (!rec) return;
        xEntInitShadow(*ent, *rec);
        rec->pos = *xEntGetPos(ent) + xVec3{0.0f, 1.0f, 0.0f};
        rec->vec = sDefaultShadowVec;
    }
    // The record's point is kept from its first frame on.
    xShadowSetLight(&ent->entShadow->pos, &ent->entShadow->vec, 1.0f);
}

// The base bit: enabled.
void zLightSave(_zLight* o, xSerial* s) { xBaseSave(&o->base, s); }
void zLightLoad(_zLight* o, xSerial* s) { xBaseLoad(&o->base, s); }

void zLightDestroyAll()
{
    for (uint32_t i = 0; i < sLightTotal; ++i) zLightDestroy(sLight[i]);
    for (_zLight*& l : sLight) l = nullptr;
    sLightTotal = 0;
    // Lights made before the next zLightResetAll then stay out of the old partition.
    sLightPartBuilt = false;
}
