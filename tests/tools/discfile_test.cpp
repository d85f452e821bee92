// discfile puts plain files, the settings file among them, on a disc folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

int run(const std::string& args) {
    const std::string cmd = std::string(TEST_TOOLS_DIR) + "/discfile " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class DiscFile : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(TEST_BUILD_DIR) / ("discfile_test." + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "disc");
        std::ofstream(root_ / "WX.INI") << "BOOT=HB01\r\nShowMenuOnBoot=0\r\n";
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string at(const char* rel) const { return (root_ / rel).string(); }
    fs::path root_;
};

TEST_F(DiscFile, PutsATextFileOnTheDisc) {
    ASSERT_EQ(run(at("disc") + " " + at("WX.INI")), 0);
    EXPECT_EQ(slurp(root_ / "disc/WX.INI"), "BOOT=HB01\r\nShowMenuOnBoot=0\r\n");
    ASSERT_EQ(run(at("disc") + " " + at("WX.INI") + " HB/notes.txt"), 0);
    EXPECT_EQ(slurp(root_ / "disc/HB/notes.txt"), slurp(root_ / "WX.INI"));
    std::ofstream(root_ / "empty.txt").flush();
    EXPECT_EQ(run(at("disc") + " " + at("empty.txt")), 0);
    EXPECT_TRUE(fs::exists(root_ / "disc/empty.txt"));
}

TEST_F(DiscFile, NamesNeverLeadOutOfTheDisc) {
    for (const char* name : {"../out.ini", "/tmp/x.ini", "a/../../b", "a//b", "./x", "dir/"})
        EXPECT_EQ(run(at("disc") + " " + at("WX.INI") + " '" + name + "'"), 2) << name;
    fs::create_directory_symlink(root_, root_ / "disc/up");
    EXPECT_EQ(run(at("disc") + " " + at("WX.INI") + " up/escaped.ini"), 1);
    EXPECT_FALSE(fs::exists(root_ / "escaped.ini"));
}

TEST_F(DiscFile, OptionsAndBadInput) {
    EXPECT_EQ(run("--help"), 0);
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("a b c d"), 2);
    EXPECT_EQ(run(at("disc") + " " + at("disc")), 1);            // a folder as the source
    EXPECT_EQ(run(at("WX.INI") + " " + at("WX.INI") + " X"), 1);  // a file as the disc
    EXPECT_EQ(run(at("disc") + " " + at("none.ini")), 1);
}

}  // namespace
