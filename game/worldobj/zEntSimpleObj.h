#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct zEntSimpleObj {
    xEnt ent;
};

void zEntSimpleObj_Init(void* object, void* asset);

struct RpWorld;
void zEntSimpleObj_MgrCustomUpdate(float dt);
void zEntSimpleObj_MgrUpdateRender(RpWorld* world, float dt);
void zEntSimpleObj_MgrCustomRender();

class xSerial;
void zEntSimpleObj_Save(zEntSimpleObj* o, xSerial* s);
void zEntSimpleObj_Load(zEntSimpleObj* o, xSerial* s);
