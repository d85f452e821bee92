#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct zPlatform {
    xEnt ent;
};

void zPlatform_Init(void* object, void* asset);

class xSerial;
void zPlatform_Save(zPlatform* o, xSerial* s);
void zPlatform_Load(zPlatform* o, xSerial* s);
struct xScene;
// Set-up once every object exists, and the reset of the motion and state.
void zPlatform_Setup(zPlatform* plat, xScene* sc);
void zPlatform_Reset(zPlatform* plat, xScene* sc);
