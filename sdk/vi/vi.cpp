/*
 * Keeps the retrace count, the two callbacks, the next frame buffer and the black flag in one
 * state, and runs the steps of a frame in VIWaitForRetrace. VISetBlack stores a pending value,
 * which VIGetBlack shows only after VIFlush.
 */
#include "sdk/vi/vi.h"

#include "sdk/dvd/dvd_async.h"
#include "sdk/host/host_backend.h"
#include "sdk/host/host_clock.h"

namespace {

struct ViState {
    u32 retraces = 0;
    VIRetraceCallback pre = nullptr;
    VIRetraceCallback post = nullptr;
    void* nextFb = nullptr;
    BOOL pendingBlack = FALSE;
    BOOL black = FALSE;
};

ViState sVi;

}  // namespace

void VIInit() { HostBackendsOpen(); }

void VIWaitForRetrace() {
    HostClockFrame();
    // Retrace waits are one of the fixed points where finished disc reads
    // reach the game thread, as an interrupt would between frames.
    DVDDeliverCompletions();
    // Counted before the callbacks run, so both get the same new number, 1 on the first wait; a
    // null callback is skipped.
    ++sVi.retraces;
    if (sVi.pre) sVi.pre(sVi.retraces);
    HostBackendsRetrace();
    if (sVi.post) sVi.post(sVi.retraces);
    HostFrameDone();
}

u32 VIGetRetraceCount() { return sVi.retraces; }

VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb) {
    VIRetraceCallback old = sVi.pre;
    sVi.pre = cb;
    return old;
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb) {
    VIRetraceCallback old = sVi.post;
    sVi.post = cb;
    return old;
}

void VISetNextFrameBuffer(void* fb) { sVi.nextFb = fb; }
void* VIGetNextFrameBuffer() { return sVi.nextFb; }
void VISetBlack(BOOL black) { sVi.pendingBlack = black; }
BOOL VIGetBlack() { return sVi.black; }
void VIFlush() { sVi.black = sVi.pendingBlack; }
