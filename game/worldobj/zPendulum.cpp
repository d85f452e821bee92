#include "game/worldobj/zPendulum.h"

#include "engine/objects/xBase.h"

void zPendulum_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}
