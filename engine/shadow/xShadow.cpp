#include "engine/shadow/xShadow.h"

void xShadowInit() {}

void xShadowSimple_Init() {}

// The shadow manager is not built yet: casters are not kept.
void xShadow_ListAdd(xEnt*) {}

// The shadow manager keeps no list yet.
void xShadowManager_Reset() {}
