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

int32_t zSurfaceGetStandOn(const xSurface* surf) {
    constexpr uint32_t kPhysicsFlags = 0x0F;
    constexpr uint8_t kCannotStandOn = 0x08;
    if (!surf || !surf->props || !surf->props->asset) return 1;
    return (surf->props->asset[kPhysicsFlags] & kCannotStandOn) ? 0 : 1;
}
