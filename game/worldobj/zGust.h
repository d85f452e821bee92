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

struct xEnt;
struct xScene;
// The gusts' push on one entity, a frame effect of the player.
void zGustUpdateEnt(xEnt* ent, xScene* sc, float dt, void* data);
// Forgets what the effect gathered while it was off.
void zGustClearEffect(void* data);
class xSerial;
void zGustSave(zGust* o, xSerial* s);
void zGustLoad(zGust* o, xSerial* s);
// Set-up of the scene's gusts once every object exists.
void zGustSetup();
