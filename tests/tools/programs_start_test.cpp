#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

// Both programs must answer --help with status 0.
TEST(Programs, HelpExitsCleanly) {
    for (const char* prog : {"/game/game", "/launcher/launcher"}) {
        std::string cmd = std::string(TEST_BUILD_DIR) + prog + " --help > /dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
}
