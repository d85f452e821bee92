#include "game/worldobj/zScript.h"
#include "engine/serial/xserializer.h"

#include "engine/objects/xBase.h"

void zScriptInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zScriptUpdate(xBase*, xScene*, float) {}

// The base bit: enabled.
void zScriptSave(_zScript* o, xSerial* s) { xBaseSave(&o->base, s); }
void zScriptLoad(_zScript* o, xSerial* s) { xBaseLoad(&o->base, s); }
