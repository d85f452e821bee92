#include "game/worldobj/zScript.h"

#include "engine/objects/xBase.h"

void zScriptInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zScriptUpdate(xBase*, xScene*, float) {}
