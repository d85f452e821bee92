#include "game/worldobj/zEntSimpleObj.h"

#include "engine/objects/xBase.h"

void zEntSimpleObj_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zEntSimpleObj_MgrCustomUpdate(float) {}
void zEntSimpleObj_MgrUpdateRender(RpWorld*, float) {}
void zEntSimpleObj_MgrCustomRender() {}

void zEntSimpleObj_Setup(zEntSimpleObj*) {}
void zEntSimpleObj_MgrInit(xEnt**, uint32_t) {}
