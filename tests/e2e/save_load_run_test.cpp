// Saving and loading end to end, on the demo disc our tools build, in two
// runs of the game with one data folder: the first plays the route onto the
// lift, pauses and saves in the save menu (card A, the first slot); the
// second plays the route into the garden, pauses there, which leaves for
// the title, loads the slot from the title's load menu and resumes in the
// courtyard with the five shiny objects of the save. Checked: the card
// image between the runs, the scenes and shiny objects of the second run
// from its trace, and a chosen frame of each run against its checksum.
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

#include "platform/memcard/iSaveGame.h"
#include "sdk/card/card_image.h"
#include "tools/common/png_image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSaveFrames = 900;
constexpr int kLoadFrames = 1400;

struct TraceLine {
    int frame = 0;
    std::string scene, state;
    float x = 0, y = 0, z = 0;
    unsigned health = 0;
    int shinies = 0;
};

std::vector<TraceLine> readTrace(const fs::path& path) {
    std::vector<TraceLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        TraceLine t;
        float cx, cy, cz;
        if (words >> t.frame >> t.scene >> t.x >> t.y >> t.z >> t.health >> t.shinies >> cx >> cy >> cz >> t.state)
            out.push_back(t);
    }
    return out;
}

// The trace line `offset` frames after the scene's `visit`-th first frame
// (from 1), or null.
const TraceLine* at(const std::vector<TraceLine>& trace, const char* scene, int visit, int offset) {
    int seen = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].scene != scene || (i > 0 && trace[i - 1].scene == scene)) continue;
        if (++seen != visit) continue;
        for (size_t j = i; j < trace.size(); ++j)
            if (trace[j].frame == trace[i].frame + offset) return &trace[j];
        return nullptr;
    }
    return nullptr;
}

std::string framePath(const fs::path& dir, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "game-%06d.png", frame);
    return (dir / name).string();
}

// FNV-1a over the frame's RGBA bytes, as the demo run's checks compute it.
uint32_t checksum(const std::string& path) {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> texels;
    std::string why;
    if (!toolpng::ReadRgba(path, 4096, &w, &h, &texels, &why)) {
        ADD_FAILURE() << why;
        return 0;
    }
    uint32_t sum = 2166136261u;
    for (uint32_t t : texels)
        for (int b = 0; b < 4; ++b) sum = (sum ^ ((t >> (8 * b)) & 0xFF)) * 16777619u;
    return sum;
}

std::map<std::string, uint32_t> recorded() {
    std::map<std::string, uint32_t> out;
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/e2e/save_load_frames.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string label, sum;
        if (words >> label >> sum) out[label] = uint32_t(std::stoul(sum, nullptr, 16));
    }
    return out;
}

int runGame(const fs::path& dir, const fs::path& data, const char* input, int frames) {
    fs::create_directories(dir);
    const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + TEST_BUILD_DIR +
                            "/data/demodisc/disc --fast --frames " + std::to_string(frames) + " --input " +
                            TEST_SOURCE_DIR + "/tools/demodisc/" + input + " --screenshot-dir " + dir.string() +
                            " --screenshot-every 1 --trace " + (dir / "trace.txt").string() + " --data-dir " +
                            data.string() + " > " + (dir / "log.txt").string() + " 2>&1";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class SaveLoadRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = fs::path(TEST_BUILD_DIR) / "test_discs" / ("save-load-run." + std::to_string(getpid()));
        fs::remove_all(root);
        saveStatus = runGame(root / "save", root / "data", "save.input", kSaveFrames);
        // The card as the first run left it.
        std::ifstream card(root / "data" / "card-a.img", std::ios::binary);
        savedCard.assign(std::istreambuf_iterator<char>(card), std::istreambuf_iterator<char>());
        loadStatus = runGame(root / "load", root / "data", "load.input", kLoadFrames);
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    static fs::path root;
    static int saveStatus, loadStatus;
    static std::vector<uint8_t> savedCard;
};
fs::path SaveLoadRun::root;
int SaveLoadRun::saveStatus = -1;
int SaveLoadRun::loadStatus = -1;
std::vector<uint8_t> SaveLoadRun::savedCard;

