#pragma once
// Bungee hooks placed in a level.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;
struct xIniFile;

namespace bungee_state {
struct hook_type {
    xBase base;
};

void load(xBase& data, xDynAsset& asset, size_t size);
// The bungee's tuning from the settings file.
void load_settings(xIniFile& ini);
}  // namespace bungee_state
