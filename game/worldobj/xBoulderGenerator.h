#pragma once
// Dynamic object made from a 'DYNA' asset; so far it only carries its base record.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;

struct xBoulderGenerator {
    xBase base;
};

void xBoulderGenerator_Init(xBase& data, xDynAsset& asset, size_t size);
