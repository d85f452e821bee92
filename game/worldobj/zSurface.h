#pragma once
// The SURF objects, kept in an array of this module's own.

#include "engine/objects/xBase.h"

#include <cstdint>

struct xSurface {
    xBase base;
    uint32_t state;
};

void zSurfaceInit();
xSurface* xSurfaceGetByIdx(uint16_t n);
uint16_t zSurfaceCount();

struct xScene;
void zSurfaceUpdate(xBase* obj, xScene* sc, float dt);
