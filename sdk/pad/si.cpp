/*
 * Answers what sits in a port from the host's connected state, and keeps a sampling rate for
 * reading back.
 */
#include "sdk/pad/si.h"

#include "sdk/host/host_input.h"
#include "sdk/pad/pad.h"

namespace {
u32 sSamplingRate = 0;
}

u32 SIProbe(s32 chan) {
    // A channel out of range answers like an empty port.
    if (chan < 0 || chan >= PAD_MAX_CONTROLLERS) return SI_ERROR_NO_RESPONSE;
    return HostInputGetPad(chan).connected ? SI_GC_CONTROLLER : SI_ERROR_NO_RESPONSE;
}

void SISetSamplingRate(u32 msec) { sSamplingRate = msec; }
u32 SIGetSamplingRate() { return sSamplingRate; }
