#include "engine/shadow/xShadow.h"

void xShadowInit() {}

void xShadowSimple_Init() {}
