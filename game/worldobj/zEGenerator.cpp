#include "game/worldobj/zEGenerator.h"

#include "engine/objects/xBase.h"

void zEGenerator_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zEGenerator_Setup(zEGenerator*, xScene*) {}
void zEGenerator_Reset(zEGenerator*, xScene*) {}
