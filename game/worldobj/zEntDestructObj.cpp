#include "game/worldobj/zEntDestructObj.h"

#include "engine/objects/xBase.h"

void zEntDestructObj_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zEntDestructObj_FindFX() {}

void zEntDestructObj_SetDestroyNotify(xEnt* obj, zEntDestructObjNotify notify, void* context) {
    zEntDestructObj* d = reinterpret_cast<zEntDestructObj*>(obj);
    d->destroy_notify = notify;
    d->notify_context = context;
}

// Destructible objects do not break yet: a bash stops on them.
bool zEntDestructObj_PassesBash(const xEnt*) { return true; }
