#include <gtest/gtest.h>

#include <cstdlib>

#include "sdk/host/host_backend.h"
#include "sdk/host/host_clock.h"
#include "sdk/host/host_options.h"
#include "sdk/host/host_quit.h"
#include "sdk/vi/vi.h"

namespace {

int sBusyFrames = 0;
bool BusyForAWhile() { return sBusyFrames > 0 && --sBusyFrames >= 0; }
bool AlwaysBusy() { return true; }

// Asks for the clean end with a guard busy for `busy` more polls, then runs
// retraces: exits with 0 at the end, or 7 if the program outlived `frames`.
[[noreturn]] void QuitWhileBusy(int busy, bool (*guard)(), int frames) {
    HostOptions o;
    o.fast = true;
    HostSetOptions(o);
    HostClockSetFast(true);
    sBusyFrames = busy;
    HostAddQuitGuard(guard);
    HostRequestQuit();
    for (int i = 0; i < frames; ++i) VIWaitForRetrace();
    std::exit(7);
}

TEST(HostQuit, WaitsForTheWorkUnderWay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The end comes once the guard is free: not within 5 frames of a 10-frame write ...
    EXPECT_EXIT(QuitWhileBusy(10, BusyForAWhile, 5), ::testing::ExitedWithCode(7), "");
    // ... but right after it.
    EXPECT_EXIT(QuitWhileBusy(10, BusyForAWhile, 12), ::testing::ExitedWithCode(0), "");
    // A guard that never frees cannot keep the program alive.
    EXPECT_EXIT(QuitWhileBusy(0, AlwaysBusy, kHostQuitWaitFrames + 2), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(QuitWhileBusy(0, AlwaysBusy, kHostQuitWaitFrames - 2), ::testing::ExitedWithCode(7), "");
}

}  // namespace
