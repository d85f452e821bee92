#pragma once
// Disc-error layer: the drive poll every disc-dependent wait calls.

#include <cstdint>

struct iTRCDisk {
    // Returns 1 when it had to handle a drive problem, else 0.
    static int32_t CheckDVDAndResetState();
};
