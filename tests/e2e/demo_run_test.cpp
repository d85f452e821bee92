// The demo disc our tools build, booted headless from start-up through the
// menu and the first scene into the second, with the frames checked: chosen
// frames against their recorded checksums, and the second scene's frames
// against being blank or all alike.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

// The run: the first scene's timer fires its portal near frame 396.
constexpr int kFrames = 560;
// What the chosen frames show (the numbers are the host's frame counter).
struct Chosen {
    int frame;
    const char* what;
};
constexpr Chosen kChosen[] = {
    {100, "boot: the legal notice"},
    {160, "boot: the progress text"},
    {200, "first scene"},
    {300, "first scene, a second later"},
    {408, "loading screen of the portal switch"},
    {450, "second scene"},
    {kFrames, "second scene at the end"},
};
// The second scene's frames run from its first drawn frame to the end.
constexpr int kSecondSceneFrom = 430;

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
                                " --screenshot-every 1 --wav " + (shots / "run.wav").string() + " --card-a " +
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
    EXPECT_NE(checksum(framePath(shots, 450), nullptr), checksum(framePath(shots, 200), nullptr));
}

}  // namespace
