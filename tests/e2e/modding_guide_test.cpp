// The modder's guide (docs/modding.md) run as written: its `sh` blocks, taken
// from the document in order, are run in a scratch copy of a fresh clone's
// folder (the scripts and tools of the source, this build as build/). They
// must make a scene package and a disc from nothing but the commands given,
// and the game run they end in must show that scene, not a black screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/common/png_image.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of every ```sh block, in the document's order.
std::string shellBlocks(const std::string& doc) {
    std::istringstream in(doc);
    std::string out, line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside && line == "```sh") {
            inside = true;
        } else if (inside && line == "```") {
            inside = false;
            out += "\n";
        } else if (inside) {
            out += line + "\n";
        }
    }
    return out;
}

TEST(ModdingGuide, ItsCommandsAsWrittenEndInTheSceneDrawn) {
    const std::string guide = shellBlocks(readFile(fs::path(TEST_SOURCE_DIR) / "docs" / "modding.md"));
    ASSERT_NE(guide.find("game --disc"), std::string::npos) << "the guide runs no game:\n" << guide;

    const fs::path clone = fs::path(TEST_BUILD_DIR) / "test_discs" / ("modding-guide." + std::to_string(getpid()));
    fs::remove_all(clone);
    fs::create_directories(clone);
    fs::create_directory_symlink(fs::path(TEST_SOURCE_DIR) / "scripts", clone / "scripts");
    fs::create_directory_symlink(fs::path(TEST_SOURCE_DIR) / "tools", clone / "tools");
    fs::create_directory_symlink(TEST_BUILD_DIR, clone / "build");
    std::ofstream(clone / "guide.sh") << guide;

    // The user's data folder (the memory card) is the scratch folder's own.
    const std::string cmd = "cd " + clone.string() + " && XDG_DATA_HOME=" + (clone / "data").string() +
                            " JOBS=2 sh -e guide.sh > guide.log 2>&1";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile(clone / "guide.log");

    const fs::path mod = clone / "out" / "mymod";
    // The package checks sound, and the run ends in the guide's scene.
    EXPECT_NE(readFile(mod / "pkglist.txt").find("MY_WORLD"), std::string::npos) << readFile(mod / "pkglist.txt");
    std::istringstream trace(readFile(mod / "trace.txt"));
    std::string line, last;
    while (std::getline(trace, line))
        if (!line.empty()) last = line;
    std::istringstream words(last);
    int frame = 0;
    std::string scene;
    words >> frame >> scene;
    EXPECT_EQ(frame, 800) << last;
    EXPECT_EQ(scene, "MYL1") << last;

    // Its last frame is drawn: the sky above, the crate floor below, the
    // title, no black screen.
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    std::string why;
    ASSERT_TRUE(toolpng::ReadRgba((mod / "shots" / "game-000800.png").string(), 4096, &w, &h, &px, &why)) << why;
    size_t black = 0;
    std::set<uint32_t> colours;
    for (uint32_t p : px) {
        if ((p & 0x00FFFFFF) == 0) ++black;
        colours.insert(p);
    }
    EXPECT_LT(black, px.size() / 10) << "of " << px.size() << " pixels";
    EXPECT_GT(colours.size(), 16u);
    auto channel = [&](uint32_t x, uint32_t y, int c) { return int(px[size_t(y) * w + x] >> (8 * c) & 0xFF); };
    EXPECT_GT(channel(w / 2, 2, 2), channel(w / 2, 2, 0)) << "the sky is blue";
    EXPECT_GT(channel(8, h - 4, 0), channel(8, h - 4, 2)) << "the floor is the crate's orange";
    fs::remove_all(clone);
}

}  // namespace
