#pragma once
// Video interface stand-in: the vertical retrace at 60 Hz. Each retrace wait
// is one frame of the host: back-ends see it, the clock moves on and
// --frames counts it.
#include "sdk/os/os_types.h"

typedef void (*VIRetraceCallback)(u32 retraceCount);

void VIInit();
// Waits for the next retrace: paced in real time, immediate in fast mode.
void VIWaitForRetrace();
u32 VIGetRetraceCount();
// Called on every retrace, before and after the back-ends show the frame.
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb);
// The frame buffer shown from the next retrace on (kept for the video back-end).
void VISetNextFrameBuffer(void* fb);
void* VIGetNextFrameBuffer();
// A black screen hides the frame buffer from the next VIFlush on.
void VISetBlack(BOOL black);
BOOL VIGetBlack();
void VIFlush();
