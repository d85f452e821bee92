// The demo disc our tools build, booted headless from start-up through the
// menu into the first scene, where the scripted input plays the title
// character along its route (walk across the landing onto the slide and
// slide down it, past the checkpoint, run, jump for the gem onto the lift
// and ride it up, walk off the deck onto the hot coals, into the portal) and
// on into the second scene. Checked: the player's scene, position, health,
// shiny objects, checkpoint and animation state at chosen frames (from the
// run's trace), chosen frames against their recorded checksums, and the
// second scene's frames against being blank or all alike.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tools/common/png_image.h"

namespace {

namespace fs = std::filesystem;

// The run: the player enters the portal near frame 563.
constexpr int kFrames = 700;
// What the chosen frames show (the numbers are the host's frame counter).
struct Chosen {
    int frame;
    const char* what;
};
constexpr Chosen kChosen[] = {
    {100, "boot: the legal notice"},
    {160, "boot: the progress text"},
    {230, "first scene: walking across the landing"},
    {258, "first scene: sliding down the slide"},
    {306, "first scene: the jump for the gem"},
    {420, "first scene: riding the lift"},
    {552, "first scene: hurt on the hot coals"},
    {566, "loading screen of the portal switch"},
    {600, "second scene"},
    {kFrames, "second scene at the end"},
};
// The second scene's frames run from its first drawn frame to the end.
constexpr int kSecondSceneFrom = 583;

// Where the route has the player at chosen frames (the run's trace).
struct Place {
    int frame;
    const char* scene;
    float x, y, z;
    unsigned health;
    int shinies;
    float checkpointZ;
    const char* state;
    const char* what;
};
constexpr Place kRoute[] = {
    {240, "DM01", 0, 1.200f, -3.872f, 3, 0, -4.7f, "Walk01", "walking across the landing from the start"},
    {258, "DM01", 0, 0.721f, -2.337f, 3, 0, -4.7f, "SlipRun01", "half way down the slide"},
    {286, "DM01", 0, 0, 3.088f, 3, 0, 3, "Run01", "running on past the checkpoint, which holds"},
    {318, "DM01", 0, 0.969f, 11.571f, 3, 5, 3, "JumpApex01", "coming down onto the lift, the gem (5 shinies) taken"},
    {366, "DM01", 0, 0.963f, 12.000f, 3, 5, 3, "Idle01", "landed on the lift, which rises"},
    {468, "DM01", 0, 1.700f, 12.000f, 3, 5, 3, "Idle01", "on the lift at the top"},
    {486, "DM01", 0, 1.697f, 12.350f, 3, 5, 3, "Run01", "running onto the deck"},
    {530, "DM01", 0, 0.613f, 15.446f, 3, 5, 3, "Walk01", "walked off the deck, falling"},
    {552, "DM01", 0, 1.446f, 16.518f, 2, 5, 3, "Hit01", "hurt by the hot coals' surface and thrown up"},
    {600, "DM02", 0, 0.060f, 5.000f, 3, 5, 5, "Idle01", "through the portal, landed at the garden's start"},
    {kFrames, "DM02", 0, 0, 3.100f, 3, 5, 5, "Idle01", "after a short walk in the garden"},
};

struct TraceLine {
    std::string scene, state;
    float x = 0, y = 0, z = 0, cx = 0, cy = 0, cz = 0;
    unsigned health = 0;
    int shinies = 0;
};

// The trace's lines by frame.
std::map<int, TraceLine> readTrace(const fs::path& path) {
    std::map<int, TraceLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int frame = 0;
        TraceLine t;
        if (words >> frame >> t.scene >> t.x >> t.y >> t.z >> t.health >> t.shinies >> t.cx >> t.cy >> t.cz >> t.state)
            out[frame] = t;
    }
    return out;
}

std::string framePath(const fs::path& dir, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "game-%06d.png", frame);
    return (dir / name).string();
}

// FNV-1a over the frame's RGBA bytes; 0 when the frame cannot be read.
uint32_t checksum(const std::string& path, bool* blank) {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> texels;
    std::string why;
    if (!toolpng::ReadRgba(path, 4096, &w, &h, &texels, &why)) {
        ADD_FAILURE() << why;
        return 0;
    }
    uint32_t sum = 2166136261u;
    bool black = true;
    for (uint32_t t : texels) {
        if ((t & 0x00FFFFFF) != 0) black = false;
        for (int b = 0; b < 4; ++b) sum = (sum ^ ((t >> (8 * b)) & 0xFF)) * 16777619u;
    }
    if (blank) *blank = black;
    return sum;
}

