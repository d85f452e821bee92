/*
 * Reads a position out of a marker's raw bytes, reached directly, by asset id, or by recognising a
 * loaded marker's data pointer.
 */
#include "engine/asset/xMarker.h"

#include <bit>

#include "engine/asset/xstransvc.h"

namespace {

// Building the word byte by byte works for any host byte order and alignment: 3F 80 00 00 gives
// 1.0.
float be32float(const uint8_t* p) {
    return std::bit_cast<float>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                                uint32_t(p[3]));
}

}  // namespace

bool xMarkerPosition(const void* data, uint32_t size, xVec3* pos) {
    if (!data || size < kMarkerAssetSize) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    *pos = {be32float(p), be32float(p + 4), be32float(p + 8)};
    return true;
}

bool xMarkerFindPosition(uint32_t id, xVec3* pos) {
    if (!id) return false;
    uint32_t size = 0;
    const void* data = xSTFindAsset(id, &size);
    // An asset that is not found leaves size at 0, which the size check rejects.
    return xMarkerPosition(data, size, pos);
}

bool xMarkerAtPosition(const void* data, xVec3* pos) {
    constexpr uint32_t kMarkerType = 0x4D524B52;  // 'MRKR'
    if (!data) return false;
    const int32_t n = xSTAssetCountByType(kMarkerType);
    for (int32_t i = 0; i < n; ++i) {
        uint32_t size = 0;
        // Compares addresses, not contents, so a copy of a marker's bytes is not recognised.
        if (xSTFindAssetByType(kMarkerType, i, &size) == data) return xMarkerPosition(data, size, pos);
    }
    return false;
}
