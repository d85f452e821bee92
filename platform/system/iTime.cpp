/*
 * Measures time in timer ticks since iTimeInit and keeps a separate game clock in seconds, which
 * moves only when it is set or advanced.
 */
#include "platform/system/iTime.h"

iTime sStartupTime;
float sGameTime;

void iTimeInit() { sStartupTime = OSGetTime(); }

void iTimeExit() {}

iTime iTimeGet() { return OSGetTime() - sStartupTime; }

float iTimeDiffSec(iTime ticks) { return static_cast<float>(ticks) / static_cast<float>(OS_BUS_CLOCK / 4); }

// The earlier time goes first; swapped arguments give a negative result.
float iTimeDiffSec(iTime t0, iTime t1) { return iTimeDiffSec(t1 - t0); }

void iTimeSetGame(float seconds) { sGameTime = seconds; }

void iTimeGameAdvance(float dt) { sGameTime += dt; }

void iProfileClear(u32) {}

void iFuncProfileDump() {}

void iFuncProfileParse(const char*, int) {}
