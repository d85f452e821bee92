#pragma once
// Camera object made from a 'DYNA' asset; so far it only carries its base record.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;

struct zCameraTweak {
    xBase base;
};

void zCameraTweak_Init(xBase& data, xDynAsset& asset, size_t size);

// Resets the blending of the camera tweaks.
void zCameraTweakGlobal_Init();
