// The yard's run: the demo disc with settings that boot straight into the
// yard of gadgets (DM06) with the character switch on, played by the yard's
// scripted input. The second character runs down the yard into the slick
// robot's oil shield, which knocks it back (a hit point lost) the frame it
// touches, and it slips to a stop. Checked from the trace: the playing
// character, its health, its animation state and its position at chosen
// frames.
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

constexpr int kFrames = 560;

struct TraceLine {
    std::string scene, state;
    float x = 0, y = 0, z = 0;
    unsigned health = 0;
    int shinies = 0;
    int character = -1;
};

std::map<int, TraceLine> readTrace(const fs::path& path) {
    std::map<int, TraceLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int frame = 0;
        float cx, cy, cz;
        TraceLine t;
        if (words >> frame >> t.scene >> t.x >> t.y >> t.z >> t.health >> t.shinies >> cx >> cy >> cz >> t.state >>
            t.character)
            out[frame] = t;
    }
    return out;
}

class YardRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::path(TEST_BUILD_DIR) / "test_discs" / ("yard-run." + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The disc with its settings changed: boot into the yard of gadgets,
        // no menu, the character switch on.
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
        set("BOOT = DM01", "BOOT = DM06");
        set("ShowMenuOnBoot = 1", "ShowMenuOnBoot = 0");
        text += "g.CheatPlayerSwitch = 1\n";
        std::ofstream(disc / "WX.INI") << text;

        const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + disc.string() + " --fast --frames " +
                                std::to_string(kFrames) + " --input " + TEST_SOURCE_DIR +
                                "/tools/demodisc/yard.input --trace " + (dir / "trace.txt").string() +
                                " --card-a " + (dir / "card-a.img").string() + " > " + (dir / "log.txt").string() +
                                " 2>&1";
        const int raw = std::system(cmd.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static inline fs::path dir;
    static inline int status = -1;
};

TEST_F(YardRun, TheSlicksShieldKnocksTheSecondCharacterBackTheFrameItTouches) {
    ASSERT_EQ(status, 0);
    const auto trace = readTrace(dir / "trace.txt");
    int yard = -1;
    for (const auto& [frame, t] : trace)
        if (t.scene == "DM06") {
            yard = frame;
            break;
        }
    ASSERT_GT(yard, 0);
    struct Place {
        int offset;
        int character;
        unsigned health;
        const char* state;
        float x, z;
        const char* what;
    };
    const Place places[] = {
        {0, 0, 3, "Idle01", 0.0f, 0.0f, "the title character at the start"},
        {200, 1, 3, "Run01", 2.241f, -17.499f, "the second character, switched in, running down the yard"},
        {263, 1, 3, "Run01", 3.661f, -24.663f, "the last frame before the slick's shield"},
        {264, 1, 2, "Hit03", 3.725f, -24.482f, "touching the shield: knocked back, a hit point lost"},
        {334, 1, 2, "Hit03", 4.651f, -21.862f, "slid to a stop, still reeling"},
        {394, 1, 2, "Idle01", 4.651f, -21.862f, "standing again, out of the shield's reach"},
    };
    for (const Place& p : places) {
        auto it = trace.find(yard + p.offset);
        ASSERT_NE(it, trace.end()) << p.what;
        const TraceLine& t = it->second;
        EXPECT_EQ(t.scene, "DM06") << p.what;
        EXPECT_EQ(t.character, p.character) << p.what;
        EXPECT_EQ(t.health, p.health) << p.what;
        EXPECT_EQ(t.shinies, 0) << p.what;
        EXPECT_EQ(t.state, p.state) << p.what;
        EXPECT_NEAR(t.x, p.x, 0.01f) << p.what;
        EXPECT_NEAR(t.z, p.z, 0.01f) << p.what;
    }
    // One knock only: the player's hurt time covers the frames it stays in
    // the shield's reach.
    int knocks = 0;
    unsigned last = 3;
    for (const auto& [frame, t] : trace) {
        if (t.health < last) ++knocks;
        last = t.health;
    }
    EXPECT_EQ(knocks, 1);
}

}  // namespace
