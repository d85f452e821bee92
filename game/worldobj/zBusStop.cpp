#include "game/worldobj/zBusStop.h"

#include "engine/objects/xDynAsset.h"

void zBusStop_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

void zBusStop_Update(xBase*, xScene*, float) {}

bool zBusStop_RideInProgress() { return false; }

void zBusStop_Setup(zBusStop*) {}
