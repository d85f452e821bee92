#include "engine/shadow/xShadow.h"

void xShadowInit() {}
