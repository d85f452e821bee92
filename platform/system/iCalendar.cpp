/*
 * Reads the system clock and gives it out as single numbers or as English date and time text in a
 * caller's buffer, which must hold kFormattedDateSize or kFormattedTimeSize bytes.
 */
#include <cstdio>

#include "platform/system/iTime.h"

const char* const dotw[7] = {"Sunday ", "Monday ", "Tuesday ", "Wednesday ", "Thursday ", "Friday ", "Saturday "};
const char* const months[12] = {"January ", "February ", "March ",     "April ",   "May ",      "June ",
                                "July ",    "August ",   "September ", "October ", "November ", "December "};

namespace {

OSCalendarTime Now() {
    OSCalendarTime t{};
    OSTicksToCalendarTime(OSGetTime(), &t);
    return t;
}

// Bytes stored, terminator included, even for cut text: with size 32, n = 5 gives 6 and n = 40
// gives 32; an error gives 0.
int Written(int n, int size) { return n < 0 ? 0 : (n < size ? n : size - 1) + 1; }

}  // namespace

int iGetMinute() { return Now().min; }
int iGetHour() { return Now().hour; }
int iGetDay() { return Now().mday; }
// mon counts from 0, so January comes out as 1.
int iGetMonth() { return Now().mon + 1; }

int iFormatDate(const OSCalendarTime& t, char* buffer) {
    // A weekday or month out of range is left out of the text.
    const char* day = t.wday >= 0 && t.wday < 7 ? dotw[t.wday] : "";
    const char* month = t.mon >= 0 && t.mon < 12 ? months[t.mon] : "";
    return Written(std::snprintf(buffer, kFormattedDateSize, "%s%s%d, %04d", day, month, t.mday, t.year),
                   kFormattedDateSize);
}

int iFormatTime(const OSCalendarTime& t, char* buffer) {
    // Hours 0 and 12 both become 12, and 13 becomes 1.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    return Written(std::snprintf(buffer, kFormattedTimeSize, "%d:%02d:%02d %s", hour12, t.min, t.sec,
                                 t.hour < 12 ? "A.M." : "P.M."),
                   kFormattedTimeSize);
}

int iGetCurrFormattedDate(char* buffer) { return iFormatDate(Now(), buffer); }

int iGetCurrFormattedTime(char* buffer) { return iFormatTime(Now(), buffer); }
