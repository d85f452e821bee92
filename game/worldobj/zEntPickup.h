#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct zEntPickup {
    xEnt ent;
};

void zEntPickupInit(void* object, void* asset);
