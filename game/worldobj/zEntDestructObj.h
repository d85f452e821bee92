#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct zEntDestructObj {
    xEnt ent;
};

void zEntDestructObj_Init(void* object, void* asset);

void zEntDestructObj_FindFX();
