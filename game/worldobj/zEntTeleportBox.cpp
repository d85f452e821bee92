#include "game/worldobj/zEntTeleportBox.h"

#include "engine/objects/xDynAsset.h"

void zEntTeleportBox_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

// Teleport boxes do not take the player in yet.
_zEntTeleportBox* zEntTeleportBox_playerIn() { return nullptr; }
