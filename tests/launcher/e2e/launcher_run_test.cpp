// The launcher started in this process (each test runs in a process of its
// own under ctest) and as a program, over a demo disc set from the disc tool.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Runs the launcher program with no card in slot A (the user's card is none
// of a test's business); returns its exit status and what it printed.
int runLauncher(const std::string& env, const std::string& args, std::string* output) {
    const std::string cmd = env + " " + TEST_BUILD_DIR + "/launcher/launcher " + args + " --card-a none 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 512> buf;
    while (fgets(buf.data(), int(buf.size()), p)) *output += buf.data();
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// FNV-1a over a frame's RGBA bytes.
uint64_t frameChecksum(const uint8_t* p, size_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

uint64_t pngChecksum(const fs::path& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return 0;
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return 0;
    return frameChecksum(px.data(), px.size());
}

// Frames from `first` on show the picture of checksum `sum`, up to the next run's first frame.
struct FrameRun {
    long first;
    uint64_t sum;
    bool operator==(const FrameRun&) const = default;
};

std::vector<FrameRun> frameRuns(const std::vector<uint64_t>& frames) {
    std::vector<FrameRun> runs;
    for (size_t i = 0; i < frames.size(); ++i)
        if (runs.empty() || runs.back().sum != frames[i]) runs.push_back({long(i) + 1, frames[i]});
    return runs;
}

// The runs as they would be written in this file.
std::string describe(const std::vector<FrameRun>& runs) {
    std::string out;
    char line[80];
    for (const FrameRun& r : runs) {
        std::snprintf(line, sizeof line, "        {%ld, 0x%016" PRIx64 "},\n", r.first, r.sum);
        out += line;
    }
    return out;
}

// The launcher's frames of the demo, recorded from a run checked by eye:
// black, the licence notice, the splash, the choice of game moving right,
// left and right again, the request to swap the discs and the drive's
// messages until the second disc is in.
const FrameRun kRecordedDemo[] = {
    {1, 0x742a0703fa4da325},
    {3, 0x02e7180fef430ede},
    {183, 0x86a57c74421027b6},
    {381, 0x6f302db2999a27bc},
    {389, 0xe575f24779b06991},
    {396, 0xa39a366280f50360},
    {397, 0xd238e701df41a239},
    {398, 0x3d56fd7e0245309e},
    {399, 0x8e55b85c2c0cf97c},
    {400, 0xad5b8fa140dcce34},
    {401, 0xc669ceb936a6d40a},
    {402, 0x23f1cd6c087549ca},
    {403, 0xb0df5bbfd53c6575},
    {404, 0x23aa37b6a4412c45},
    {405, 0xf985b0466ed84060},
    {406, 0x851127f28838a98d},
    {407, 0xac85c91ffd7eda50},
    {408, 0x53aff2c7751aa636},
    {409, 0x3269a3cb3fb7b028},
    {410, 0xd272f68600f9dd89},
    {420, 0xc2c2149d09d86beb},
    {425, 0x410f4995f927e2c9},
    {426, 0xf1b9b51d20e8c417},
    {427, 0x213d53c058886705},
    {428, 0xa70f73438d6325c7},
    {429, 0x3a60a00edc0fd85c},
    {430, 0x83703b45e3a670ef},
    {431, 0xb5b89b01c75131e5},
    {432, 0x8b073a056aff3cc3},
    {433, 0xfc949adfbaba7d50},
    {434, 0x6fb489881085a141},
    {435, 0x571322ab921b2ead},
    {436, 0xaf9ad24ee92a6b79},
    {437, 0xf0e374f5691a5a2d},
    {438, 0x58c30e472e96518a},
    {439, 0x79a216d69d6d660f},
    {440, 0x6f302db2999a27bc},
    {452, 0xe575f24779b06991},
    {456, 0xb5b1e1407260c879},
    {457, 0xb61f59a8f4adad38},
    {458, 0x7f547cd810b9f6e5},
    {459, 0xbb3ed421ff386eb1},
    {460, 0x9fe95021405ef0e4},
    {461, 0x23ad8d33b8390bb2},
    {462, 0x609682f5ac77e9ce},
    {463, 0x33a8d37b088cd111},
    {464, 0xeee84ad8af430bfe},
    {465, 0x9553ec8f516c6ce6},
    {466, 0xae752252f457291f},
    {467, 0x856a3d7225afa426},
    {468, 0x266d0e0925fa8024},
    {469, 0x9609a3e22c96a792},
    {470, 0x5485ada0a1591223},
    {484, 0xd9e4eeb00656ae7f},
    {485, 0xf8e9852d0e9d04e9},
    {486, 0x2b1a3b603a8c51bb},
    {487, 0xd21fe7d42e0fc1f9},
    {488, 0xa5e6515321b2aadf},
    {489, 0xe0c199b6686caefd},
    {490, 0x090ff2f55fe96c9a},
    {491, 0x349df63c4dacfd38},
    {535, 0x742a0703fa4da325},
    {536, 0x742db3857ee4a644},
    {560, 0x742a0703fa4da325},
    {561, 0xe0c05e5f193aecc5},
    {585, 0x742a0703fa4da325},
    {586, 0x742db3857ee4a644},
    {610, 0x742a0703fa4da325},
    {611, 0xe0c05e5f193aecc5},
    {625, 0x742a0703fa4da325},
};

// Where each screen of the demo begins.
const struct {
    const char* screen;
    long first;
} kScreenStarts[] = {
    {"licence notice", 3},          {"splash", 183},   {"first game chosen", 381},
    {"request to swap the discs", 491}, {"no disc", 536}, {"cover open", 561},
};

// The recorded picture of a frame of the demo.
uint64_t recordedFrame(long frame) {
    uint64_t sum = 0;
    for (const FrameRun& r : kRecordedDemo)
        if (r.first <= frame) sum = r.sum;
    return sum;
}

// The demo's launcher command (scripts/demo.sh) over a fresh disc set,
// keeping every frame and the sound. Started in the background; finish()
// waits for it. Each run has a card image of its own, as on a fresh machine:
// the user's card, held by whichever program locked it first, would make the
// game's start differ from run to run.
class DemoRun {
public:
    DemoRun(const fs::path& set, const std::string& name, const std::string& env) : out_(set / name) {
        fs::remove_all(out_);
        fs::create_directories(out_);
        const std::string cmd = env + " " + TEST_BUILD_DIR + "/launcher/launcher --disc " + (set / "disc1").string() +
                                " --fast --frames 900 --input " + TEST_SOURCE_DIR +
                                "/tools/discset/launcher_demo.input --screenshot-dir " + (out_ / "frames").string() +
                                " --screenshot-every 1 --wav " + (out_ / "sound.wav").string() + " --card-a " +
                                (out_ / "card-a.img").string() + " 2>&1";
        pipe_ = popen(cmd.c_str(), "r");
    }
    void finish() {
        if (!pipe_) return;
        std::array<char, 512> buf;
        while (fgets(buf.data(), int(buf.size()), pipe_)) output += buf.data();
        const int st = pclose(pipe_);
        pipe_ = nullptr;
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        char name[48];
        for (long f = 1;; ++f) {
            std::snprintf(name, sizeof name, "launcher-%06ld.png", f);
            const fs::path png = out_ / "frames" / name;
            if (!fs::exists(png)) break;
            frames.push_back(pngChecksum(png));
        }
        std::ifstream wavFile(out_ / "sound.wav", std::ios::binary);
        wav.assign(std::istreambuf_iterator<char>(wavFile), std::istreambuf_iterator<char>());
    }
    ~DemoRun() {
        if (pipe_) pclose(pipe_);
    }

    int status = -1;
    std::string output;
    std::vector<uint64_t> frames;  // checksums of frames 1, 2, ...
    std::string wav;

private:
    fs::path out_;
    FILE* pipe_ = nullptr;
};

class LauncherRun : public ::testing::Test {
protected:
    fs::path set;
    void SetUp() override {
        set = makeSet();
        const std::string disc = (set / "disc1").string();
        const char* argv[] = {"launcher", "--disc", disc.c_str(), "--fast", "--card-a", "none"};
        ASSERT_EQ(HostStartProgram("launcher", 6, const_cast<char**>(argv)), -1);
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
    // Checksum of the last frame shown.
    uint64_t shown() {
        const std::vector<uint8_t>& f = hostVideoLastFrame(nullptr, nullptr);
        return frameChecksum(f.data(), f.size());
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
    EXPECT_EQ(shown(), recordedFrame(183));  // the splash as the demo shows it
    frames(3);
    EXPECT_EQ(CStateBase::m_pCurrentState, &StateDiscASelected);
    EXPECT_FLOAT_EQ(CStateBase::m_SelectionSide, 0.0f);
    // The first game highlighted, as when the demo's choice first appears.
    EXPECT_EQ(shown(), recordedFrame(381));
}

TEST(LauncherSplash, ADamagedSplashImageIsReportedOnceAndSkipped) {
    const fs::path set = makeSet();
    const std::string disc = (set / "disc1").string();
    const char* argv[] = {"launcher", "--disc", disc.c_str(), "--fast", "--card-a", "none"};
    ASSERT_EQ(HostStartProgram("launcher", 6, const_cast<char**>(argv)), -1);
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

// The demo, run twice at once: once as it stands and once with the
// rasterizer on the main thread alone, freed memory scribbled over and
// another time zone. Both give the recorded frames, each screen beginning on
// its frame, and the same sound.
TEST(LauncherDemo, RepeatsTheRecordedRunExactly) {
    const fs::path set = makeSet();
    DemoRun a(set, "run_a", "");
    DemoRun b(set, "run_b", "GX_RASTER_THREADS=1 MALLOC_PERTURB_=165 TZ=Pacific/Kiritimati");
    a.finish();
    b.finish();
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_NE(a.output.find("boot: starting the game from " + (set / "disc2").string()), std::string::npos)
        << a.output;

    // The launcher's frames end where the recording does; the game's follow.
    const std::vector<FrameRun> recorded(std::begin(kRecordedDemo), std::end(kRecordedDemo));
    const long last = 625;
    std::vector<uint64_t> frames = a.frames;
    if (frames.size() > size_t(last)) frames.resize(size_t(last));
    const std::vector<FrameRun> runs = frameRuns(frames);
    for (const auto& s : kScreenStarts) {
        auto r = std::find_if(recorded.begin(), recorded.end(), [&](const FrameRun& f) { return f.first == s.first; });
        if (r == recorded.end()) {
            ADD_FAILURE() << "no recorded frame run begins the " << s.screen;
            continue;
        }
        auto seen = std::find_if(runs.begin(), runs.end(), [&](const FrameRun& f) { return f.sum == r->sum; });
        EXPECT_EQ(seen == runs.end() ? -1 : seen->first, s.first) << "where the " << s.screen << " begins";
    }
    EXPECT_EQ(frames.size(), size_t(last));
    EXPECT_TRUE(runs == recorded) << "frame runs of this run:\n" << describe(runs);

    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) ASSERT_EQ(a.frames[i], b.frames[i]) << "frame " << i + 1;
    EXPECT_GT(a.wav.size(), 44u);
    EXPECT_TRUE(a.wav == b.wav);
}

}  // namespace
