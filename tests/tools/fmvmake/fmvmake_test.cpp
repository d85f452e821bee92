// The movie tool: the same options give the same small file; misuse is
// refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/tools/tool_run.h"

namespace {
namespace fs = std::filesystem;

TEST(FmvMake, TheSameOptionsWriteTheSameSmallFile) {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / ("fmvmake_test." + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string args = " --frames 45 --pattern sweep --color 102040FF --accent F0C020FF --tone 523";
    ASSERT_EQ(tooltest::ToolStatus("fmvmake", (dir / "a.bkp").string() + args), 0);
    ASSERT_EQ(tooltest::ToolStatus("fmvmake", (dir / "b.bkp").string() + args), 0);
    const auto a = tooltest::ReadBytes((dir / "a.bkp").string());
    EXPECT_EQ(a, tooltest::ReadBytes((dir / "b.bkp").string()));
    EXPECT_GT(a.size(), 1000u);
    EXPECT_LT(a.size(), 120u * 1024);  // a second and a half
    EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "RIFF");
    fs::remove_all(dir);
}

TEST(FmvMake, RefusesWhatItCannotWrite) {
    const struct {
        const char* args;
        int status;
    } kCases[] = {
        {"--pattern stars", 2}, {"--width 321", 2}, {"--fps 0", 2}, {"--color 12345", 2}, {"", 2},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(tooltest::ToolStatus("fmvmake", std::string(c.args) + (*c.args ? " /tmp/never.bkp" : "")),
                  c.status)
            << c.args;
    EXPECT_FALSE(fs::exists("/tmp/never.bkp"));
}

}  // namespace
