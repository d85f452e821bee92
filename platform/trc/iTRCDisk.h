// Disc-drive poll and the reset button.
#pragma once

#include <cstdint>

struct iTRCDisk {
    // Handles any disc problem before returning; 1 when there was one.
    static int32_t CheckDVDAndResetState();
};

struct ResetButton {
    static void DisableReset();
    static void EnableReset();
};
