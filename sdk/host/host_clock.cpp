#include "sdk/host/host_clock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct ClockState {
    bool fast = false;
    int64_t baseTicks = 0;       // wall time at start, in ticks since 2000
    Clock::time_point start;     // monotonic time matching baseTicks
    int64_t fastFrames = 0;      // frames counted in fast mode
    int64_t realFrames = 0;      // retrace boundaries passed in real mode
};

ClockState& State() {
    static ClockState s = [] {
        ClockState c;
        c.start = Clock::now();
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::tm epoch{};
        epoch.tm_year = 100;  // 2000
        epoch.tm_mday = 1;
        epoch.tm_isdst = -1;
        // Seconds since the epoch as a local calendar would count them.
        std::tm localAsUtc = local;
        const int64_t secs =
            static_cast<int64_t>(timegm(&localAsUtc)) - static_cast<int64_t>(timegm(&epoch));
        c.baseTicks = secs * kHostTimerClock;
        return c;
    }();
    return s;
}

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

}  // namespace

int64_t HostClockNow() {
    std::lock_guard<std::mutex> g(Lock());
    ClockState& s = State();
    if (s.fast) return s.baseTicks + s.fastFrames * kHostTicksPerFrame;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - s.start).count();
    return s.baseTicks + static_cast<int64_t>(static_cast<__int128>(ns) * kHostTimerClock / 1000000000);
}

void HostClockSetFast(bool fast) {
    std::lock_guard<std::mutex> g(Lock());
    ClockState& s = State();
    if (s.fast == fast) return;
    // Keep the clock continuous across the switch.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - s.start).count();
    const int64_t realTicks = static_cast<int64_t>(static_cast<__int128>(ns) * kHostTimerClock / 1000000000);
    if (fast) {
        s.baseTicks += realTicks;
        s.fastFrames = 0;
    } else {
        s.baseTicks += s.fastFrames * kHostTicksPerFrame;
        s.start = Clock::now();
        s.realFrames = 0;
    }
    s.fast = fast;
}

bool HostClockIsFast() {
    std::lock_guard<std::mutex> g(Lock());
    return State().fast;
}

void HostClockFrame() {
    Clock::time_point wake;
    {
        std::lock_guard<std::mutex> g(Lock());
        ClockState& s = State();
        if (s.fast) {
            ++s.fastFrames;
            return;
        }
        const auto frame = std::chrono::nanoseconds(1000000000LL / kHostFrameRate);
        const auto elapsed = Clock::now() - s.start;
        // Next boundary after now; a late frame skips the boundaries it missed.
        s.realFrames = elapsed / frame + 1;
        wake = s.start + s.realFrames * frame;
    }
    std::this_thread::sleep_until(wake);
}
