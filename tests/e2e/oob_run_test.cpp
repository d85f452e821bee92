// The demo disc with the out-of-bounds input: the demo's route into the
// garden, then a run west onto the bog, whose surface is out of bounds; a
// second on it and the rescue puts the title character back at the garden's
// checkpoint, from where he walks on. Checked from the run's trace: where
// he is, in which state, at chosen frames counted from the garden's first
// frame of play, and when the rescue comes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 1500;

struct TraceLine {
    std::string scene, state;
    float x = 0, y = 0, z = 0, cx = 0, cy = 0, cz = 0;
    unsigned health = 0;
    int shinies = 0;
};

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

class OobRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::path(TEST_BUILD_DIR) / "test_discs" / ("oob-run." + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + TEST_BUILD_DIR +
                                "/data/demodisc/disc --fast --frames " + std::to_string(kFrames) + " --input " +
                                TEST_SOURCE_DIR + "/tools/demodisc/oob.input --trace " +
                                (dir / "trace.txt").string() + " --card-a " + (dir / "card-a.img").string() + " > " +
                                (dir / "log.txt").string() + " 2>&1";
        const int raw = std::system(cmd.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        trace = readTrace(dir / "trace.txt");
        garden = -1;
        for (const auto& [frame, t] : trace)
            if (t.scene == "DM02") {
                garden = frame;
                break;
            }
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static fs::path dir;
    static int status;
    static std::map<int, TraceLine> trace;
    static int garden;  // the garden's first frame of play
};
fs::path OobRun::dir;
int OobRun::status = -1;
std::map<int, TraceLine> OobRun::trace;
int OobRun::garden = -1;

struct Place {
    int offset;  // from the garden's first frame of play
    float x, y, z;
    const char* state;
    const char* what;
};
constexpr Place kRoute[] = {
    {199, -10.880f, 0.005f, 3.193f, "Run01", "running west, just short of the bog"},
    {200, -10.987f, 0.020f, 3.147f, "RunOutOfWorld01", "on the bog: the countdown runs"},
    {259, -13.558f, 0.020f, 2.039f, "RunOutOfWorld01", "standing on the bog just under a second"},
    {260, 0.000f, 0.992f, 5.000f, "Idle01", "a second on the bog: back at the checkpoint"},
    {290, 0.000f, 0.000f, 5.000f, "Idle01", "landed at the checkpoint"},
    {420, 0.000f, 0.000f, 4.074f, "Walk01", "walking on from there"},
};

TEST_F(OobRun, ASecondOnTheBogTakesThePlayerBackToTheCheckpoint) {
    EXPECT_EQ(status, 0);
    ASSERT_GE(garden, 0) << "the garden is not in the trace";
    for (const Place& p : kRoute) {
        auto found = trace.find(garden + p.offset);
        ASSERT_NE(found, trace.end()) << "DM02+" << p.offset << " has no trace line";
        const TraceLine& t = found->second;
        SCOPED_TRACE("DM02+" + std::to_string(p.offset) + ": " + p.what);
        EXPECT_EQ(t.scene, "DM02");
        EXPECT_NEAR(t.x, p.x, 0.01f);
        EXPECT_NEAR(t.y, p.y, 0.01f);
        EXPECT_NEAR(t.z, p.z, 0.01f);
        EXPECT_EQ(t.state, p.state);
        // Without a hand on the disc the rescue costs no lost chance.
        EXPECT_EQ(t.health, 3u);
        EXPECT_NEAR(t.cz, 5.0f, 0.01f);
    }
}

TEST_F(OobRun, TheRescueComesOnceAndThePlayerNeverLeavesTheGarden) {
    int rescues = 0;
    float lastX = 0.0f;
    for (const auto& [frame, t] : trace) {
        if (t.scene != "DM02") continue;
        if (lastX < -11.0f && t.x == 0.0f) ++rescues;
        lastX = t.x;
        EXPECT_LT(std::fabs(t.x), 28.0f) << frame;
        EXPECT_LT(std::fabs(t.z), 28.0f) << frame;
        EXPECT_GE(t.y, -0.05f) << frame;
    }
    EXPECT_EQ(rescues, 1);
}

}  // namespace
