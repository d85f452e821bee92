#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"
#include "engine/game_services.h"

struct zEntDestructObj {
    xEnt ent;
    // Called with the object and the data when it is destroyed.
    zEntDestructObjNotify destroy_notify;
    void* notify_context;
    // The models shown once hit and once destroyed; null for none.
    xModelInstance* hitModel;
    xModelInstance* destroyModel;
};

void zEntDestructObj_Init(void* object, void* asset);

void zEntDestructObj_FindFX();

// The object stops a bubble bash that lands on it (it does not let the
// player pass through).
bool zEntDestructObj_PassesBash(const xEnt* obj);
// The object takes a hit of that kind (a bit of its hit mask).
bool zEntDestructObj_GetHit(zEntDestructObj* obj, uint32_t kind);
class xSerial;
void zEntDestructObj_Save(zEntDestructObj* o, xSerial* s);
void zEntDestructObj_Load(zEntDestructObj* o, xSerial* s);
void zEntDestructObj_Setup(zEntDestructObj* obj);
