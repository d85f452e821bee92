#pragma once
// Level sound objects; so far they only carry their base record.

#include "engine/objects/xBase.h"

#include <cstdint>

struct xSFX {
    xBase base;
};

void xSFXInit(void* object, void* asset);

// The environmental stream sounds of a scene's sound objects.
void xSFXUpdateEnvironmentalStreamSounds(xSFX* sfx, uint32_t count);
