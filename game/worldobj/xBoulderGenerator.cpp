#include "game/worldobj/xBoulderGenerator.h"

#include "engine/objects/xDynAsset.h"

void xBoulderGenerator_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }
