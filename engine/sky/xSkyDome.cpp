#include "engine/sky/xSkyDome.h"

void xSkyDome_Setup() {}
