#include "game/worldobj/zEntSimpleObj.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

#include "engine/objects/xBase.h"

void zEntSimpleObj_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zEntSimpleObj_MgrCustomUpdate(float) {}
void zEntSimpleObj_MgrUpdateRender(RpWorld*, float) {}
void zEntSimpleObj_MgrCustomRender() {}

// The entity bits: enabled and visible. The type's own state joins them
// when the type is built.
void zEntSimpleObj_Save(zEntSimpleObj* o, xSerial* s) { xEntSave(&o->ent, s); }
void zEntSimpleObj_Load(zEntSimpleObj* o, xSerial* s) { xEntLoad(&o->ent, s); }
void zEntSimpleObj_Setup(zEntSimpleObj*) {}
void zEntSimpleObj_MgrInit(xEnt**, uint32_t) {}
