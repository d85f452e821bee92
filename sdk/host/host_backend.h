#pragma once
// The seam between the console stand-in and the host's services. A back-end
// (a video output, an audio sink, an input source) registers a record of
// hooks; the stand-in calls every registered back-end at fixed points on the
// game thread. Hooks may be null.
#include "sdk/host/host_options.h"

struct HostBackend {
    const char* name;
    bool (*open)(const HostOptions& opts);  // false: back-end not used
    void (*retrace)();                      // once per vertical retrace
    void (*close)();                        // at program end
};

// Adds a back-end; its open hook runs at once when back-ends are already open.
// The record must outlive the program.
void HostRegisterBackend(const HostBackend* backend);
void HostUnregisterBackend(const HostBackend* backend);

// Opens every registered back-end with the options in force (done once).
void HostBackendsOpen();
void HostBackendsRetrace();
// Closes every open back-end (also run at exit).
void HostBackendsClose();
// Closes every open back-end for a program that restarts (a reset or a boot):
// its close hooks see HostBackendsRestarting() and hand on what the next
// program continues (the WAV file, the frame numbers) instead of ending it.
void HostBackendsCloseForRestart();
bool HostBackendsRestarting();

// Counts a finished frame; once --frames frames are done, or a clean end was
// asked for (host_quit.h), ends the program with status 0.
void HostFrameDone();
// Closes the back-ends and ends the program at once with the status. Worker
// threads of the stand-in may still run, so no static destructors run.
[[noreturn]] void HostExit(int status);
long HostFrameCount();
