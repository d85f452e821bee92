#include "game/worldobj/zVolume.h"
#include "engine/serial/xserializer.h"

#include "game/worldobj/zOwnerArray.h"

namespace {
constexpr uint32_t kAssetType = 0x564F4C55;  // 'VOLU'
zOwnerArray<xVolume> sArray;
}  // namespace

void zVolumeInit() { sArray.init(kAssetType, 29); }

xVolume* zVolumeGetVolume(uint16_t n) { return sArray.get(n); }

uint16_t zVolumeCount() { return sArray.count; }

void zVolume_OccludePrecalc(const xVec3*) {}

int32_t gOccludeCount = 0;

void xVolume::Save(xSerial* s) { xBaseSave(&base, s); }
void xVolume::Load(xSerial* s) { xBaseLoad(&base, s); }
void zVolumeSetup() {}
