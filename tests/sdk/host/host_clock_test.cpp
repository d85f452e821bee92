/*
 * Checks how a written date and time becomes a count of clock ticks from the start of 2000, and at
 * which tick the host clock then starts. The tests that start the clock share state with the whole
 * process: the environment variable kHostClockEnv and the fast mode. A readable value in that
 * variable beats the start time passed in, so they set or clear it before HostClockStart, and
 * those that turn fast mode on turn it off again. The last test brings the same text in through
 * the option parser.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/host/host_clock.h"
#include "sdk/host/host_options.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"

namespace {

TEST(HostClockTime, ReadsLocalDatesAndTimes) {
    EXPECT_EQ(HostClockParseTime("2000-01-01T00:00:00"), int64_t{0});
    EXPECT_EQ(HostClockParseTime("2000-01-01T00:00:01"), int64_t{kHostTimerClock});
    // January's 31 days and February's 29 make 60; without the leap day it would be 59.
    EXPECT_EQ(HostClockParseTime("2000-03-01T00:00:00"), int64_t{60} * 86400 * kHostTimerClock);  // 2000 is a leap year
    // Each back through the calendar the console's own library keeps.
    for (const char* text : {"2004-06-01T12:00:00", "2001-02-28T23:59:59", "2096-02-29T06:07:08", "2099-12-31T23:59:59"}) {
        const auto ticks = HostClockParseTime(text);
        ASSERT_TRUE(ticks) << text;
        OSCalendarTime t{};
        OSTicksToCalendarTime(*ticks, &t);
        char back[32];
        // mon counts months from 0, so June is 5 and needs the 1 added.
        std::snprintf(back, sizeof back, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.mon + 1, t.mday, t.hour, t.min,
                      t.sec);
        EXPECT_EQ(std::string(back), text);
    }
}

TEST(HostClockTime, RefusesWhatIsNotADateAndTime) {
    // A sign does not pass for a digit even where the length fits, February 29 needs a leap year,
    // and years run from 2000 to 2099.
    for (const char* text : {"", "2004-06-01", "2004-06-01 12:00:00", "2004-6-01T12:00:00", "2004-06-01T12:00:00Z",
                             "1999-12-31T23:59:59", "2100-01-01T00:00:00", "2001-02-29T00:00:00", "2004-04-31T00:00:00",
                             "2004-13-01T00:00:00", "2004-00-01T00:00:00", "2004-06-00T00:00:00",
                             "2004-06-01T24:00:00", "2004-06-01T12:60:00", "2004-06-01T12:00:60", "+004-06-01T12:00:00"})
        EXPECT_FALSE(HostClockParseTime(text)) << text;
}

TEST(HostClockStart, FastRunsStartAtTheFixedTimeOrTheOneGiven) {
    unsetenv(kHostClockEnv);
    HostClockStart(true, std::nullopt);
    EXPECT_EQ(OSGetTime(), *HostClockParseTime(kHostClockFastStart));
    // In fast mode a retrace moves the clock, not real time, so the tests can ask for exact ticks.
    VIWaitForRetrace();
    EXPECT_EQ(OSGetTime(), *HostClockParseTime(kHostClockFastStart) + kHostTicksPerFrame);
    HostClockStart(true, int64_t{12345});
    EXPECT_EQ(OSGetTime(), 12345);
    HostClockSetFast(false);
}

TEST(HostClockStart, RealRunsStartAtTheTimeGivenAndRun) {
    unsetenv(kHostClockEnv);
    const int64_t start = *HostClockParseTime("2010-01-01T00:00:00");
    HostClockStart(false, start);
    // The real clock is already running here, so the reading can only be held between two bounds.
    const OSTime t = OSGetTime();
    EXPECT_GE(t, start);
    EXPECT_LT(t, start + kHostTimerClock);  // well under a second later
}

TEST(HostClockStart, ARestartCarriesOnFromItsPredecessorsClock) {
    setenv(kHostClockEnv, "987654321", 1);
    HostClockStart(true, int64_t{5});
    EXPECT_EQ(OSGetTime(), 987654321);
    setenv(kHostClockEnv, "12x", 1);  // unreadable: as if there were none
    HostClockStart(true, int64_t{5});
    EXPECT_EQ(OSGetTime(), 5);
    unsetenv(kHostClockEnv);
    HostClockSetFast(false);
}

// The pointers in argv lead into the strings of args, so args must not change once they are taken.
bool parse(std::vector<std::string> args, HostOptions& o, std::string& err) {
    args.insert(args.begin(), "launcher");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return HostParseOptions(static_cast<int>(argv.size()), argv.data(), o, err);
}

TEST(HostClockStart, OptionTakesOneDateAndTime) {
    HostOptions o;
    std::string err;
    ASSERT_TRUE(parse({"--fast", "--clock-start", "2010-05-06T07:08:09"}, o, err)) << err;
    EXPECT_EQ(o.clockStart, HostClockParseTime("2010-05-06T07:08:09"));
    // o still holds the time from the parse before; a parse without the option has to clear it.
    ASSERT_TRUE(parse({"--fast"}, o, err));
    EXPECT_FALSE(o.clockStart);
    ASSERT_TRUE(parse({"--clock-start=2010-05-06T07:08:10"}, o, err)) << err;
    EXPECT_EQ(o.clockStart, HostClockParseTime("2010-05-06T07:08:10"));
    EXPECT_FALSE(parse({"--clock-start", "tomorrow"}, o, err));
    EXPECT_EQ(err.substr(0, err.find('\n')),
              "launcher: --clock-start: 'tomorrow' is not a date and time written YYYY-MM-DDTHH:MM:SS");
    EXPECT_FALSE(parse({"--clock-start"}, o, err));
    EXPECT_EQ(err.substr(0, err.find('\n')), "launcher: --clock-start needs a value (TIME)");
    EXPECT_NE(HostUsage("launcher").find("--clock-start"), std::string::npos);
}

}  // namespace
