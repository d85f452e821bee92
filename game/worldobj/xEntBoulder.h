#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct xEntBoulder {
    xEnt ent;
};

void xEntBoulder_Init(void* object, void* asset);

void xEntBoulder_Setup(xEntBoulder* boulder);
