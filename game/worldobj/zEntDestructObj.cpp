#include "game/worldobj/zEntDestructObj.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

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

// The hit masks are not read yet: no hit is taken.
bool zEntDestructObj_GetHit(zEntDestructObj*, uint32_t) { return false; }
// The entity bits (enabled, visible) and the state word, which the object
// does not keep yet: 0 is written and the word read is dropped, so saves keep
// the object's layout.
void zEntDestructObj_Save(zEntDestructObj* o, xSerial* s) {
    xEntSave(&o->ent, s);
    s->Write(uint32_t(0));
}

void zEntDestructObj_Load(zEntDestructObj* o, xSerial* s) {
    xEntLoad(&o->ent, s);
    uint32_t state = 0;
    s->Read(&state);
}
void zEntDestructObj_Setup(zEntDestructObj*) {}
