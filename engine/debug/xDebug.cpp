/*
 * Empty bodies for the debug calls: nothing is kept or printed, and adding a mode yields -1.
 */
#include "engine/debug/xDebug.h"

void xDebugInit() {}
void xDebugUpdate() {}
void xDebugExit() {}
void xDebugTimestampScreen() {}
int xDebugModeAdd(const char*, void (*)()) { return -1; }
void xprintf(const char*, ...) {}
void xDebugAddTweak(const char*, float*, float, float, void (*)(void*), void*, unsigned) {}
void xDebugRemoveTweak(const char*) {}
