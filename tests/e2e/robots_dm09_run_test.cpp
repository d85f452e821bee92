// The robots' run: the demo disc with settings that boot straight into the
// robots' yard (DM09), played by the robots' scripted input. The player
// sneaks up on the sleeping robot and bounces on it; stops near the dog
// master until one of its puppies blows up by the player; and runs on to the
// linked trio, whose steam reaches the player. Checked from the trace: the
// player's position, health, shinies and animation state at chosen frames,
// and chosen frames against their recorded checksums.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/common/png_image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 920;

struct TraceLine {
    std::string scene, state;
    float x = 0, y = 0, z = 0;
    unsigned health = 0;
    int shinies = 0;
};

std::map<int, TraceLine> readTrace(const fs::path& path) {
    std::map<int, TraceLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int frame = 0, character = 0;
        float cx, cy, cz;
        TraceLine t;
        if (words >> frame >> t.scene >> t.x >> t.y >> t.z >> t.health >> t.shinies >> cx >> cy >> cz >> t.state >>
            character)
            out[frame] = t;
    }
    return out;
}

uint32_t checksum(const fs::path& dir, int frame, bool* blank) {
    char name[32];
    std::snprintf(name, sizeof name, "game-%06d.png", frame);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> texels;
    std::string why;
    if (!toolpng::ReadRgba((dir / name).string(), 4096, &w, &h, &texels, &why)) {
        ADD_FAILURE() << why;
        return 0;
    }
    uint32_t sum = 2166136261u;
    *blank = true;
    for (uint32_t t : texels) {
        if ((t & 0x00FFFFFF) != 0) *blank = false;
        for (int b = 0; b < 4; ++b) sum = (sum ^ ((t >> (8 * b)) & 0xFF)) * 16777619u;
    }
    return sum;
}

class RobotsRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::path(TEST_BUILD_DIR) / "test_discs" / ("robots-run." + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The disc with its settings changed: boot into the robots' yard, no menu.
        const fs::path disc = dir / "disc";
        fs::copy(fs::path(TEST_BUILD_DIR) / "data/demodisc/disc", disc, fs::copy_options::recursive);
        std::ifstream in(disc / "WX.INI");
        std::stringstream ini;
        ini << in.rdbuf();
        in.close();
        std::string text = ini.str();
        auto set = [&text](const std::string& from, const std::string& to) {
            const size_t at = text.find(from);
            if (at != std::string::npos) text.replace(at, from.size(), to);
        };
        set("BOOT = DM01", "BOOT = DM09");
        set("ShowMenuOnBoot = 1", "ShowMenuOnBoot = 0");
        std::ofstream(disc / "WX.INI") << text;
        shots = dir / "shots";
        const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + disc.string() + " --fast --frames " +
                                std::to_string(kFrames) + " --input " + TEST_SOURCE_DIR +
                                "/tools/demodisc/robots_dm09.input --trace " + (dir / "trace.txt").string() +
                                " --screenshot-dir " + shots.string() + " --screenshot-every 10 --card-a " +
                                (dir / "card-a.img").string() + " > " + (dir / "log.txt").string() + " 2>&1";
        const int raw = std::system(cmd.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static int yardStart(const std::map<int, TraceLine>& trace) {
        for (const auto& [frame, t] : trace)
            if (t.scene == "DM09") return frame;
        return -1;
    }
    static inline fs::path dir, shots;
    static inline int status = -1;
};

TEST_F(RobotsRun, TheSleepyFallsThePuppyBlastsAndTheSteamBurns) {
    ASSERT_EQ(status, 0);
    const auto trace = readTrace(dir / "trace.txt");
    const int yard = yardStart(trace);
    ASSERT_GT(yard, 0);
    struct Place {
        int offset;
        float x, y, z;
        unsigned health;
        int shinies;
        const char* state;
        const char* what;
    };
    const Place places[] = {
        {0, 0.0f, 0.995f, 0.0f, 3, 0, "Idle01", "at the yard's start"},
        {100, 0.0f, 0.0f, 3.362f, 3, 0, "Walk01", "walking up to the sleepy robot, which sleeps on"},
        {180, 0.0f, 0.746f, 7.191f, 3, 1, "BbounceStart01", "bounced off it where it stood, its shiny taken"},
        {330, -6.076f, 0.0f, 12.098f, 3, 1, "Idle10", "standing 7 from the dog master"},
        {470, -3.965f, 0.0f, 10.007f, 2, 1, "Idle01", "thrown back and hurt by a puppy's blast"},
        {600, 5.366f, 0.0f, 15.073f, 2, 1, "Run03", "run up to the linked trio"},
        {740, 4.484f, 0.0f, 12.852f, 1, 1, "Hit02", "burnt by the spinning master's steam"},
    };
    for (const Place& p : places) {
        auto it = trace.find(yard + p.offset);
        ASSERT_NE(it, trace.end()) << p.what;
        const TraceLine& t = it->second;
        EXPECT_EQ(t.scene, "DM09") << p.what;
        EXPECT_NEAR(t.x, p.x, 0.002f) << p.what;
        EXPECT_NEAR(t.y, p.y, 0.002f) << p.what;
        EXPECT_NEAR(t.z, p.z, 0.002f) << p.what;
        EXPECT_EQ(t.health, p.health) << p.what;
        EXPECT_EQ(t.shinies, p.shinies) << p.what;
        EXPECT_EQ(t.state, p.state) << p.what;
    }
    // The sleepy's shove never came: full health until the puppy's blast.
    for (int f = yard; f < yard + 440; ++f) {
        auto it = trace.find(f);
        ASSERT_NE(it, trace.end()) << f;
        EXPECT_EQ(it->second.health, 3u) << "frame " << f - yard;
    }
}

// Chosen frames against their recorded checksums (robots_dm09_frames.txt:
// "DM09+N CHECKSUM", N from the scene's first frame of play, rounded down to
// a kept frame). ROBOTS_FRAMES_REFRESH=1 prints the lines to paste once the
// frames were checked by eye.
TEST_F(RobotsRun, ChosenFramesMatchTheirRecordedChecksums) {
    ASSERT_EQ(status, 0);
    const auto trace = readTrace(dir / "trace.txt");
    const int yard = yardStart(trace);
    ASSERT_GT(yard, 0);
    std::map<std::string, uint32_t> recorded;
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/e2e/robots_dm09_frames.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string label, sum;
        if (words >> label >> sum) recorded[label] = uint32_t(std::stoul(sum, nullptr, 16));
    }
    const bool refresh = std::getenv("ROBOTS_FRAMES_REFRESH") != nullptr;
    for (int offset : {70, 440, 740}) {
        const std::string label = "DM09+" + std::to_string(offset);
        bool blank = true;
        const uint32_t sum = checksum(shots, (yard + offset) / 10 * 10, &blank);
        EXPECT_FALSE(blank) << label;
        if (refresh) {
            std::printf("%s %08X\n", label.c_str(), sum);
            continue;
        }
        ASSERT_TRUE(recorded.count(label)) << label;
        EXPECT_EQ(sum, recorded[label]) << label;
    }
}

}  // namespace
