#include "game/worldobj/zConditional.h"
#include "engine/serial/xserializer.h"

#include "engine/objects/xBase.h"

void zConditionalInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

// The base bit: enabled.
void zConditionalSave(_zConditional* o, xSerial* s) { xBaseSave(&o->base, s); }
void zConditionalLoad(_zConditional* o, xSerial* s) { xBaseLoad(&o->base, s); }
