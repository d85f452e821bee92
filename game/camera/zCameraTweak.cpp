#include "game/camera/zCameraTweak.h"
#include "engine/serial/xserializer.h"

#include "engine/objects/xDynAsset.h"

void zCameraTweak_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

void zCameraTweakGlobal_Init() {}

void zCameraTweak_Save(zCameraTweak* tweak, xSerial* s) { xBaseSave(&tweak->base, s); }
void zCameraTweak_Load(zCameraTweak* tweak, xSerial* s) { xBaseLoad(&tweak->base, s); }

// No tweak is listed yet.
void zCameraTweakGlobal_Reset() {}
