#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct zEntTrigger {
    xEnt ent;
};

void zEntTriggerInit(void* object, void* asset);

class xSerial;
void zEntTriggerSave(zEntTrigger* o, xSerial* s);
void zEntTriggerLoad(zEntTrigger* o, xSerial* s);
