#pragma once
// The GUST objects, kept in an array of this module's own.

#include "engine/objects/xBase.h"

#include <cstdint>

struct zGust {
    xBase base;
};

void zGustInit();
zGust* zGustGetGust(uint16_t n);
uint16_t zGustCount();

void zGustUpdateFX(float dt);

class xSerial;
void zGustSave(zGust* o, xSerial* s);
void zGustLoad(zGust* o, xSerial* s);
// Set-up of the scene's gusts once every object exists.
void zGustSetup();
