#include "game/worldobj/zEntTrigger.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

#include "engine/objects/xBase.h"

void zEntTriggerInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

// The entity bits: enabled and visible. The type's own state joins them
// when the type is built.
void zEntTriggerSave(zEntTrigger* o, xSerial* s) { xEntSave(&o->ent, s); }
void zEntTriggerLoad(zEntTrigger* o, xSerial* s) { xEntLoad(&o->ent, s); }
