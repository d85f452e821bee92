// The robots' run: the demo disc with settings that boot straight into the
// yard (DM03), played by the robots' scripted input. The bomb robot creeps
// up on the player and blows up as it leaves its arena, the fodder strikes
// with its prod, and the zapper's ray burns away the last health. Checked
// from the trace (where the player is, its health and its state at chosen
// frames, and the frames each hit lands) and by chosen frames' checksums.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

constexpr int kFrames = 1210;

struct TraceLine {
    std::string scene, state;
    float x = 0, y = 0, z = 0;
    unsigned health = 0;
};

std::map<int, TraceLine> readTrace(const fs::path& path) {
    std::map<int, TraceLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int frame = 0, shinies = 0;
        float cx, cy, cz;
        TraceLine t;
        if (words >> frame >> t.scene >> t.x >> t.y >> t.z >> t.health >> shinies >> cx >> cy >> cz >> t.state)
            out[frame] = t;
    }
    return out;
}

int firstFrameOf(const std::map<int, TraceLine>& trace, const std::string& scene) {
    for (const auto& [frame, t] : trace)
        if (t.scene == scene) return frame;
    return -1;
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

class YardRobotsRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::path(TEST_BUILD_DIR) / "test_discs" / ("yard-robots-run." + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The disc with its settings changed: boot into the yard, no menu.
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
        set("BOOT = DM01", "BOOT = DM03");
        set("ShowMenuOnBoot = 1", "ShowMenuOnBoot = 0");
        std::ofstream(disc / "WX.INI") << text;
        fs::create_directories(dir / "frames");
        const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + disc.string() + " --fast --frames " +
                                std::to_string(kFrames) + " --input " + TEST_SOURCE_DIR +
                                "/tools/demodisc/robots_dm03.input --screenshot-dir " + (dir / "frames").string() +
                                " --screenshot-every 10 --trace " + (dir / "trace.txt").string() + " --card-a " +
                                (dir / "card-a.img").string() + " > " + (dir / "log.txt").string() + " 2>&1";
        const int raw = std::system(cmd.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static inline fs::path dir;
    static inline int status = -1;
};

TEST_F(YardRobotsRun, EachRobotKindLandsItsOwnHit) {
    ASSERT_EQ(status, 0);
    const auto trace = readTrace(dir / "trace.txt");
    const int yard = firstFrameOf(trace, "DM03");
    ASSERT_GT(yard, 0);
    struct Place {
        int offset;
        float x, z;
        unsigned health;
        const char* state;
        const char* what;
    };
    const Place places[] = {
        {140, 10.713f, 8.554f, 3, "Idle13", "stopped in the bomb robot's arena"},
        {350, 11.160f, 7.550f, 3, "Idle13", "pushed back by the bomb robot as it creeps up"},
        {360, 11.500f, 8.379f, 2, "Hit01", "hurt by the bomb robot's blast as it left its arena"},
        {450, 9.543f, 10.818f, 2, "Idle13", "stopped in the fodder's arena"},
        {610, 9.918f, 10.860f, 1, "Hit02", "hurt by the fodder's prod"},
        {900, -5.849f, -4.263f, 1, "Idle13", "stopped in the zapper's arena, the zapper circling"},
        {1020, -5.746f, -3.901f, 0, "Defeated01", "the zapper's ray has burnt away the last health"},
    };
    for (const Place& p : places) {
        auto it = trace.find(yard + p.offset);
        ASSERT_NE(it, trace.end()) << p.what;
        const TraceLine& t = it->second;
        EXPECT_EQ(t.scene, "DM03") << p.what;
        EXPECT_NEAR(t.x, p.x, 0.002f) << p.what;
        EXPECT_NEAR(t.z, p.z, 0.002f) << p.what;
        EXPECT_EQ(t.health, p.health) << p.what;
        EXPECT_EQ(t.state, p.state) << p.what;
    }
    // Each hit lands on its frame: the blast, the prod, the ray.
    std::vector<int> hits;
    unsigned health = 3;
    for (const auto& [frame, t] : trace) {
        if (frame < yard || t.scene != "DM03") continue;
        if (t.health < health) hits.push_back(frame - yard);
        health = t.health;
    }
    EXPECT_EQ(hits, (std::vector<int>{354, 609, 1019}));
}

// Chosen frames against their recorded checksums (robots_dm03_frames.txt:
// "DM03+N CHECKSUM", N counted from the scene's first frame of play and
// rounded down to a kept frame). ROBOTS_FRAMES_REFRESH=1 prints the lines to
// paste once the frames were checked by eye.
TEST_F(YardRobotsRun, ChosenFramesMatchTheirRecordedChecksums) {
    ASSERT_EQ(status, 0);
    const auto trace = readTrace(dir / "trace.txt");
    const int yard = firstFrameOf(trace, "DM03");
    ASSERT_GT(yard, 0);
    std::map<std::string, uint32_t> recorded;
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/e2e/robots_dm03_frames.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string label, sum;
        if (words >> label >> sum) recorded[label] = uint32_t(std::stoul(sum, nullptr, 16));
    }
    const bool refresh = std::getenv("ROBOTS_FRAMES_REFRESH") != nullptr;
    std::map<uint32_t, std::string> seen;
    for (int offset : {344, 354, 604, 994}) {
        const std::string label = "DM03+" + std::to_string(offset);
        bool blank = true;
        const uint32_t sum = checksum(dir / "frames", (yard + offset) / 10 * 10, &blank);
        EXPECT_FALSE(blank) << label;
        EXPECT_EQ(seen.count(sum), 0u) << label << " repeats " << seen[sum];
        seen[sum] = label;
        if (refresh) {
            std::printf("%s %08X\n", label.c_str(), sum);
            continue;
        }
        ASSERT_TRUE(recorded.count(label)) << label;
        EXPECT_EQ(sum, recorded[label]) << label;
    }
}

}  // namespace
