#include "game/worldobj/zGust.h"
#include "engine/serial/xserializer.h"
#include "engine/objects/xBase.h"

#include "game/worldobj/zOwnerArray.h"

namespace {
constexpr uint32_t kAssetType = 0x47555354;  // 'GUST'
zOwnerArray<zGust> sArray;
}  // namespace

void zGustInit() { sArray.init(kAssetType, 28); }

zGust* zGustGetGust(uint16_t n) { return sArray.get(n); }

uint16_t zGustCount() { return sArray.count; }

void zGustUpdateFX(float) {}

// Gusts do not blow yet.
void zGustUpdateEnt(xEnt*, xScene*, float, void*) {}
void zGustClearEffect(void*) {}
// The base bit: enabled.
void zGustSave(zGust* o, xSerial* s) { xBaseSave(&o->base, s); }
void zGustLoad(zGust* o, xSerial* s) { xBaseLoad(&o->base, s); }
void zGustSetup() {}
