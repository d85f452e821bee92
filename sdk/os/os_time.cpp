/*
 * Serves the boot record and the host clock's time, and splits a tick count into calendar fields
 * counted from the start of 2000.
 */
#include "sdk/os/os.h"

#include "sdk/host/host_clock.h"

namespace {

const OSBootInfo sBootInfo = {kOSArenaSize, kHostBusClock, kHostBusClock * 3};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

const OSBootInfo* OSGetBootInfo() { return &sBootInfo; }

OSTime OSGetTime() { return HostClockNow(); }

OSTick OSGetTick() { return static_cast<OSTick>(HostClockNow()); }

void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td) {
    if (!td) return;
    const s64 perSec = OS_TIMER_CLOCK;
    s64 secs = ticks / perSec;
    s64 rem = ticks % perSec;
    // Division truncates toward zero, so a time before 2000 borrows a second: -1 tick becomes
    // second -1 plus perSec - 1 ticks.
    if (rem < 0) {
        rem += perSec;
        --secs;
    }
    const s64 usecTotal = rem * 1000000 / perSec;
    td->msec = static_cast<int>(usecTotal / 1000);
    td->usec = static_cast<int>(usecTotal % 1000);

    s64 days = secs / 86400;
    s64 daySecs = secs % 86400;
    if (daySecs < 0) {
        daySecs += 86400;
        --days;
    }
    td->hour = static_cast<int>(daySecs / 3600);
    td->min = static_cast<int>(daySecs % 3600 / 60);
    td->sec = static_cast<int>(daySecs % 60);
    // 2000-01-01 was a Saturday.
    td->wday = static_cast<int>(((days + 6) % 7 + 7) % 7);

    int year = 2000;
    // Adds whole years until the day is not negative: day -1 becomes day 364 of 1999.
    while (days < 0) {
        --year;
        days += IsLeap(year) ? 366 : 365;
    }
    for (;;) {
        const int len = IsLeap(year) ? 366 : 365;
        if (days < len) break;
        days -= len;
        ++year;
    }
    td->year = year;
    td->yday = static_cast<int>(days);
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int mon = 0;
    // Stops at 11, leaving December the rest. In 2000, day 59 less January's 31 is 28, hence
    // February 29; mon and yday count from 0, mday from 1.
    for (; mon < 11; ++mon) {
        const int len = kMonthDays[mon] + (mon == 1 && IsLeap(year) ? 1 : 0);
        if (days < len) break;
        days -= len;
    }
    td->mon = mon;
    td->mday = static_cast<int>(days) + 1;
}
