#include "game/worldobj/zEntTeleportBox.h"

#include "engine/objects/xDynAsset.h"

void zEntTeleportBox_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

void zEntTeleportBox_Setup(_zEntTeleportBox*) {}
void zEntTeleportBox_InitAll() {}
