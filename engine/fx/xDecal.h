#pragma once
// Decal emitters.

void xDecalInit();
void xDecalUpdate(float dt);
