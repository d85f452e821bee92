#include "engine/fx/xDecal.h"

void xDecalInit() {}

void xDecalUpdate(float) {}
