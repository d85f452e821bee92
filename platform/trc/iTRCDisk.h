#pragma once
// Disc-error layer: the drive poll every disc-dependent wait calls, and the
// reset button.

#include <cstdint>

struct iTRCDisk {
    // Returns 1 when it had to handle a drive problem, else 0.
    static int32_t CheckDVDAndResetState();
};

struct ResetButton {
    // Reset stays off while a memory card is written.
    static void DisableReset();
    static void EnableReset();
};
