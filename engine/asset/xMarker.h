#pragma once
// Marker assets ("MRKR"): a position in the scene, three floats stored
// big-endian as every asset on the disc. Portals, sounds and the player's
// start read them where they lie, so they are never swapped in place.
#include <cstdint>

#include "engine/math/xMath3.h"

inline constexpr uint32_t kMarkerAssetSize = 12;

// The position a marker's bytes hold; false when fewer than 12 bytes.
bool xMarkerPosition(const void* data, uint32_t size, xVec3* pos);
// The position of the loaded marker asset with this id; false when there is
// none or it is too short.
bool xMarkerFindPosition(uint32_t id, xVec3* pos);
// The position of the loaded marker asset whose data this is (a link's
// parameter object); false when the data is no loaded marker.
bool xMarkerAtPosition(const void* data, xVec3* pos);
