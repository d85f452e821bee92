#include "game/worldobj/zEntHangable.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

#include "engine/objects/xBase.h"

void zEntHangable_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

// The entity bits: enabled and visible. The type's own state joins them
// when the type is built.
void zEntHangable_Save(zEntHangable* o, xSerial* s) { xEntSave(&o->ent, s); }
void zEntHangable_Load(zEntHangable* o, xSerial* s) { xEntLoad(&o->ent, s); }
void zEntHangable_Reset(zEntHangable*) {}
void zEntHangable_SetupFX() {}
