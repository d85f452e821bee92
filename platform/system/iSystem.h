#pragma once
// Start-up and shutdown of the platform and the engine foundation.
#include "sdk/gx/gx_misc.h"
#include "sdk/os/os_types.h"
#include "sdk/rw/rw_engine.h"

// The middleware's display configuration: render mode, 0, graphics FIFO size.
extern RwDeviceConfig deviceConfig;
extern RwVideoMode sVideoMode;
// The draw-sync callback installed before the game's own (kept, never called).
extern GXDrawSyncCallback old_dsc;

// Brings the platform and the engine foundation up in their fixed order.
// The argument is ignored.
void iSystemInit(u32 flags);
// Calls `observer` with each start-up step's name just before the step runs;
// null stops it. Lets a check see the order, not only the end state.
void iSystemObserveStartUp(void (*observer)(const char* step));
// Shuts down in reverse and halts (the program ends with a non-zero status).
[[noreturn]] void iSystemExit();

// Fills the middleware's memory-function record; a failure stops the console
// with the start-up panic.
void iSystemInitMemory(RwMemoryFunctions* record);

// 0 on success, 1 on failure.
int MiddlewareInit();
void MiddlewareExit();
int RWAttachPlugins();

// Waits for the next vertical retrace.
void iVSync();
