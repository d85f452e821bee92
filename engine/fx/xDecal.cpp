#include "engine/fx/xDecal.h"

void xDecalInit() {}

void xDecalUpdate(float) {}

// No decal emitter is built yet, so there is nothing to draw.
void xDecalRender() {}
