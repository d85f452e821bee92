/*
 * Adds up the time between paired start and stop calls; a repeated start or an unmatched stop is
 * ignored.
 */
#include "sdk/os/os_stopwatch.h"

void OSInitStopwatch(OSStopwatch* sw, const char* name) {
    // min begins at the largest value, so the first measurement replaces it.
    if (!sw) return;
    *sw = OSStopwatch{name, 0, 0, 0x7FFFFFFFFFFFFFFFll, 0, 0, FALSE};
}

void OSStartStopwatch(OSStopwatch* sw) {
    if (!sw || sw->running) return;
    sw->running = TRUE;
    sw->last = OSGetTime();
}

void OSStopStopwatch(OSStopwatch* sw) {
    if (!sw || !sw->running) return;
    const OSTime d = OSGetTime() - sw->last;
    sw->total += d;
    ++sw->hits;
    if (d < sw->min) sw->min = d;
    if (d > sw->max) sw->max = d;
    sw->running = FALSE;
}
