#include "game/worldobj/zSurface.h"

#include "game/worldobj/zOwnerArray.h"

namespace {
constexpr uint32_t kAssetType = 0x53555246;  // 'SURF'
zOwnerArray<xSurface> sArray;
}  // namespace

void zSurfaceInit() { sArray.init(kAssetType, 26); }

xSurface* xSurfaceGetByIdx(uint16_t n) { return sArray.get(n); }

uint16_t zSurfaceCount() { return sArray.count; }

void zSurfaceUpdate(xBase*, xScene*, float) {}
