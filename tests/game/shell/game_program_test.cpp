/*
 * Runs the built game program through the shell as a child process and checks its exit status and
 * the text it prints, with error output merged into standard output.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct GameRun {
    int status;
    std::string out;
};

GameRun RunGame(const std::string& args) {
    const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game " + args + " 2>&1";
    // The status stays -1 if the program cannot be started, a value no normal exit gives.
    GameRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof(buf), p)) r.out += buf;
    // The output has been read to its end by now, so the child cannot be stuck writing to a full
    // pipe while pclose waits.
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

TEST(GameProgram, StartsUpAndStopsCleanly) {
    const auto disc = std::filesystem::path(TEST_BUILD_DIR) / "game_program_disc";
    std::filesystem::create_directories(disc);
    struct Case {
        std::string args;
        int status;
    };
    // Good options exit with 0; a missing or non-numeric frame count and an unknown option exit
    // with 2.
    const Case cases[] = {
        {"--fast --frames 3 --disc " + disc.string(), 0},
        {"--frames 200 --disc " + disc.string(), 0},
        {"--frames", 2},
        {"--frames x", 2},
        {"--nonsense", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(RunGame(c.args).status, c.status) << c.args;
}

TEST(GameProgram, HelpListsEveryOption) {
    const GameRun r = RunGame("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* opt : {"--disc", "--frames", "--fast", "--input", "--window", "--screenshot-dir",
                            "--screenshot-every", "--wav", "--card-a", "--card-b"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

}  // namespace
