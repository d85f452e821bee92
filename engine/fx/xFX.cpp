#include "engine/fx/xFX.h"

void xFXInit() {}
