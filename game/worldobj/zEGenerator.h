#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct zEGenerator {
    xEnt ent;
};

void zEGenerator_Init(void* object, void* asset);

struct xScene;
void zEGenerator_Setup(zEGenerator* gen, xScene* sc);
void zEGenerator_Reset(zEGenerator* gen, xScene* sc);