// FRAME CHECKSUM lines of demo_frames.txt.
std::map<int, uint32_t> recorded() {
    std::map<int, uint32_t> out;
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/e2e/demo_frames.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        int frame = 0;
        std::string sum;
        if (words >> frame >> sum) out[frame] = uint32_t(std::stoul(sum, nullptr, 16));
    }
    return out;
}

class DemoRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shots = fs::path(TEST_BUILD_DIR) / "test_discs" / ("demo-run." + std::to_string(getpid()));
        fs::remove_all(shots);
        fs::create_directories(shots);
        const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + TEST_BUILD_DIR +
                                "/data/demodisc/disc --fast --frames " + std::to_string(kFrames) + " --input " +
                                TEST_SOURCE_DIR + "/tools/demodisc/demo.input --screenshot-dir " + shots.string() +
                                " --screenshot-every 1 --wav " + (shots / "run.wav").string() + " --trace " +
                                (shots / "trace.txt").string() + " --card-a " +
                                (shots / "card-a.img").string() + " > " +
                                (shots / "log.txt").string() + " 2>&1";
        const int raw = std::system(cmd.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    static void TearDownTestSuite() { fs::remove_all(shots); }

    static fs::path shots;
    static int status;
};
fs::path DemoRun::shots;
int DemoRun::status = -1;

TEST_F(DemoRun, EndsWithStatusZeroAfterItsFrames) {
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(framePath(shots, kFrames)));
    EXPECT_FALSE(fs::exists(framePath(shots, kFrames + 1)));
    EXPECT_GT(fs::file_size(shots / "run.wav"), 44u);
}

TEST_F(DemoRun, TheScriptedRouteTakesThePlayerThroughTheCourtyardIntoTheGarden) {
    const std::map<int, TraceLine> trace = readTrace(shots / "trace.txt");
    ASSERT_FALSE(trace.empty());
    for (const Place& p : kRoute) {
        auto found = trace.find(p.frame);
        ASSERT_NE(found, trace.end()) << "frame " << p.frame << " has no trace line";
        const TraceLine& t = found->second;
        SCOPED_TRACE(std::to_string(p.frame) + ": " + p.what);
        EXPECT_EQ(t.scene, p.scene);
        EXPECT_NEAR(t.x, p.x, 0.01f);
        EXPECT_NEAR(t.y, p.y, 0.01f);
        EXPECT_NEAR(t.z, p.z, 0.01f);
        EXPECT_EQ(t.health, p.health);
        EXPECT_EQ(t.shinies, p.shinies);
        EXPECT_NEAR(t.cz, p.checkpointZ, 0.01f);
        EXPECT_EQ(t.state, p.state);
    }
    // The whole first scene: never out of the courtyard, never below its floor.
    for (const auto& [frame, t] : trace) {
        if (t.scene != "DM01") continue;
        EXPECT_LT(std::fabs(t.x), 19.0f) << frame;
        EXPECT_LT(std::fabs(t.z), 19.0f) << frame;
        EXPECT_GT(t.y, -0.01f) << frame;
    }
}

TEST_F(DemoRun, ChosenFramesMatchTheirRecordedChecksums) {
    const std::map<int, uint32_t> expected = recorded();
    std::ostringstream table;
    for (const Chosen& c : kChosen) {
        const uint32_t sum = checksum(framePath(shots, c.frame), nullptr);
        char line[128];
        std::snprintf(line, sizeof line, "%d %08X %s\n", c.frame, sum, c.what);
        table << line;
        if (std::getenv("DEMO_FRAMES_REFRESH")) continue;
        auto found = expected.find(c.frame);
        ASSERT_NE(found, expected.end()) << "frame " << c.frame << " has no recorded checksum";
        EXPECT_EQ(sum, found->second) << "frame " << c.frame << " (" << c.what << ")";
    }
    if (std::getenv("DEMO_FRAMES_REFRESH")) std::printf("%s", table.str().c_str());
}

TEST_F(DemoRun, TheSecondScenesFramesAreNeitherBlankNorAllAlike) {
    std::set<uint32_t> distinct;
    int blanks = 0, frames = 0;
    for (int f = kSecondSceneFrom; f <= kFrames; ++f) {
        bool blank = false;
        distinct.insert(checksum(framePath(shots, f), &blank));
        blanks += blank ? 1 : 0;
        ++frames;
    }
    EXPECT_EQ(blanks, 0) << "of " << frames << " frames";
    EXPECT_GT(distinct.size(), 1u);
    // And it is not the first scene's picture.
    EXPECT_NE(checksum(framePath(shots, 600), nullptr), checksum(framePath(shots, 230), nullptr));
}

}  // namespace
