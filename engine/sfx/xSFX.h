#pragma once
// Level sound objects; so far they only carry their base record.

#include "engine/objects/xBase.h"

struct xSFX {
    xBase base;
};

void xSFXInit(void* object, void* asset);
