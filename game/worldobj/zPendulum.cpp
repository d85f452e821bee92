#include "game/worldobj/zPendulum.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

#include "engine/objects/xBase.h"

void zPendulum_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

// The entity bits: enabled and visible. The type's own state joins them
// when the type is built.
void zPendulum_Save(_zPendulum* o, xSerial* s) { xEntSave(&o->ent, s); }
void zPendulum_Load(_zPendulum* o, xSerial* s) { xEntLoad(&o->ent, s); }
void zPendulum_Setup(_zPendulum*, xScene*) {}
void zPendulum_Reset(_zPendulum*, xScene*) {}
