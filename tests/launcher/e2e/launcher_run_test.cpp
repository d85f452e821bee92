// The launcher started in this process (each test runs in a process of its
// own under ctest) and as a program, over a demo disc set from the disc tool.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/qlvr.h"
#include "launcher/screens/disc.h"
#include "launcher/screens/states.h"
#include "sdk/dvd/dvd_drive.h"
#include "sdk/host/host_input.h"
#include "sdk/host/host_options.h"
#include "sdk/host/host_video.h"
#include "sdk/os/os_reset.h"
#include "sdk/pad/pad.h"

namespace {

namespace fs = std::filesystem;

struct Restarted {
    OSHostRestart r;
};
void throwingRestart(const OSHostRestart& r) { throw Restarted{r}; }

std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

fs::path makeSet() {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "fixtures" / ("launcher_" + testName());
    fs::remove_all(dir);
    const std::string cmd = std::string(TEST_TOOLS_DIR) + "/discset " + dir.string() + " > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
}

// Runs the launcher program; returns its exit status and what it printed.
int runLauncher(const std::string& env, const std::string& args, std::string* output) {
    const std::string cmd = env + " " + TEST_BUILD_DIR + "/launcher/launcher " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 512> buf;
    while (fgets(buf.data(), int(buf.size()), p)) *output += buf.data();
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LauncherRun : public ::testing::Test {
protected:
    fs::path set;
    void SetUp() override {
        set = makeSet();
        const std::string disc = (set / "disc1").string();
        const char* argv[] = {"launcher", "--disc", disc.c_str(), "--fast"};
        ASSERT_EQ(HostStartProgram("launcher", 4, const_cast<char**>(argv)), -1);
        OSHostSetRestartHook(throwingRestart);
        LauncherStartUp(0);
        // The splash's first update ran during start-up; end its wait.
        StateKVRSplash.m_Timer = 0.0f;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) LauncherFrame();
    }
    void press(u16 buttons) {
        HostPadInput p;
        p.connected = true;
        p.buttons = buttons;
        HostInputSetPad(0, p);
        frames(2);
        HostInputSetPad(0, HostPadInput{true});
        frames(2);
    }
    // Colour of a pixel of the last frame shown.
    std::array<int, 3> pixel(int x, int y) {
        u32 w = 0, h = 0;
        const std::vector<uint8_t>& f = hostVideoLastFrame(&w, &h);
        if (f.empty() || x >= int(w) || y >= int(h)) return {-1, -1, -1};
        const uint8_t* p = &f[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Runs frames until a restart is asked for (or the frame budget ends).
    bool runUntilRestart(int budget, OSHostRestart* out) {
        try {
            frames(budget);
        } catch (const Restarted& r) {
            *out = r.r;
            return true;
        }
        return false;
    }
};

TEST_F(LauncherRun, SplashThenSelectionOnTheDiscInTheDrive) {
    StateKVRSplash.m_Timer = 0.04f;  // two more frames of splash
    frames(2);  // converts the images and draws the splash; the display shows the frame before
    EXPECT_EQ(CStateBase::m_pCurrentState, &StateKVRSplash);
    const auto band = pixel(20, 240), above = pixel(320, 40);
    EXPECT_GT(band[0] + band[1] + band[2], 60);  // the splash slice
    EXPECT_EQ(above, (std::array<int, 3>{0, 0, 0}));
    frames(3);
    EXPECT_EQ(CStateBase::m_pCurrentState, &StateDiscASelected);
    EXPECT_FLOAT_EQ(CStateBase::m_SelectionSide, 0.0f);
    // Highlighted left cover in colour, right cover grey, background around.
    const auto left = pixel(90, 200), right = pixel(520, 200), bg = pixel(10, 10);
    EXPECT_GT(left[0], left[2] + 40);
    EXPECT_NEAR(right[0], right[1], 6);
    EXPECT_NEAR(right[1], right[2], 6);
    EXPECT_GT(bg[2], bg[0]);
}

TEST(LauncherSplash, ADamagedSplashImageIsReportedOnceAndSkipped) {
    const fs::path set = makeSet();
    const std::string disc = (set / "disc1").string();
    const char* argv[] = {"launcher", "--disc", disc.c_str(), "--fast"};
    ASSERT_EQ(HostStartProgram("launcher", 4, const_cast<char**>(argv)), -1);
    OSHostSetRestartHook(throwingRestart);
    static const unsigned char damaged[18] = {0, 0, 2};  // a TGA header without its pixels
    StateKVRSplash.m_pLogoImage = damaged;
    StateKVRSplash.m_LogoImageSize = sizeof damaged;
    ::testing::internal::CaptureStderr();
    LauncherStartUp(0);
    for (int i = 0; i < 10; ++i) LauncherFrame();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(CStateBase::m_pCurrentState, &StateDiscASelected);
    const std::string message = "image: not a usable TGA image (18 bytes)";
    const size_t first = log.find(message);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(message, first + 1), std::string::npos) << log;
}

TEST_F(LauncherRun, ConfirmBootsTheGameOfTheDiscInTheDrive) {
    frames(3);
    OSHostRestart r;
    HostPadInput a{true, PAD_BUTTON_A};
    HostInputSetPad(0, a);
    ASSERT_TRUE(runUntilRestart(6, &r));
    EXPECT_TRUE(r.bootGame);
    EXPECT_EQ(fs::path(r.program).filename(), "game");
    ASSERT_GE(r.args.size(), 2u);
    EXPECT_EQ(r.args[0], "--disc");
    EXPECT_EQ(fs::path(r.args[1]).filename(), "disc1");
    EXPECT_TRUE(DriveScreenHistory().empty());
}

TEST_F(LauncherRun, WrongDiscDuringTheGameFileReadAsksForTheFirstDisc) {
    frames(3);
    DVDHostDriveAction("open", "");
    DVDHostDriveAction("insert", "wrong");
    DVDHostDriveAction("close", "");
    const long f = HostInputCurrentFrame();
    std::string err;
    ASSERT_TRUE(HostInputLoadScript(std::to_string(f + 4) + " drive open\n" + std::to_string(f + 5) +
                                        " drive insert disc1\n" + std::to_string(f + 6) + " drive close\n",
                                    &err));
    HostInputSetPad(0, HostPadInput{true, PAD_BUTTON_A});
    OSHostRestart r;
    ASSERT_TRUE(runUntilRestart(6, &r));
    EXPECT_TRUE(r.bootGame);
    ASSERT_FALSE(DriveScreenHistory().empty());
    EXPECT_EQ(DriveScreenHistory().front(), 3);
    const char* const* lines = getMultiDiscMessage(0, DISC_FIRST, 3);
    EXPECT_STREQ(lines[2], "Disc 1 ein.");
}

TEST_F(LauncherRun, BrokenGameFileStaysOnTheSelection) {
    std::ofstream(set / "disc1" / "Game.dol", std::ios::trunc) << "not a program";
    frames(3);
    HostInputSetPad(0, HostPadInput{true, PAD_BUTTON_A});
    OSHostRestart r;
    EXPECT_FALSE(runUntilRestart(6, &r));
    EXPECT_EQ(CStateBase::m_pCurrentState, &StateDiscASelected);
}

TEST_F(LauncherRun, OtherDiscAsksForItThroughEveryDriveMessageThenHotResets) {
    frames(3);
    press(PAD_BUTTON_RIGHT);
    EXPECT_EQ(CStateBase::m_pCurrentState, &StateDiscBSelected);
    const long f = HostInputCurrentFrame();
    std::string script;
    for (auto [at, line] : std::vector<std::pair<int, const char*>>{{3, "drive open"},
                                                                  {4, "drive eject"},
                                                                  {5, "drive close"},
                                                                  {8, "drive open"},
                                                                  {9, "drive insert wrong"},
                                                                  {10, "drive close"},
                                                                  {13, "drive open"},
                                                                  {14, "drive insert other"},
                                                                  {15, "drive close"}})
        script += std::to_string(f + at) + " " + line + "\n";
    std::string err;
    ASSERT_TRUE(HostInputLoadScript(script, &err)) << err;
    HostInputSetPad(0, HostPadInput{true, PAD_BUTTON_A});
    OSHostRestart r;
    ASSERT_TRUE(runUntilRestart(4, &r));
    EXPECT_FALSE(r.bootGame);
    EXPECT_EQ(r.resetCode, 1u);
    EXPECT_EQ(fs::path(r.args.at(1)).filename(), "disc2");
    // Swap request (held while the cover opens), no disc, cover open, wrong disc, cover open.
    EXPECT_EQ(DriveScreenHistory(), (std::vector<int>{6, 2, 1, 3, 1}));
    EXPECT_EQ(GetRunFromDisc(), DISC_SECOND);
}

TEST_F(LauncherRun, ResetButtonRestartsPlainly) {
    frames(3);
    HostInputSetResetButton(true);
    frames(1);
    HostInputSetResetButton(false);
    OSHostRestart r;
    ASSERT_TRUE(runUntilRestart(4, &r));
    EXPECT_FALSE(r.bootGame);
    EXPECT_EQ(r.resetCode, 0u);
}

TEST_F(LauncherRun, ResetCombinationRestarts) {
    frames(3);
    HostInputSetPad(0, HostPadInput{true, PAD_BUTTON_START | PAD_BUTTON_X | PAD_BUTTON_B});
    // The sampling alone for the 44 samples the combination must be held,
    // then a frame, whose controller check acts on the request.
    for (int i = 0; i < 44; ++i) PADHostSample();
    OSHostRestart r;
    ASSERT_TRUE(runUntilRestart(2, &r));
    EXPECT_EQ(r.resetCode, 0u);
}

TEST_F(LauncherRun, ControllerPluggedLaterTakesOver) {
    frames(3);
    HostInputSetPad(0, HostPadInput{});  // unplugged
    frames(2);
    HostInputSetPad(2, HostPadInput{true});  // plugged into port 3: reset once, then used
    frames(3);
    HostInputSetPad(2, HostPadInput{true, PAD_BUTTON_RIGHT});
    frames(3);
    EXPECT_EQ(CStateBase::m_pCurrentState, &StateDiscBSelected);
}

// The launcher restarted by its own disc-change reset boots the new disc's game at once.
TEST(LauncherProgram, HotResetBootsAtOnce) {
    const fs::path set = makeSet();
    std::string out;
    const std::string args = "--disc " + (set / "disc2").string() + " --fast --frames 30";
    EXPECT_EQ(runLauncher(std::string(kOSResetCodeEnv) + "=1", args, &out), 0) << out;
    EXPECT_NE(out.find("boot: starting the game from " + (set / "disc2").string()), std::string::npos) << out;
}

// With no readable game on that disc the normal start-up follows.
TEST(LauncherProgram, HotResetWithoutAGameStartsNormally) {
    const fs::path set = makeSet();
    fs::remove(set / "disc2" / "Game.dol");
    std::string out;
    const std::string args = "--disc " + (set / "disc2").string() + " --fast --frames 5";
    EXPECT_EQ(runLauncher(std::string(kOSResetCodeEnv) + "=1", args, &out), 0) << out;
    EXPECT_NE(out.find("starting normally"), std::string::npos) << out;
    EXPECT_EQ(out.find("boot:"), std::string::npos) << out;
}

}  // namespace
