#include "game/worldobj/zLight.h"

#include "engine/objects/xBase.h"

void zLightInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zLightSetVolume(xVolume*) {}

void zLightUpdate(xBase*, xScene*, float) {}

void zLightResolveLinks() {}
