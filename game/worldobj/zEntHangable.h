#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct zEntHangable {
    xEnt ent;
};

void zEntHangable_Init(void* object, void* asset);

class xSerial;
void zEntHangable_Save(zEntHangable* o, xSerial* s);
void zEntHangable_Load(zEntHangable* o, xSerial* s);
void zEntHangable_Reset(zEntHangable* o);
// The hangers' shared effects.
void zEntHangable_SetupFX();
