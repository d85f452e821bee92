#pragma once
// Debug and screen helpers. The debug facilities do nothing in this game;
// callers may still call them.

#include "engine/math/basic_rect.h"

void xDebugInit();
void xDebugUpdate();
void xDebugExit();
void xDebugTimestampScreen();
// Returns -1: no debug modes exist.
int xDebugModeAdd(const char* name, void (*func)());
// Prints nothing.
void xprintf(const char* format, ...);

// Pixels of a 640 x 480 screen to normalised screen units.
inline float NSCREENX(float x) { return x / 640.0f; }
inline float NSCREENY(float y) { return y / 480.0f; }
