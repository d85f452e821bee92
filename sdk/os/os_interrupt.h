#pragma once
// Interrupt enable state. The host delivers interrupt-level work (finished
// disc reads) at fixed points on the game thread; turning interrupts back on
// is one of them.
#include "sdk/os/os_types.h"

// Each returns the state before the call (TRUE: interrupts were enabled).
BOOL OSDisableInterrupts();
BOOL OSEnableInterrupts();
BOOL OSRestoreInterrupts(BOOL level);
