#pragma once
// Decal emitters.

void xDecalInit();
void xDecalUpdate(float dt);
// Draws the active decal emitters' decals.
void xDecalRender();
