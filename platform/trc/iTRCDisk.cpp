#include "platform/trc/iTRCDisk.h"

// Until the drive's error screens exist there is nothing to handle.
int32_t iTRCDisk::CheckDVDAndResetState() { return 0; }

void ResetButton::DisableReset() {}

void ResetButton::EnableReset() {}
