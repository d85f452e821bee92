#include "game/worldobj/zEntPickup.h"

#include "engine/objects/xBase.h"

void zEntPickupInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}
