/*
 * Keeps the registered back-ends and calls their hooks in registration order. Opening, retraces
 * and closing walk one shared registry, where each entry's open flag decides whether its hooks
 * run. A frame count beside them ends the run at the option's limit.
 */
#include "sdk/host/host_backend.h"

#include "sdk/host/host_quit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Entry {
    const HostBackend* backend;
    bool open;
};

struct Registry {
    std::vector<Entry> entries;
    bool opened = false;
    long frames = 0;
    bool restarting = false;
};

// Built on first use, before HostBackendsOpen registers its atexit handler, so it is destroyed
// only after that handler has run.
Registry& Reg() {
    static Registry r;
    return r;
}

void OpenOne(Entry& e) {
    // Without an open hook a back-end counts as open, so its other hooks still run.
    e.open = e.backend->open ? e.backend->open(HostGetOptions()) : true;
}

}  // namespace

void HostRegisterBackend(const HostBackend* backend) {
    Registry& r = Reg();
    for (const Entry& e : r.entries)
        if (e.backend == backend) return;
    r.entries.push_back({backend, false});
    if (r.opened) OpenOne(r.entries.back());
}

void HostUnregisterBackend(const HostBackend* backend) {
    auto& v = Reg().entries;
    auto it = std::find_if(v.begin(), v.end(), [&](const Entry& e) { return e.backend == backend; });
    if (it == v.end()) return;
    if (it->open && it->backend->close) it->backend->close();
    v.erase(it);
}

void HostBackendsOpen() {
    Registry& r = Reg();
    if (r.opened) return;
    r.opened = true;
    std::atexit(HostBackendsClose);
    for (Entry& e : r.entries) OpenOne(e);
}

void HostBackendsRetrace() {
    for (Entry& e : Reg().entries)
        if (e.open && e.backend->retrace) e.backend->retrace();
}

void HostBackendsClose() {
    Registry& r = Reg();
    for (Entry& e : r.entries) {
        if (e.open && e.backend->close) e.backend->close();
        // Cleared so a second close, such as the atexit one, skips the hook.
        e.open = false;
    }
    r.opened = false;
}

void HostBackendsCloseForRestart() {
    Reg().restarting = true;
    HostBackendsClose();
    Reg().restarting = false;
}

bool HostBackendsRestarting() { return Reg().restarting; }

void HostFrameDone() {
    Registry& r = Reg();
    ++r.frames;
    const long limit = HostGetOptions().frames;
    // A negative limit means none; 3 exits on the third call.
    if (limit >= 0 && r.frames >= limit) HostExit(0);
    HostQuitPoll();
}

long HostFrameCount() { return Reg().frames; }

void HostExit(int status) {
    // _Exit skips atexit handlers and need not flush stdio, so both happen here first.
    HostBackendsClose();
    std::fflush(nullptr);
    std::_Exit(status);
}
