#pragma once
// Projected shadows.

// Creates the shadow camera, its rasters and the shadow light (once, at start-up).
void xShadowInit();

struct RpWorld;
// The world the shadows are cast into (the scene's, once its camera is set).
void xShadowSetWorld(RpWorld* world);
