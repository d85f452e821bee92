#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

int RunFontSheet(const std::string& args) {
    const std::string cmd = std::string(TEST_TOOLS_DIR) + "/fontsheet " + args + " >/dev/null 2>&1";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(FontSheet, OptionsAndBadInput) {
    EXPECT_EQ(RunFontSheet("--help"), 0);
    EXPECT_EQ(RunFontSheet(""), 2);
    EXPECT_EQ(RunFontSheet("--bogus"), 2);
    EXPECT_EQ(RunFontSheet("out a.ttf"), 2);
    const std::string dir = std::string(TEST_BUILD_DIR) + "/fontsheet_test." + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/not.ttf") << "not a font";
    EXPECT_EQ(RunFontSheet(dir + "/out " + dir + "/not.ttf " + dir + "/not.ttf"), 1);
    std::filesystem::remove_all(dir);
}

TEST(FontSheet, WritesTheSheetsAndTheirManifest) {
    // The build renders the package; its manifest lists the three sheets.
    std::ifstream m(std::string(TEST_BUILD_DIR) + "/data/font/FONT.manifest");
    std::string text((std::istreambuf_iterator<char>(m)), std::istreambuf_iterator<char>());
    for (const char* name : {"font_wx", "font1_wx", "font_numbers"})
        EXPECT_NE(text.find(std::string("asset ") + name + " RWTX " + name + ".rwtx TEXTURE"), std::string::npos)
            << name;
    EXPECT_TRUE(std::filesystem::exists(std::string(TEST_BUILD_DIR) + "/data/FONT.QAV"));
}

}  // namespace
