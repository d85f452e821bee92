#pragma once
// Projected shadows.

// Creates the shadow camera, its rasters and the shadow light (once, at start-up).
void xShadowInit();

// The simple shadows' start-up.
void xShadowSimple_Init();

struct xEnt;
// Puts a caster on the shadow list (once).
void xShadow_ListAdd(xEnt* ent);

// Takes a caster off the shadow list.
void xShadowManager_Remove(xEnt* ent);
