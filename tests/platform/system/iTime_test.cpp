/*
 * Checks the conversion from ticks to seconds, the tick counter, the accumulated game clock and
 * the calendar texts. Conversions and texts are compared with fixed values, while readings of the
 * running clock are checked only for range and order.
 */
#include "platform/system/iTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ITime, DiffSecUsesAQuarterOfTheBusClock) {
    EXPECT_FLOAT_EQ(iTimeDiffSec(static_cast<iTime>(OS_BUS_CLOCK / 4)), 1.0f);
    EXPECT_FLOAT_EQ(iTimeDiffSec(static_cast<iTime>(OS_BUS_CLOCK / 8)), 0.5f);
    EXPECT_FLOAT_EQ(iTimeDiffSec(0), 0.0f);
    EXPECT_FLOAT_EQ(iTimeDiffSec(100, 100 + 3 * static_cast<iTime>(OS_BUS_CLOCK / 4)), 3.0f);
    // The difference is signed, second argument minus first, so swapped arguments give a negative
    // time.
    EXPECT_FLOAT_EQ(iTimeDiffSec(static_cast<iTime>(OS_BUS_CLOCK / 4), 0), -1.0f);
}

TEST(ITime, TicksCountFromInit) {
    iTimeInit();
    const iTime a = iTimeGet();
    EXPECT_GE(a, 0);
    EXPECT_LT(iTimeDiffSec(a), 5.0f);
    // Equal readings are allowed, since two calls may fall on the same tick.
    EXPECT_GE(iTimeGet(), a);
}

TEST(ITime, GameClock) {
    iTimeSetGame(10.0f);
    iTimeGameAdvance(0.5f);
    iTimeGameAdvance(0.25f);
    EXPECT_FLOAT_EQ(sGameTime, 10.75f);
}

OSCalendarTime At(int hour, int min, int sec) {
    OSCalendarTime t{};
    t.hour = hour;
    t.min = min;
    t.sec = sec;
    return t;
}

TEST(ICalendar, TwelveHourTimeTexts) {
    struct Case {
        int hour, min, sec;
        const char* text;
    };
    // Hours 0 and 12 both print as 12, and from 13 on 12 is taken off, so 13:07 becomes 1:07 P.M.
    // Minutes and seconds are padded to two digits, the hour is not.
    const Case cases[] = {
        {0, 5, 9, "12:05:09 A.M."},  {1, 0, 0, "1:00:00 A.M."},   {11, 59, 59, "11:59:59 A.M."},
        {12, 0, 0, "12:00:00 P.M."}, {13, 7, 0, "1:07:00 P.M."},  {23, 59, 1, "11:59:01 P.M."},
    };
    for (const Case& c : cases) {
        char buf[kFormattedTimeSize];
        const int n = iFormatTime(At(c.hour, c.min, c.sec), buf);
        EXPECT_STREQ(buf, c.text);
        // The count includes the terminator: "1:00:00 A.M." has 12 characters and returns 13.
        EXPECT_EQ(n, static_cast<int>(std::string(c.text).size()) + 1) << c.text;
    }
}

TEST(ICalendar, DateTexts) {
    struct Case {
        s64 days;  // since 2000-01-01
        const char* text;
    };
    const Case cases[] = {
        {1100, "Sunday January 5, 2003"},        // day of the month without a leading zero
        {1098, "Friday January 3, 2003"},
        {0, "Saturday January 1, 2000"},
        {7578, "Wednesday September 30, 2020"},  // the longest names together
        {8825, "Thursday February 29, 2024"},
    };
    for (const Case& c : cases) {
        OSCalendarTime t{};
        // The days are s64, so the whole product is worked out in 64 bits; 8825 days are already
        // 762,480,000 seconds before the tick rate is applied.
        OSTicksToCalendarTime(c.days * 86400 * s64{OS_TIMER_CLOCK}, &t);
        char buf[kFormattedDateSize];
        const int n = iFormatDate(t, buf);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(n, static_cast<int>(std::string(c.text).size()) + 1);
    }
}

TEST(ICalendar, CurrentValuesAreInRange) {
    EXPECT_GE(iGetMinute(), 0);
    EXPECT_LE(iGetMinute(), 59);
    EXPECT_GE(iGetHour(), 0);
    EXPECT_LE(iGetHour(), 23);
    EXPECT_GE(iGetDay(), 1);
    EXPECT_LE(iGetDay(), 31);
    EXPECT_GE(iGetMonth(), 1);
    EXPECT_LE(iGetMonth(), 12);
    char date[kFormattedDateSize];
    char time[kFormattedTimeSize];
    // A result of 1 would be the terminator alone, so more than 1 means that some text was
    // written.
    EXPECT_GT(iGetCurrFormattedDate(date), 1);
    EXPECT_GT(iGetCurrFormattedTime(time), 1);
    EXPECT_NE(std::string(time).find(".M."), std::string::npos);
}

}  // namespace
