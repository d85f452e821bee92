#include "game/worldobj/zVolume.h"

#include "game/worldobj/zOwnerArray.h"

namespace {
constexpr uint32_t kAssetType = 0x564F4C55;  // 'VOLU'
zOwnerArray<xVolume> sArray;
}  // namespace

void zVolumeInit() { sArray.init(kAssetType, 29); }

xVolume* zVolumeGetVolume(uint16_t n) { return sArray.get(n); }

uint16_t zVolumeCount() { return sArray.count; }

void zVolume_OccludePrecalc(const xVec3*) {}
