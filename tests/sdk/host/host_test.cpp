/*
 * Checks the command line options, the fast clock and the way retraces drive backends and the
 * frame limit. Option tests go through Parse, which builds an argument vector behind a program
 * name, since that name decides which options exist. The clock and backend tests change state kept
 * for the whole process, so they switch fast mode off and unregister their backend when done. The
 * frame limit ends the program, so that test runs in a child process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/host/host_backend.h"
#include "sdk/host/host_clock.h"
#include "sdk/host/host_options.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"

namespace {

// args is a copy, and argv points into its strings; nothing may be added to args after the
// pointers are taken.
bool Parse(std::vector<std::string> args, HostOptions& o, std::string& err) {
    args.insert(args.begin(), "game");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return HostParseOptions(static_cast<int>(argv.size()), argv.data(), o, err);
}

TEST(HostOptions, ParsesEveryOption) {
    HostOptions o;
    std::string err;
    // Values come both as a separate argument and after an equals sign, and both forms must work
    // in one command line.
    ASSERT_TRUE(Parse({"--disc", "d", "--frames", "120", "--fast", "--input", "in.txt", "--window", "--fullscreen",
                       "--scale=3", "--screenshot-dir", "shots", "--screenshot-every", "10", "--wav", "out.wav", "--trace", "t.txt", "--card-a",
                       "a.img", "--card-b=b.img", "--data-dir=data"},
                      o, err))
        << err;
    EXPECT_EQ(o.disc, "d");
    EXPECT_EQ(o.frames, 120);
    EXPECT_TRUE(o.fast);
    EXPECT_EQ(o.input, "in.txt");
    EXPECT_TRUE(o.window);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.screenshotDir, "shots");
    EXPECT_EQ(o.screenshotEvery, 10);
    EXPECT_EQ(o.wav, "out.wav");
    EXPECT_EQ(o.trace, "t.txt");
    EXPECT_EQ(o.cardA, "a.img");
    EXPECT_EQ(o.cardB, "b.img");
    EXPECT_EQ(o.dataDir, "data");
    EXPECT_FALSE(o.help);
    // A restarted program gets the same options back.
    std::vector<std::string> again = HostOptionArgs(o);
    // The list holds no program name, which is why Parse can put its own in front.
    HostOptions back;
    ASSERT_TRUE(Parse(again, back, err)) << err;
    // Equal lists cover the fields not compared one by one. An option left out of the list would
    // be missing both times, though, so a few values are checked directly as well.
    EXPECT_EQ(HostOptionArgs(back), again);
    EXPECT_EQ(back.dataDir, "data");
    EXPECT_EQ(back.frames, 120);
    EXPECT_TRUE(back.fullscreen);
    EXPECT_EQ(back.scale, 3);
}

TEST(HostOptions, TheWholeScreenAndAScaleAskForAWindow) {
    const struct {
        std::vector<std::string> args;
        bool window, fullscreen;
        // 0 stands for no scale given; it cannot be typed, as the next test shows.
        long scale;
    } cases[] = {
        {{}, false, false, 0},
        {{"--window"}, true, false, 0},
        {{"--fullscreen"}, true, true, 0},
        {{"--scale", "2"}, true, false, 2},
        {{"--scale=8", "--fullscreen"}, true, true, 8},
    };
    for (const auto& c : cases) {
        HostOptions o;
        std::string err;
        ASSERT_TRUE(Parse(c.args, o, err)) << err;
        // The case without arguments has no args[0] to use as its label.
        const std::string what = c.args.empty() ? "no option" : c.args[0];
        EXPECT_EQ(o.window, c.window) << what;
        EXPECT_EQ(o.fullscreen, c.fullscreen) << what;
        EXPECT_EQ(o.scale, c.scale) << what;
    }
}

TEST(HostOptions, RefusesBadInput) {
    // Numbers must be whole, complete and in range: 12x is not read as 12, and a scale goes from 1
    // to 8. Flags refuse a value, and a bare word is not an option.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "-1"}, {"--frames", "12x"}, {"--frames", ""}, {"--bogus"},
        {"--disc"},   {"--screenshot-every", "ten"},           {"frames"}, {"--frames=99999999999"},
        {"--fast=yes"}, {"--data-dir"}, {"--scale", "0"}, {"--scale", "9"}, {"--scale", "2x"}, {"--scale"},
        {"--fullscreen=1"},
    };
    for (const auto& args : bad) {
        HostOptions o;
        std::string err;
        EXPECT_FALSE(Parse(args, o, err)) << args[0];
        EXPECT_FALSE(err.empty());
    }
    HostOptions o;
    std::string err;
    EXPECT_TRUE(Parse({}, o, err));
    // -1 can only be the default, because --frames -1 is refused above.
    EXPECT_EQ(o.frames, -1);
    EXPECT_FALSE(o.fast);
}

TEST(HostOptions, UsageNamesEveryOption) {
    const std::string u = HostUsage("game");
    // Besides the options, the text has to explain the window's keys, so words from the key list
    // are looked for too.
    for (const char* opt : {"--disc", "--frames", "--fast", "--input", "--window", "--screenshot-dir",
                            "--screenshot-every", "--wav", "--trace", "--card-a", "--card-b", "--data-dir", "--help", "--version",
                            "--fullscreen", "--scale", "main stick", "C-stick", "L trigger", "R trigger", "D-pad",
                            "Start", "  Esc ", "F11, Alt+Return"})
        EXPECT_NE(u.find(opt), std::string::npos) << opt;
}

// The launcher lists only its own options: it writes no trace.
TEST(HostOptions, TheLauncherHasNoTraceOption) {
    const std::string u = HostUsage("launcher");
    for (const char* opt : {"--disc", "--frames", "--fast", "--input", "--window", "--fullscreen", "--scale",
                            "--screenshot-dir", "--screenshot-every", "--wav", "--card-a", "--card-b", "--data-dir",
                            "--clock-start"})
        EXPECT_NE(u.find(opt), std::string::npos) << opt;
    EXPECT_EQ(u.find("--trace"), std::string::npos) << u;
    // Also catches the word in another option's description, where the dashes would be missing.
    EXPECT_EQ(u.find("trace"), std::string::npos) << u;
    HostOptions o;
    std::string err;
    // Only the last part of the path picks the launcher's options, while the error message repeats
    // the path as it was given.
    std::vector<std::string> args = {"/usr/bin/launcher", "--trace", "t.txt"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_FALSE(HostParseOptions(int(argv.size()), argv.data(), o, err));
    EXPECT_EQ(err.substr(0, err.find('\n')), "/usr/bin/launcher: unknown option '--trace'");
}

TEST(HostClock, FastModeAdvancesOneFramePerRetrace) {
    HostClockSetFast(true);
    // Two readings without a retrace between them must be equal, since real time does not count in
    // fast mode.
    const OSTime t0 = OSGetTime();
    EXPECT_EQ(OSGetTime(), t0);
    const u32 r0 = VIGetRetraceCount();
    VIWaitForRetrace();
    VIWaitForRetrace();
    EXPECT_EQ(OSGetTime() - t0, 2 * kHostTicksPerFrame);
    EXPECT_EQ(VIGetRetraceCount(), r0 + 2);
    // A second divides into 60 frames with no remainder, so counting by frames does not drift from
    // the timer.
    EXPECT_EQ(kHostTicksPerFrame * 60, s64{OS_TIMER_CLOCK});
    HostClockSetFast(false);
    // Going back to real time must not turn the clock back behind the frames already counted.
    EXPECT_GE(OSGetTime(), t0 + 2 * kHostTicksPerFrame);
}

// The backend's functions are lambdas without captures, so what they record has to live outside
// them.
int sRetraces;
bool sOpened;
// The assignment yields true, which is also the result the open function returns.
const HostBackend kCounter = {"counter", [](const HostOptions&) { return sOpened = true; },
                              [] { ++sRetraces; }, nullptr};

TEST(HostBackend, RetraceReachesRegisteredBackends) {
    HostClockSetFast(true);
    // Registered ahead of VIInit, after which the backend has to be open.
    HostRegisterBackend(&kCounter);
    VIInit();
    EXPECT_TRUE(sOpened);
    // Only the difference counts, so retraces seen earlier do no harm.
    const int before = sRetraces;
    VIWaitForRetrace();
    EXPECT_EQ(sRetraces, before + 1);
    HostUnregisterBackend(&kCounter);
    VIWaitForRetrace();
    EXPECT_EQ(sRetraces, before + 1);
    HostClockSetFast(false);
}

TEST(HostBackend, FramesOptionEndsTheProgramCleanly) {
    // The exit comes from within a retrace wait. The loop asks for 10 retraces against a limit of
    // 3, so status 7 would mean the limit was missed. Options set in the child never reach the
    // other tests.
    EXPECT_EXIT(
        {
            HostOptions o;
            o.frames = 3;
            o.fast = true;
            HostSetOptions(o);
            HostClockSetFast(true);
            for (int i = 0; i < 10; ++i) VIWaitForRetrace();
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
