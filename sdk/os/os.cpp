/*
 * Carries debug output, the fatal exit and a table of error handlers. Reports and panic messages
 * share one lock, so texts from different threads do not mix. Errors are delivered only when a
 * caller invokes OSRaiseError, which looks up the handler set earlier for that number.
 */
#include "sdk/os/os.h"

#include "sdk/host/host_backend.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

OSErrorHandler sErrorHandlers[OS_ERROR_MAX];
OSHostReportHook sReportHook = nullptr;
u32 sFPSCR;

// Made on first use, so reports work even from constructors that run before main.
std::mutex& ReportLock() {
    static std::mutex m;
    return m;
}

}  // namespace

void OSInit() {
    // The arena comes into being on first use; touching it here keeps its
    // address stable from start-up on.
    (void)OSGetArenaLo();
}

void OSReport(const char* fmt, ...) {
    std::lock_guard<std::mutex> g(ReportLock());
    va_list ap;
    va_start(ap, fmt);
    // The hook runs with the lock held and must not call OSReport itself. It gets at most 1023
    // characters; longer text is cut.
    if (sReportHook) {
        char text[1024];
        std::vsnprintf(text, sizeof text, fmt, ap);
        sReportHook(text);
    } else {
        std::vfprintf(stderr, fmt, ap);
        std::fflush(stderr);
    }
    va_end(ap);
}

void OSHostSetReportHook(OSHostReportHook hook) {
    std::lock_guard<std::mutex> g(ReportLock());
    sReportHook = hook;
}

// The inner block drops the lock before HostExit, so a report made while exiting does not hang.
void OSPanic(const char* file, int line, const char* fmt, ...) {
    {
        std::lock_guard<std::mutex> g(ReportLock());
        std::fprintf(stderr, "PANIC in %s:%d: ", file ? file : "?", line);
        va_list ap;
        va_start(ap, fmt);
        std::vfprintf(stderr, fmt, ap);
        va_end(ap);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    HostExit(kOSPanicExitStatus);
}

OSErrorHandler OSSetErrorHandler(OSError error, OSErrorHandler handler) {
    if (error >= OS_ERROR_MAX) return nullptr;
    OSErrorHandler old = sErrorHandlers[error];
    sErrorHandlers[error] = handler;
    return old;
}

void OSSetFPSCR(u32 fpscr) { sFPSCR = fpscr; }

u32 OSGetFPSCR() { return sFPSCR; }

BOOL OSRaiseError(OSError error, OSContext* context, u32 dsisr, u32 dar) {
    if (error >= OS_ERROR_MAX || !sErrorHandlers[error]) return FALSE;
    sErrorHandlers[error](error, context, dsisr, dar);
    return TRUE;
}
