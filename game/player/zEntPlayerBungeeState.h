#pragma once
// Bungee hooks placed in a level.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;

namespace bungee_state {
struct hook_type {
    xBase base;
};

void load(xBase& data, xDynAsset& asset, size_t size);
}  // namespace bungee_state
