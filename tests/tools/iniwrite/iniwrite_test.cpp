// iniwrite writes settings files the game's INI parser reads back exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/ini/xIni.h"
#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"

namespace {
namespace fs = std::filesystem;

class IniWrite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xMemInit();
        ConsoleInitMemorySystem(psGetMemoryFunctions());
    }
    void SetUp() override {
        dir_ = fs::path(TEST_BUILD_DIR) / ("iniwrite_test." + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    int run(const std::string& args) {
        const std::string cmd = std::string(TEST_TOOLS_DIR) + "/iniwrite " + (dir_ / "WX.INI").string() + " " + args +
                                " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string text() {
        std::ifstream in(dir_ / "WX.INI", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir_;
};

TEST_F(IniWrite, WritesLinesTheParserReadsBack) {
    ASSERT_EQ(run("BOOT=HB01 ShowMenuOnBoot=0 '[game]' 'g.BBashTime=0.25' 'Path=a b/c' Empty="), 0);
    std::string t = text();
    EXPECT_EQ(t, "BOOT=HB01\r\nShowMenuOnBoot=0\r\n[game]\r\ng.BBashTime=0.25\r\nPath=a b/c\r\nEmpty=\r\n");
    xIniFile* ini = xIniParse(t.data(), int32_t(t.size()));
    ASSERT_NE(ini, nullptr);
    EXPECT_STREQ(xIniGetString(ini, "boot", nullptr), "HB01");
    EXPECT_EQ(xIniGetInt(ini, "ShowMenuOnBoot", 7), 0);
    EXPECT_FLOAT_EQ(xIniGetFloat(ini, "g.BBashTime", 0), 0.25f);
    EXPECT_STREQ(xIniGetString(ini, "Path", nullptr), "a b/c");
    EXPECT_STREQ(xIniGetString(ini, "Empty", nullptr), "");
    ASSERT_EQ(ini->NumSections, 1);
    EXPECT_STREQ(ini->Sections[0].sec, "game");
    EXPECT_EQ(ini->Sections[0].count, 3);
    xIniDestroy(ini);
}

// Entries the parser would read as something else are misuse; nothing is written.
TEST_F(IniWrite, RefusesWhatWouldNotReadBack) {
    const char* bad[] = {"NoEquals",     "=1",        "' A=1'",      "'A =1'",     "'A= 1'",   "'A=1 '",
                         "'A=1 #two'",   "'#A=1'",    "'[A]x'",      "'[]'",       "'[ A]'",   "'A=1' 'a=2'",
                         "'A=1' '[s]' 'A=3'"};
    for (const char* args : bad) {
        EXPECT_EQ(run(args), 2) << args;
        EXPECT_FALSE(fs::exists(dir_ / "WX.INI")) << args;
    }
    EXPECT_EQ(run("'[A=1]' B=2"), 0);  // a section may hold '='
}

}  // namespace
