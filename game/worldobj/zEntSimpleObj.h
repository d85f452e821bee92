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
void zEntSimpleObj_Setup(zEntSimpleObj* obj);
// The simple objects' manager over the scene's simple objects (a slice of
// the all-entity list).
void zEntSimpleObj_MgrInit(xEnt** entList, uint32_t entCount);
