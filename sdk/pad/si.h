#pragma once
// Serial interface stand-in: what is plugged into each controller port.
#include "sdk/os/os_types.h"

inline constexpr u32 SI_ERROR_NO_RESPONSE = 0x08;
inline constexpr u32 SI_GC_CONTROLLER = 0x09000000u;
inline constexpr u32 SI_GC_RECEIVER = 0x8B100000u;

// Type of the device on a channel, SI_ERROR_NO_RESPONSE when none.
u32 SIProbe(s32 chan);
// Samples per frame are fixed on the host; the value is kept for tests.
void SISetSamplingRate(u32 msec);
u32 SIGetSamplingRate();
