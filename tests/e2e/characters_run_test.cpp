// The characters' run: the demo disc with settings that boot straight into
// the practice yard (DM07) with the character switch on, played by the
// characters' scripted input. The second character picks up, carries and
// throws the crate; the third grabs and climbs the block's ledge, then ropes
// the hitch and swings from it. Checked from the trace: the playing
// character, its animation state and its position at chosen frames.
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

constexpr int kFrames = 720;

struct TraceLine {
    std::string scene, state;
    float x = 0, y = 0, z = 0;
    int character = -1;
};

// Maps frame numbers to trace lines. Health, shinies and cx to cz are read only to step over their
// columns; a line that does not parse up to the character is left out, and a repeated frame keeps
// its last line.
std::map<int, TraceLine> readTrace(const fs::path& path) {
    std::map<int, TraceLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int frame = 0, shinies = 0;
        unsigned health = 0;
        float cx, cy, cz;
        TraceLine t;
        if (words >> frame >> t.scene >> t.x >> t.y >> t.z >> health >> shinies >> cx >> cy >> cz >> t.state >>
            t.character)
            out[frame] = t;
    }
    return out;
}

class CharactersRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's disc,
        // card image and trace.
        dir = fs::path(TEST_BUILD_DIR) / "test_discs" / ("characters-run." + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The disc with its settings changed: boot into the yard, no menu,
        // the character switch on.
        const fs::path disc = dir / "disc";
        // A copy, because WX.INI is rewritten below and the built disc has to stay as it was.
        fs::copy(fs::path(TEST_BUILD_DIR) / "data/demodisc/disc", disc, fs::copy_options::recursive);
        std::ifstream in(disc / "WX.INI");
        std::stringstream ini;
        ini << in.rdbuf();
        in.close();
        std::string text = ini.str();
        // Replaces the first match only and does nothing when the text is not there, so the
        // settings file must hold these strings exactly, spaces included.
        auto set = [&text](const std::string& from, const std::string& to) {
            const size_t at = text.find(from);
            if (at != std::string::npos) text.replace(at, from.size(), to);
        };
        set("BOOT = DM01", "BOOT = DM07");
        set("ShowMenuOnBoot = 1", "ShowMenuOnBoot = 0");
        text += "g.CheatPlayerSwitch = 1\n";
        // The temporary stream closes at the end of this statement, so the new settings are on
        // disc before the game starts.
        std::ofstream(disc / "WX.INI") << text;

        const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + disc.string() + " --fast --frames " +
                                std::to_string(kFrames) + " --input " + TEST_SOURCE_DIR +
                                "/tools/demodisc/characters.input --trace " + (dir / "trace.txt").string() +
                                " --card-a " + (dir / "card-a.img").string() + " > " + (dir / "log.txt").string() +
                                " 2>&1";
        const int raw = std::system(cmd.c_str());
        // std::system gives a wait status, so the exit code has to be unpacked; anything but a
        // normal exit becomes -1, which the test's first assertion refuses.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // The log and the trace are removed as well, also after a failure.
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static inline fs::path dir;
    static inline int status = -1;
};

TEST_F(CharactersRun, TheSecondCarriesAndThrowsAndTheThirdClimbsAndSwings) {
    ASSERT_EQ(status, 0);
    const auto trace = readTrace(dir / "trace.txt");
    int yard = -1;
    // The map runs in ascending frame order, so the first match is the scene's earliest frame.
    for (const auto& [frame, t] : trace)
        if (t.scene == "DM07") {
            yard = frame;
            break;
        }
    ASSERT_GT(yard, 0);
    struct Place {
        int offset;
        int character;
        const char* state;
        float y, z;
        const char* what;
    };
    // Offsets count from the yard's first frame, so a longer boot shifts nothing: with the yard at
    // frame 30, offset 385 is frame 415. The last offset is 450, so with 720 frames the yard has
    // to begin by about frame 270.
    const Place places[] = {
        {0, 0, "Idle01", 0.995f, 0.0f, "the title character at the start"},
        {60, 1, "Idle01", 0.0f, 1.75f, "the second character, switched in, stopped at the crate"},
        {80, 1, "Carry_Pickup", 0.0f, 1.863f, "picking the crate up, drawn in to it by the grab"},
        {120, 1, "Carry_Walk", 0.0f, 2.913f, "walking with it"},
        {150, 1, "Carry_Throw", 0.0f, 4.080f, "throwing it"},
        {180, 1, "Idle01", 0.0f, 4.080f, "back to standing after the throw"},
        {200, 2, "Idle01", 0.0f, 4.080f, "the third character, switched in"},
        {290, 2, "LedgeGrab01", 1.8f, 8.067f, "climbing the block's ledge"},
        {322, 2, "Idle01", 2.2f, 8.3f, "standing on the block"},
        {385, 2, "LassoSwing", 2.091f, 12.293f, "swinging from the hitch"},
        {450, 2, "Land01", 0.0f, 12.884f, "landed past the block after letting go"},
    };
    for (const Place& p : places) {
        auto it = trace.find(yard + p.offset);
        // An assertion, since the iterator is dereferenced next; the checks after it are
        // expectations, so one run reports every mismatch.
        ASSERT_NE(it, trace.end()) << p.what;
        const TraceLine& t = it->second;
        EXPECT_EQ(t.scene, "DM07") << p.what;
        EXPECT_EQ(t.character, p.character) << p.what;
        EXPECT_EQ(t.state, p.state) << p.what;
        // The whole route is expected to stay at x = 0, which is why Place has no x.
        EXPECT_NEAR(t.x, 0.0f, 0.01f) << p.what;
        EXPECT_NEAR(t.y, p.y, 0.01f) << p.what;
        EXPECT_NEAR(t.z, p.z, 0.01f) << p.what;
    }
}

}  // namespace
