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

class xSerial;
// The base bit.
void zCameraTweak_Save(zCameraTweak* tweak, xSerial* s);
void zCameraTweak_Load(zCameraTweak* tweak, xSerial* s);
// Empties the tweak list (scene init and reset).
void zCameraTweakGlobal_Reset();
