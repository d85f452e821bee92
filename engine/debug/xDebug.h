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
// A debug-menu entry editing the float in place within [min, max], calling
// the callback (with the context) after a change; labels are "|"-separated
// menu paths. There is no debug menu: nothing is registered.
void xDebugAddTweak(const char* label, float* value, float min, float max, void (*callback)(void*), void* context,
                    unsigned flags);
// Removes the tweaks under the label; nothing is registered to remove.
void xDebugRemoveTweak(const char* label);

// Pixels of a 640 x 480 screen to normalised screen units.
inline float NSCREENX(float x) { return x / 640.0f; }
inline float NSCREENY(float y) { return y / 480.0f; }
