#include "game/worldobj/zPlatform.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

#include "engine/objects/xBase.h"

void zPlatform_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

// The entity bits: enabled and visible. The type's own state joins them
// when the type is built.
void zPlatform_Save(zPlatform* o, xSerial* s) { xEntSave(&o->ent, s); }
void zPlatform_Load(zPlatform* o, xSerial* s) { xEntLoad(&o->ent, s); }
void zPlatform_Setup(zPlatform*, xScene*) {}
void zPlatform_Reset(zPlatform*, xScene*) {}
