// The robots' run: the demo disc with settings that boot straight into the
// arena yard (DM08) with the player's damage off, played by the robots'
// scripted input through the seven robots' arenas. Checked from the trace
// (where the player is, its animation state at chosen frames: the blows
// that knock it about) and from chosen frames' checksums
// (tests/e2e/robots_dm08_frames.txt), which show each robot at its fight.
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

constexpr int kFrames = 2100;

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
        int frame = 0, shinies = 0, character = 0;
        float cx, cy, cz;
        TraceLine t;
        if (words >> frame >> t.scene >> t.x >> t.y >> t.z >> t.health >> shinies >> cx >> cy >> cz >> t.state >>
            character)
            out[frame] = t;
    }
    return out;
}

// FNV-1a over the frame's RGBA bytes; 0 when the frame cannot be read.
uint32_t checksum(const fs::path& path) {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> texels;
    std::string why;
    if (!toolpng::ReadRgba(path.string(), 4096, &w, &h, &texels, &why)) {
        ADD_FAILURE() << why;
        return 0;
    }
    uint32_t sum = 2166136261u;
    for (uint32_t t : texels)
        for (int b = 0; b < 4; ++b) sum = (sum ^ ((t >> (8 * b)) & 0xFF)) * 16777619u;
    return sum;
}

class FightersRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::path(TEST_BUILD_DIR) / "test_discs" / ("fighters-run." + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "shots");
        // The disc with its settings changed: boot into the yard, no menu,
        // no damage taken.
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
        set("BOOT = DM01", "BOOT = DM08");
        set("ShowMenuOnBoot = 1", "ShowMenuOnBoot = 0");
        text += "g.TakeDamage = 0\n";
        std::ofstream(disc / "WX.INI") << text;

        const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + disc.string() + " --fast --frames " +
                                std::to_string(kFrames) + " --input " + TEST_SOURCE_DIR +
                                "/tools/demodisc/robots_dm08.input --trace " + (dir / "trace.txt").string() +
                                " --screenshot-dir " + (dir / "shots").string() + " --screenshot-every 5 --card-a " +
                                (dir / "card-a.img").string() + " > " + (dir / "log.txt").string() + " 2>&1";
        const int raw = std::system(cmd.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        trace = readTrace(dir / "trace.txt");
        for (const auto& [frame, t] : trace)
            if (t.scene == "DM08") {
                yard = frame;
                break;
            }
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static inline fs::path dir;
    static inline int status = -1;
    static inline int yard = -1;
    static inline std::map<int, TraceLine> trace;
};

// LABEL CHECKSUM lines of robots_dm08_frames.txt, the label "DM08+N".
std::map<std::string, uint32_t> recorded() {
    std::map<std::string, uint32_t> out;
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/e2e/robots_dm08_frames.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string label, sum;
        if (words >> label >> sum) out[label] = uint32_t(std::stoul(sum, nullptr, 16));
    }
    return out;
}

// One test, so that the run is made once: where the player is and what the
// chosen frames show.
TEST_F(FightersRun, EachRobotFightsThePlayerInItsArena) {
    ASSERT_EQ(status, 0);
    ASSERT_GT(yard, 0);
    struct Place {
        int offset;
        const char* state;
        float x, z;
        const char* what;
    };
    const Place places[] = {
        {0, "Idle01", 0.0f, 0.0f, "at the yard's start"},
        {130, "Hit01", 0.002f, 5.525f, "struck by the hammer robot's first blow"},
        {290, "Hit02", 3.674f, 8.673f, "knocked off toward the east side by its second"},
        {450, "Idle13", 9.5f, 21.852f, "standing in the chomper's arena by the east wall"},
        {545, "Hit03", 9.5f, 22.208f, "bitten by the chomper"},
        {850, "Hit05", 9.5f, 39.976f, "hit by the glove's whirling hands"},
        {1080, "Hit02", 8.178f, 57.401f, "knocked off the east wall by the sauce sprayer's volley"},
        {1340, "Hit03", 9.5f, 69.734f, "back on the wall, struck by the lobber's bomb"},
        {1620, "Idle01", 9.5f, 78.924f, "standing in the storm robot's arena"},
        {1930, "Idle01", 9.5f, 89.842f, "by the critter at the yard's far end"},
    };
    for (const Place& p : places) {
        auto it = trace.find(yard + p.offset);
        ASSERT_NE(it, trace.end()) << p.what;
        const TraceLine& t = it->second;
        EXPECT_EQ(t.scene, "DM08") << p.what;
        EXPECT_EQ(t.state, p.state) << p.what;
        EXPECT_NEAR(t.x, p.x, 0.01f) << p.what;
        EXPECT_NEAR(t.z, p.z, 0.01f) << p.what;
        EXPECT_EQ(t.health, 3u) << p.what;  // damage is off: blows knock, never hurt
    }
    // Chosen frames, against their recorded checksums.
    struct Chosen {
        int offset;
        const char* what;
    };
    const Chosen chosen[] = {
        {130, "the hammer robot's blow coming down on the player"},
        {545, "the chomper's bite"},
        {850, "the glove's whirlwind charge"},
        {1080, "the sauce sprayer's volley"},
        {1340, "the lobber's bomb landing"},
        {1650, "the storm robot at the corner of its arena"},
        {1930, "the critter idling under the storm robot's cloud"},
    };
    const bool refresh = std::getenv("ROBOTS_FRAMES_REFRESH") != nullptr;
    const auto expected = recorded();
    std::ostringstream table;
    for (const Chosen& c : chosen) {
        // Frames are written every fifth frame: the nearest at or before it.
        const int frame = (yard + c.offset) / 5 * 5;
        char name[32];
        std::snprintf(name, sizeof name, "game-%06d.png", frame);
        const uint32_t sum = checksum(dir / "shots" / name);
        const std::string label = "DM08+" + std::to_string(c.offset);
        char row[160];
        std::snprintf(row, sizeof row, "%s %08X %s\n", label.c_str(), sum, c.what);
        table << row;
        if (refresh) continue;
        auto found = expected.find(label);
        ASSERT_NE(found, expected.end()) << label << " has no recorded checksum";
        EXPECT_EQ(sum, found->second) << label << ": " << c.what;
    }
    if (refresh) std::printf("%s", table.str().c_str());
}

}  // namespace
