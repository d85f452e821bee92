/*
 * Fills in the object's base record from its asset and sets nothing else.
 */
#include "game/worldobj/zEntTrackPhysics.h"

#include "engine/objects/xBase.h"

void zEntTrackPhysics_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}
