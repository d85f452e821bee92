#include "game/worldobj/zTaxi.h"
#include "engine/serial/xserializer.h"
#include "engine/objects/xBase.h"

#include "engine/objects/xDynAsset.h"

void zTaxi_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

void zTaxi_Update(xBase*, xScene*, float) {}

// The base bit: enabled.
void zTaxi_Save(zTaxi* o, xSerial* s) { xBaseSave(&o->base, s); }
void zTaxi_Load(zTaxi* o, xSerial* s) { xBaseLoad(&o->base, s); }
void zTaxi_Setup(zTaxi*) {}
