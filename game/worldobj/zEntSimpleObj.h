#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct zEntSimpleObj {
    xEnt ent;
};

void zEntSimpleObj_Init(void* object, void* asset);
