// The front end's loop on the demo disc: after the intro the title screen
// waits; each attract timeout (48.264 s with no button) plays the attract
// demo, a 640 x 480 movie drawn at 1 x 1 from the top left, which any button
// skips once 0.1 s of it have passed, and then the title comes back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tools/common/png_image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEvery = 20;

// What a frame shows.
enum class Shows { Title, AttractDemo, Other };

Shows shows(const fs::path& dir, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "game-%06d.png", frame);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    std::string why;
    if (!toolpng::ReadRgba((dir / name).string(), 1024, &w, &h, &px, &why) || w != 640 || h != 528) return Shows::Other;
    auto at = [&](int x, int y) { return px[size_t(y) * w + size_t(x)] & 0xFFFFFF; };
    auto near = [](uint32_t c, uint32_t want) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((c >> s) & 0xFF) - int((want >> s) & 0xFF)) > 12) return false;
        return true;
    };
    // The attract demo: its background colour in the top left, the rows
    // below its 480 black.
    if (near(at(4, 4), 0x483828) && at(4, 500) == 0 && at(630, 520) == 0) return Shows::AttractDemo;
    // The title: the press-start line's backdrop.
    if (near(at(180, 380), 0x5A1E14)) return Shows::Title;
    return Shows::Other;
}

fs::path run(const std::string& name, const std::string& input, int frames) {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "test_discs" / ("menuloop." + name + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "input.txt") << "200 pad 0 X\n204 pad 0 -\n" << input;
    const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + TEST_BUILD_DIR +
                            "/data/demodisc/disc --fast --frames " + std::to_string(frames) + " --input " +
                            (dir / "input.txt").string() + " --screenshot-dir " + dir.string() +
                            " --screenshot-every " + std::to_string(kEvery) + " --card-a unformatted:" +
                            (dir / "card-a.img").string() + " > " + (dir / "log.txt").string() + " 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
    return dir;
}

// The first and last sampled frame in [from, to] that show `what`; -1 for none.
std::pair<int, int> span(const fs::path& dir, int from, int to, Shows what) {
    int first = -1, last = -1;
    for (int f = from; f <= to; f += kEvery)
        if (shows(dir, f) == what) {
            if (first < 0) first = f;
            last = f;
        }
    return {first, last};
}

TEST(MenuLoop, TheAttractDemoPlaysAfterEachTimeoutAndAnyButtonSkipsIt) {
    // The title is up by frame 500 (the intro's movies play to their ends).
    const fs::path dir = run("attract", "", 3700);
    // 48.264 s of title: 2896 frames with no movie.
    EXPECT_EQ(span(dir, 600, 3300, Shows::AttractDemo).first, -1);
    EXPECT_EQ(span(dir, 600, 3300, Shows::Title), std::make_pair(600, 3300));
    const auto demo = span(dir, 3300, 3700, Shows::AttractDemo);
    ASSERT_GE(demo.first, 3300);
    // 45 frames at 15 a second: three seconds, then the title again.
    EXPECT_GE(demo.second - demo.first, 140);
    EXPECT_LE(demo.second - demo.first, 200);
    EXPECT_EQ(shows(dir, 3700), Shows::Title);
    fs::remove_all(dir);

    // A pressed a quarter of a second into it ends it.
    const std::string press = std::to_string(demo.first + 15) + " pad 0 A\n" + std::to_string(demo.first + 19) +
                              " pad 0 -\n";
    const fs::path skipped = run("skip", press, 3700);
    EXPECT_EQ(shows(skipped, demo.first), Shows::AttractDemo);
    EXPECT_EQ(span(skipped, demo.first + 40, 3700, Shows::AttractDemo).first, -1);
    EXPECT_EQ(shows(skipped, demo.first + 40), Shows::Title);
    fs::remove_all(skipped);
}

}  // namespace
