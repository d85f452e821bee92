#pragma once
// Header of a 'DYNA' asset: the base header, then the hash of the dynamic
// type's name; the type's own data follows.

#include "engine/objects/xBase.h"

#include <cstdint>

struct xDynAsset {
    xBaseAsset base;
    uint32_t type;
};
static_assert(sizeof(xDynAsset) == 12);
