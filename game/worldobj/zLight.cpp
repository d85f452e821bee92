#include "game/worldobj/zLight.h"
#include "engine/serial/xserializer.h"

#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xBase.h"
#include "engine/shadow/xShadow.h"

void zLightInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zLightSetVolume(xVolume*) {}

void zLightUpdate(xBase*, xScene*, float) {}

void zLightResolveLinks() {}

// The light objects carry no platform lights yet: none are environment-local.
void zLightAddLocalEnv() {}
void zLightRemoveLocalEnv() {}

namespace {
// The direction of the light a new shadow record gets.
const xVec3 sDefaultShadowVec = {0.0f, 1.0f, 0.0f};
}  // namespace

void zLightAddLocal(xEnt* ent) {
    if (!ent->entShadow) {
        xEntShadow* rec = static_cast<xEntShadow*>(xMemAlloc(gActiveHeap, sizeof(xEntShadow), 0));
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
// Light objects own no platform light yet.
void zLightDestroyAll() {}
// Light objects own no platform light yet, so none is reset.
void zLightResetAll(xEnv*) {}
