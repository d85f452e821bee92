#include "game/worldobj/zEGenerator.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

#include "engine/objects/xBase.h"

void zEGenerator_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

// Generators do not run their arcs yet.
int32_t zEGenerator_IsOn(xEnt*) { return 0; }
bool zEGenerator_ArcSegment(xEnt*, xVec3*, xVec3*) { return false; }
// The entity bits: enabled and visible. The type's own state joins them
// when the type is built.
void zEGenerator_Save(zEGenerator* o, xSerial* s) { xEntSave(&o->ent, s); }
void zEGenerator_Load(zEGenerator* o, xSerial* s) { xEntLoad(&o->ent, s); }
void zEGenerator_Setup(zEGenerator*, xScene*) {}
void zEGenerator_Reset(zEGenerator*, xScene*) {}
