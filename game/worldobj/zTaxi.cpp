#include "game/worldobj/zTaxi.h"

#include "engine/objects/xDynAsset.h"

void zTaxi_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

void zTaxi_Update(xBase*, xScene*, float) {}

void zTaxi_Setup(zTaxi*) {}
