#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct zEGenerator {
    xEnt ent;
};

void zEGenerator_Init(void* object, void* asset);

// 1 while the generator's arc runs.
int32_t zEGenerator_IsOn(xEnt* ent);
// The generator's arc from its source to its target; false when it has none.
bool zEGenerator_ArcSegment(xEnt* ent, xVec3* from, xVec3* to);
class xSerial;
void zEGenerator_Save(zEGenerator* o, xSerial* s);
void zEGenerator_Load(zEGenerator* o, xSerial* s);
struct xScene;
void zEGenerator_Setup(zEGenerator* gen, xScene* sc);
void zEGenerator_Reset(zEGenerator* gen, xScene* sc);
