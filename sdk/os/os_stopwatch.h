/*
 * Timing records owned by the caller, to be set up with OSInitStopwatch before use.
 */
#pragma once
// Named stopwatches for timing measurements.
#include "sdk/os/os.h"

// min and max are meaningful only once hits is above 0.
struct OSStopwatch {
    const char* name;
    OSTime total;
    u32 hits;
    OSTime min;
    OSTime max;
    OSTime last;
    BOOL running;
};

void OSInitStopwatch(OSStopwatch* sw, const char* name);
void OSStartStopwatch(OSStopwatch* sw);
void OSStopStopwatch(OSStopwatch* sw);
