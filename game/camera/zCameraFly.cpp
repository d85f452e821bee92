#include "game/camera/zCameraFly.h"

#include "engine/objects/xDynAsset.h"

void zCameraFly_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

void zCameraFly_Setup(zCameraFly* fly) { fly->base.flags |= XBASE_PERSISTENT; }

void zCameraFly_Update(xBase*, xScene*, float) {}
