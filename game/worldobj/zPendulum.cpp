#include "game/worldobj/zPendulum.h"

#include "engine/objects/xBase.h"

void zPendulum_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zPendulum_Setup(_zPendulum*, xScene*) {}
void zPendulum_Reset(_zPendulum*, xScene*) {}
