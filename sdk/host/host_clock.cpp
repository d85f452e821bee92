/*
 * Keeps one process-wide clock reading in ticks, as a base reading plus what has passed since:
 * measured monotonic time in real mode, counted frames in fast mode. HostClockStart picks the
 * base, HostClockSetFast folds the time passed into it when the mode changes, and HostClockFrame
 * moves a fast clock on or paces a real one. The shared state is reached under one mutex, so
 * readings may be taken from several threads.
 */
#include "sdk/host/host_clock.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from 2000-01-01 00:00:00 to the host's local time now, as a local
// calendar would count them.
int64_t localSecondsSince2000() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::tm epoch{};
    epoch.tm_year = 100;  // 2000
    epoch.tm_mday = 1;
    // Both calendars go through timegm, which applies no time zone, so the difference counts local
    // calendar seconds and the zone offset cancels out.
    return static_cast<int64_t>(timegm(&local)) - static_cast<int64_t>(timegm(&epoch));
}

struct ClockState {
    bool fast = false;
    int64_t baseTicks = 0;       // the clock's reading at start
    Clock::time_point start;     // monotonic time matching baseTicks
    int64_t fastFrames = 0;      // frames counted in fast mode
    int64_t realFrames = 0;      // retrace boundaries passed in real mode
};

// Until a run starts it, the clock shows the local time.
ClockState& State() {
    static ClockState s = [] {
        ClockState c;
        c.start = Clock::now();
        c.baseTicks = localSecondsSince2000() * kHostTimerClock;
        return c;
    }();
    return s;
}

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

int64_t realTicksSinceStart(const ClockState& s) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - s.start).count();
    // The product needs 128 bits: nanoseconds times 40,500,000 would overflow int64_t after about
    // 228 seconds.
    return static_cast<int64_t>(static_cast<__int128>(ns) * kHostTimerClock / 1000000000);
}

std::optional<int64_t> carriedTicks() {
    const char* v = std::getenv(kHostClockEnv);
    if (!v) return std::nullopt;
    int64_t t = 0;
    const char* end = v + std::strlen(v);
    auto [p, ec] = std::from_chars(v, end, t);
    // The whole value must be a decimal number; trailing text such as "12x" makes the reading
    // count as absent, and the next choice of start applies.
    if (ec != std::errc() || p != end || *v == '\0') return std::nullopt;
    return t;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

int64_t HostClockNow() {
    std::lock_guard<std::mutex> g(Lock());
    ClockState& s = State();
    if (s.fast) return s.baseTicks + s.fastFrames * kHostTicksPerFrame;
    return s.baseTicks + realTicksSinceStart(s);
}

void HostClockSetFast(bool fast) {
    std::lock_guard<std::mutex> g(Lock());
    ClockState& s = State();
    // Without this return, a repeated call to fast mode would add the real time since the start to
    // the base again.
    if (s.fast == fast) return;
    // Keep the clock continuous across the switch.
    if (fast) {
        s.baseTicks += realTicksSinceStart(s);
        s.fastFrames = 0;
    } else {
        // For example, 120 fast frames add 81,000,000 ticks, two seconds; real time is then
        // measured from this moment so that nothing is counted twice.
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

void HostClockStart(bool fast, std::optional<int64_t> start) {
    std::optional<int64_t> at = carriedTicks();
    // A carried reading wins over the caller's start, so a restarted program does not jump back to
    // its first start time.
    if (!at) at = start;
    if (!at && fast) at = HostClockParseTime(kHostClockFastStart);
    std::lock_guard<std::mutex> g(Lock());
    ClockState& s = State();
    s.fast = fast;
    s.start = Clock::now();
    s.baseTicks = at ? *at : localSecondsSince2000() * kHostTimerClock;
    s.fastFrames = 0;
    s.realFrames = 0;
}

std::optional<int64_t> HostClockParseTime(const std::string& text) {
    // YYYY-MM-DDTHH:MM:SS
    static const char kShape[] = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != sizeof kShape - 1) return std::nullopt;
    // Checks each character against the shape first, so num() below can subtract '0' without
    // meeting anything but digits.
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
    }
    auto num = [&](size_t at, size_t len) {
        int v = 0;
        for (size_t i = at; i < at + len; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const int year = num(0, 4), mon = num(5, 2), day = num(8, 2);
    const int hour = num(11, 2), min = num(14, 2), sec = num(17, 2);
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 2000 || year > 2099 || mon < 1 || mon > 12 || hour > 23 || min > 59 || sec > 59) return std::nullopt;
    const int monthLen = kMonthDays[mon - 1] + (mon == 2 && isLeap(year) ? 1 : 0);
    if (day < 1 || day > monthLen) return std::nullopt;
    // Counts whole days before the date. 2004-06-01 gives 1461 for the years 2000 to 2003 and 152
    // for January to May of a leap year, 1613 in all; with 12:00:00 that is 139,406,400 seconds.
    int64_t days = day - 1;
    for (int y = 2000; y < year; ++y) days += isLeap(y) ? 366 : 365;
    for (int m = 1; m < mon; ++m) days += kMonthDays[m - 1] + (m == 2 && isLeap(year) ? 1 : 0);
    const int64_t secs = ((days * 24 + hour) * 60 + min) * 60 + sec;
    return secs * kHostTimerClock;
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
        // Counted from the start rather than from the last wake, so sleep errors do not add up. At
        // 40 ms elapsed, two frames of 16.67 ms have passed and the wake time is the third
        // boundary, near 50 ms.
        const auto elapsed = Clock::now() - s.start;
        // Next boundary after now; a late frame skips the boundaries it missed.
        s.realFrames = elapsed / frame + 1;
        wake = s.start + s.realFrames * frame;
    }
    // Sleeps after the lock is released, so other threads can read the clock meanwhile.
    std::this_thread::sleep_until(wake);
}
