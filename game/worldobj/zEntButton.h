#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct _zEntButton {
    xEnt ent;
};

void zEntButton_Init(void* object, void* asset);
