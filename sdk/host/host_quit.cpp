/*
 * Records requests to end the program, from signals or from code, and acts on them in
 * HostQuitPoll, which holds the exit back while a registered guard is busy.
 */
#include "sdk/host/host_quit.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "sdk/host/host_backend.h"

namespace {

std::atomic<bool> sRequested{false};
// Set by signals alone, so the first Ctrl+C after HostRequestQuit still takes the clean path.
volatile sig_atomic_t sSignalled = 0;
long sWaited = 0;

std::mutex& GuardLock() {
    static std::mutex m;
    return m;
}

std::vector<bool (*)()>& Guards() {
    static std::vector<bool (*)()> g;
    return g;
}

void OnSignal(int sig) {
    if (sSignalled) {
        // The program did not reach a retrace since the first signal: give up on the clean end.
        static const char kMessage[] = "second signal: stopping at once\n";
        (void)!write(2, kMessage, sizeof kMessage - 1);
        // Like write, _exit may be called in a signal handler; SIGINT (2) gives status 130.
        _exit(128 + sig);
    }
    sSignalled = 1;
    sRequested.store(true);
}

bool AnyGuardBusy() {
    std::lock_guard<std::mutex> g(GuardLock());
    // The lock is held during these calls, so a guard must not call HostAddQuitGuard.
    for (auto busy : Guards())
        if (busy()) return true;
    return false;
}

}  // namespace

void HostQuitOnSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void HostRequestQuit() { sRequested.store(true); }

bool HostQuitRequested() { return sRequested.load(); }

void HostAddQuitGuard(bool (*busy)()) {
    std::lock_guard<std::mutex> g(GuardLock());
    for (auto b : Guards())
        if (b == busy) return;
    Guards().push_back(busy);
}

void HostQuitPoll() {
    if (!sRequested.load()) return;
    // Counts only polls that find a guard busy: 299 return, the 300th exits.
    if (AnyGuardBusy() && ++sWaited < kHostQuitWaitFrames) return;
    HostExit(0);
}

void HostQuitReset() {
    sRequested.store(false);
    sSignalled = 0;
    sWaited = 0;
}
