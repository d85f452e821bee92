#include "game/camera/zCameraFly.h"
#include "engine/serial/xserializer.h"

#include "engine/objects/xDynAsset.h"

void zCameraFly_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

void zCameraFly_Setup(zCameraFly* fly) { fly->base.flags |= XBASE_PERSISTENT; }

void zCameraFly_Update(xBase*, xScene*, float) {}

void zCameraFly_Save(zCameraFly* fly, xSerial* s) { xBaseSave(&fly->base, s); }
void zCameraFly_Load(zCameraFly* fly, xSerial* s) { xBaseLoad(&fly->base, s); }