TEST_F(SaveLoadRun, TheFirstRunSavesTheCourtyardInTheFirstSlotOfCardA) {
    EXPECT_EQ(saveStatus, 0);
    CardImage img;
    std::string why;
    ASSERT_TRUE(cardImageParse(savedCard.data(), savedCard.size(), img, why)) << why;
    const int slot0 = img.find(iSGMakeName(ISG_NAME_GAMEFILE, nullptr, 0));
    ASSERT_GE(slot0, 0) << "no save in the first slot";
    EXPECT_LT(img.find(iSGMakeName(ISG_NAME_GAMEFILE, nullptr, 1)), 0);
    EXPECT_LT(img.find(iSGMakeName(ISG_NAME_GAMEFILE, nullptr, 2)), 0);
    const std::vector<uint8_t>& data = img.files[size_t(slot0)]->data;
    const std::string bytes(data.begin(), data.end());
    // The room block (tag, size, used, then the scene's characters) names the courtyard.
    const size_t room = bytes.find("ROOM");
    ASSERT_NE(room, std::string::npos);
    EXPECT_EQ(bytes.substr(room + 12, 4), "DM01");

    // The game went on after saving, on the lift with the gem's two shinies (a new game's yellow).
    const std::vector<TraceLine> trace = readTrace(root / "save" / "trace.txt");
    const TraceLine* after = at(trace, "DM01", 1, 240);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->shinies, 2);
    EXPECT_NEAR(after->z, 12.0f, 0.01f);
}

TEST_F(SaveLoadRun, TheSecondRunLoadsTheSlotFromTheTitleAndResumesInTheCourtyard) {
    EXPECT_EQ(loadStatus, 0);
    const std::vector<TraceLine> trace = readTrace(root / "load" / "trace.txt");
    ASSERT_FALSE(trace.empty());
    // Into the garden as on the demo route, then back through the title.
    const TraceLine* garden = at(trace, "DM02", 1, 30);
    ASSERT_NE(garden, nullptr) << "the route never reached the garden";
    EXPECT_EQ(garden->shinies, 2);
    const TraceLine* resumed = at(trace, "DM01", 2, 30);
    ASSERT_NE(resumed, nullptr) << "the courtyard was never entered again";
    // A new game would start with none: these are the save's.
    EXPECT_EQ(resumed->shinies, 2);
    EXPECT_EQ(resumed->health, 3u);
    EXPECT_NEAR(resumed->x, 0.0f, 0.01f);
    EXPECT_NEAR(resumed->z, -4.7f, 0.01f);
    EXPECT_EQ(trace.back().scene, "DM01");
}

TEST_F(SaveLoadRun, ChosenFramesMatchTheirRecordedChecksums) {
    struct Chosen {
        const char* run;
        const char* scene;
        int visit, offset;
        const char* what;
    };
    const Chosen chosen[] = {
        {"save", "DM01", 1, 240, "first run: on the lift after saving"},
        {"load", "DM01", 2, 30, "second run: the courtyard resumed from the save"},
    };
    const std::map<std::string, uint32_t> expected = recorded();
    const bool refresh = std::getenv("DEMO_FRAMES_REFRESH") != nullptr;
    std::ostringstream table;
    for (const Chosen& c : chosen) {
        const std::vector<TraceLine> trace = readTrace(root / c.run / "trace.txt");
        const TraceLine* t = at(trace, c.scene, c.visit, c.offset);
        const std::string label =
            std::string(c.run) + ":" + c.scene + ":" + std::to_string(c.visit) + "+" + std::to_string(c.offset);
        ASSERT_NE(t, nullptr) << label << ": not in the trace";
        const uint32_t sum = checksum(framePath(root / c.run, t->frame));
        char line[200];
        std::snprintf(line, sizeof line, "%s %08X %s\n", label.c_str(), sum, c.what);
        table << line;
        if (refresh) continue;
        auto found = expected.find(label);
        ASSERT_NE(found, expected.end()) << label << " has no recorded checksum";
        EXPECT_EQ(sum, found->second) << label << " (frame " << t->frame << ", " << c.what << ")";
    }
    if (refresh) std::printf("%s", table.str().c_str());
}

}  // namespace
