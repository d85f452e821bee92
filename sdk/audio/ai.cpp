/*
 * Remembers that AIInit ran and reports the mixer's fixed output rate.
 */
#include "sdk/audio/ai.h"

#include "sdk/audio/ax.h"

namespace {
bool sInit = false;
}

void AIInit(uint8_t*) { sInit = true; }
bool AICheckInit() { return sInit; }
uint32_t AIGetDSPSampleRate() { return AX_OUTPUT_RATE; }
