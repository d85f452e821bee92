#pragma once
// One event link as stored after an object asset's own data.

#include <cstdint>

struct xLinkAsset {
    uint16_t sourceEvent;
    uint16_t targetEvent;
    uint32_t targetId;
    float params[4];
    uint32_t paramObjectId;  // 0 for none
    uint32_t senderId;          // required sender, 0 for any
};
static_assert(sizeof(xLinkAsset) == 32);
