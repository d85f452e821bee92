#include "platform/trc/iTRCDisk.h"

// The error screens are not built yet: the drive never reports a problem.
int32_t iTRCDisk::CheckDVDAndResetState() { return 0; }
