// The workshop route: the demo disc booted headless with the workshop's
// scripted input, which follows the main route into the garden and then
// runs to the garden's far portal into the workshop (DM05) over its five
// shinies, its pressure plate and its floor button. Checked from the trace:
// the scenes and positions at chosen frames of each scene and the shinies'
// total (the courtyard's gem plus the five colours' values), and
// that the workshop's frames show the crate breaking (frames before and
// after differ) and are not blank.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/util/xString.h"
#include "game/fx/zShrapnel.h"
#include "tools/common/png_image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 1600;

struct TraceLine {
    std::string scene, state;
    float x = 0, y = 0, z = 0;
    int shinies = 0;
};

std::map<int, TraceLine> readTrace(const fs::path& path) {
    std::map<int, TraceLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int frame = 0;
        unsigned health = 0;
        float cx, cy, cz;
        TraceLine t;
        if (words >> frame >> t.scene >> t.x >> t.y >> t.z >> health >> t.shinies >> cx >> cy >> cz >> t.state)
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

class WorkshopRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::path(TEST_BUILD_DIR) / "test_discs" / ("workshop-run." + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + TEST_BUILD_DIR +
                                "/data/demodisc/disc --fast --frames " + std::to_string(kFrames) + " --input " +
                                TEST_SOURCE_DIR + "/tools/demodisc/workshop.input --screenshot-dir " + dir.string() +
                                " --screenshot-every 10 --trace " + (dir / "trace.txt").string() + " --card-a " +
                                (dir / "card-a.img").string() + " > " +
                                (dir / "log.txt").string() + " 2>&1";
        const int raw = std::system(cmd.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static inline fs::path dir;
    static inline int status = -1;
};

TEST_F(WorkshopRun, TheRouteReachesTheWorkshopAndCrossesItsObjects) {
    ASSERT_EQ(status, 0);
    const auto trace = readTrace(dir / "trace.txt");
    const int garden = firstFrameOf(trace, "DM02");
    const int workshop = firstFrameOf(trace, "DM05");
    ASSERT_GT(garden, 0);
    ASSERT_GT(workshop, garden);
    struct Place {
        const char* scene;
        int offset;
        float x, z, tolerance;
        int shinies;
        const char* what;
    };
    const Place places[] = {
        {"DM02", 200, 8.422f, -2.41f, 0.05f, 2, "running to the garden's far portal"},
        {"DM05", 0, 0.0f, 0.0f, 0.01f, 2, "arrived at the workshop's start"},
        {"DM05", 60, 0.0f, -6.9f, 0.3f, 70, "past the five shinies, each credited its colour's value"},
        {"DM05", 150, 0.0f, -11.68f, 0.2f, 70, "stopped on the floor button"},
    };
    for (const Place& p : places) {
        const int frame = (std::string(p.scene) == "DM02" ? garden : workshop) + p.offset;
        auto it = trace.find(frame);
        ASSERT_NE(it, trace.end()) << p.what;
        EXPECT_EQ(it->second.scene, p.scene) << p.what;
        EXPECT_NEAR(it->second.x, p.x, p.tolerance) << p.what;
        EXPECT_NEAR(it->second.z, p.z, p.tolerance) << p.what;
        EXPECT_EQ(it->second.shinies, p.shinies) << p.what;
    }
}

// The crate is dented at about 1.5 s into the scene and gone by 4 s; the
// frames are drawn.
TEST_F(WorkshopRun, TheWorkshopsFramesChangeAsTheCrateBreaks) {
    ASSERT_EQ(status, 0);
    const auto trace = readTrace(dir / "trace.txt");
    const int workshop = firstFrameOf(trace, "DM05");
    ASSERT_GT(workshop, 0);
    bool blankA = true, blankB = true;
    const uint32_t a = checksum(dir, (workshop + 130) / 10 * 10, &blankA);
    const uint32_t b = checksum(dir, (workshop + 300) / 10 * 10, &blankB);
    EXPECT_FALSE(blankA || blankB);
    EXPECT_NE(a, b);
}

// Chosen frames of the workshop against their recorded checksums
// (workshop_frames.txt: "DM05+N CHECKSUM", N counted from the scene's first
// frame of play and rounded down to a kept frame). WORKSHOP_FRAMES_REFRESH=1
// prints the lines to paste once the frames were checked by eye.
TEST_F(WorkshopRun, ChosenFramesMatchTheirRecordedChecksums) {
    ASSERT_EQ(status, 0);
    const auto trace = readTrace(dir / "trace.txt");
    const int workshop = firstFrameOf(trace, "DM05");
    ASSERT_GT(workshop, 0);
    std::map<std::string, uint32_t> recorded;
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/e2e/workshop_frames.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string label, sum;
        if (words >> label >> sum) recorded[label] = uint32_t(std::stoul(sum, nullptr, 16));
    }
    const bool refresh = std::getenv("WORKSHOP_FRAMES_REFRESH") != nullptr;
    for (int offset : {60, 130, 300}) {
        const std::string label = "DM05+" + std::to_string(offset);
        bool blank = true;
        const uint32_t sum = checksum(dir, (workshop + offset) / 10 * 10, &blank);
        if (refresh) {
            std::printf("%s %08X\n", label.c_str(), sum);
            continue;
        }
        ASSERT_TRUE(recorded.count(label)) << label;
        EXPECT_EQ(sum, recorded[label]) << label;
    }
}

// The crate's debris as the demo disc's build wrote it: six splinters that
// bounce off the floor and one particle piece that lays the scorch mark
// under the crate's middle.
TEST(WorkshopDisc, TheCratesDebrisIsSixSplintersAndItsScorchMark) {
    std::ifstream in(std::string(TEST_BUILD_DIR) + "/data/demodisc/work/DM05/crate.shrp", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 12u + 6 * kFragBytesProjectile + kFragBytesParticle);
    uint32_t id = 0;
    std::vector<zFragAsset> descs;
    ASSERT_TRUE(zShrapnel_ReadAsset(bytes.data(), uint32_t(bytes.size()), &id, &descs));
    EXPECT_EQ(id, xStrHash("E_CRATE_SHRP"));
    ASSERT_EQ(descs.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
        const zFragAsset& d = descs[i];
        EXPECT_EQ(d.type, eFragProjectile) << i;
        EXPECT_EQ(d.modelID, xStrHash("E_SPLINTER")) << i;
        EXPECT_EQ(d.flags, kFragProjCollide) << i;
        EXPECT_EQ(d.maxBounces, 3) << i;
        EXPECT_FLOAT_EQ(d.restitution, 0.4f) << i;
        EXPECT_FLOAT_EQ(d.lifetime, 2.5f) << i;
        EXPECT_EQ(d.parentID[0], 0u) << i;  // from the breaking crate
    }
    const zFragAsset& mark = descs[6];
    EXPECT_EQ(mark.type, eFragParticle);
    EXPECT_EQ(mark.emitterID, xStrHash("E_SCORCH_EMIT"));
    EXPECT_EQ(mark.settings.custom_flags, 0x301u);
    EXPECT_FLOAT_EQ(mark.source.offset.y, -0.58f);
}

}  // namespace
