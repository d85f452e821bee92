#include "game/camera/zCameraTweak.h"

#include "engine/objects/xDynAsset.h"

void zCameraTweak_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

void zCameraTweakGlobal_Init() {}
