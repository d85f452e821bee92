// The main job (scripts/demo.sh) run on this build folder, as a newcomer runs
// it a second time: the build has nothing to do, the job says which scenes
// the route entered and ends with a summary that names them, and the
// programs' messages hold none of the demo's expected situations as faults.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// "FRAME SCENE" of each scene the trace shows entered, in order.
std::vector<std::pair<std::string, std::string>> scenesEntered(const fs::path& trace) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& line : linesOf(readFile(trace))) {
        std::istringstream words(line);
        std::string frame, scene;
        if (!(words >> frame >> scene)) continue;
        if (out.empty() || out.back().second != scene) out.emplace_back(frame, scene);
    }
    return out;
}

TEST(MainJob, ASecondRunBuildsNothingAndSummarisesTheScenesOfItsRoute) {
    const fs::path out = fs::path(TEST_BUILD_DIR) / "test_discs" / ("main-job." + std::to_string(getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string cmd = "BUILD_DIR=" + std::string(TEST_BUILD_DIR) + " OUT_DIR=" + out.string() + " JOBS=2 " +
                            TEST_SOURCE_DIR + "/scripts/demo.sh > " + (out / "job.txt").string() + " 2>&1";
    const int raw = std::system(cmd.c_str());
    const std::string said = readFile(out / "job.txt");
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << said;

    // Everything was built before the tests ran: the build step is a no-op.
    EXPECT_NE(said.find("ninja: no work to do."), std::string::npos) << said;
    EXPECT_EQ(said.find("Linking"), std::string::npos) << said;
    EXPECT_EQ(said.find("Building"), std::string::npos) << said;
    EXPECT_EQ(said.find("Re-running CMake"), std::string::npos) << said;

    // A line for each scene entered, then the summary naming them all.
    const auto scenes = scenesEntered(out / "game-trace.txt");
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes[0].second, "DM01");
    EXPECT_EQ(scenes[1].second, "DM02");
    std::string visited = "  scenes visited: ";
    for (size_t i = 0; i < scenes.size(); ++i) {
        const auto& [frame, scene] = scenes[i];
        EXPECT_NE(said.find("\n  frame " + frame + ": scene " + scene + " entered\n"), std::string::npos) << said;
        visited += (i ? ", " : "") + scene + " (frame " + frame + ")";
    }
    const std::vector<std::string> lines = linesOf(said);
    EXPECT_NE(std::find(lines.begin(), lines.end(), visited), lines.end()) << "no line \"" << visited << "\" in\n"
                                                                           << said;
    // The run's length is the one the script sets.
    std::string gameFrames;
    for (const std::string& line : linesOf(readFile(fs::path(TEST_SOURCE_DIR) / "scripts" / "demo.sh")))
        if (line.rfind("GAME_FRAMES=", 0) == 0) gameFrames = line.substr(12);
    ASSERT_FALSE(gameFrames.empty()) << "scripts/demo.sh sets no GAME_FRAMES";
    const std::string framesLine = "  frames: " + gameFrames + " of the game, 900 of the launcher";
    EXPECT_NE(std::find(lines.begin(), lines.end(), framesLine), lines.end()) << said;
    EXPECT_NE(said.find("s of sound in " + (out / "game.wav").string()), std::string::npos) << said;

    // The demo disc carries the saves' art; a missing movie is no fault.
    for (const char* log : {"game.log", "launcher.log"}) {
        const std::string messages = readFile(out / log);
        EXPECT_EQ(messages.find("memory card:"), std::string::npos) << log << ":\n" << messages;
        EXPECT_EQ(messages.find("warning"), std::string::npos) << log << ":\n" << messages;
    }
    fs::remove_all(out);
}

}  // namespace
