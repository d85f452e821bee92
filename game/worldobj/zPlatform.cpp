#include "game/worldobj/zPlatform.h"

#include "engine/objects/xBase.h"

void zPlatform_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zPlatform_Setup(zPlatform*, xScene*) {}
void zPlatform_Reset(zPlatform*, xScene*) {}
