#include "engine/shadow/xShadow.h"

void xShadowInit() {}

void xShadowSimple_Init() {}

// The shadow manager is not built yet: casters are not kept.
void xShadow_ListAdd(xEnt*) {}

void xShadowManager_Remove(xEnt*) {}
