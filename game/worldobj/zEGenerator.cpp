#include "game/worldobj/zEGenerator.h"

#include "engine/objects/xBase.h"

void zEGenerator_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

// Generators do not run their arcs yet.
int32_t zEGenerator_IsOn(xEnt*) { return 0; }
bool zEGenerator_ArcSegment(xEnt*, xVec3*, xVec3*) { return false; }
