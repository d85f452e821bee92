/*
 * Runs the card tool as a separate program and checks its exit status, its printed text and the
 * files it leaves. Card images pass both ways between the tool and the host card code: one made by
 * the tool is filled through the save-game layer, then listed by the tool, then altered through
 * the image functions and listed again. The emulated card is state shared by the whole process, so
 * the fixture resets it before and after each test.
 */
#include "platform/memcard/iSaveGame.h"
#include "sdk/card/card_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string out;
};

// Error output is merged into the captured text so that tests can look for messages on either
// stream. The status is -1 when the tool could not be started or did not exit normally.
ToolRun cardtool(const std::string& args) {
    std::string cmd = std::string(TEST_TOOLS_DIR) + "/cardtool " + args + " 2>&1";
    ToolRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    // pclose waits for the command and returns a wait status, which has to be decoded to get the
    // exit code.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CardTool : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // Each test has a folder named after itself, emptied first so that files from an earlier
        // run cannot affect create, which refuses to replace an existing image.
        dir = fs::path(TEST_BUILD_DIR) / "cardtool_test" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        CARDHostReset();
    }
    void TearDown() override { CARDHostReset(); }
};

TEST_F(CardTool, ListsFilesAndFindsTheDamagedSave) {
    std::string path = (dir / "a.img").string();
    ASSERT_EQ(cardtool("create " + path).status, 0);
    ASSERT_TRUE(CARDHostInsertFile(0, path));
    iSGStartup();
    st_ISGSESSION* s = iSGSessionBegin(nullptr, nullptr, 0);
    ASSERT_EQ(iSGTgtSetActive(s, 0), 1);
    // A leader-only save image, as the save sessions write it.
    std::vector<uint8_t> image = {'G', 'D', 'A', 'T', 0, 0, 0, 1, 0, 0, 0, 16, 0xFF, 0xFF, 0xFF, 0xFF};
    // Writes saves 0 and 1 with the same 16 bytes, a length that matches the big-endian size word
    // at bytes 8 to 11 of the image.
    for (int n = 0; n < 2; ++n) ASSERT_EQ(iSGSaveFile(s, iSGMakeName(ISG_NAME_GAMEFILE, nullptr, n), image.data(), 16, 0, "t"), 1);
    iSGSessionEnd(s);
    iSGShutdown();
    // The session is closed and the card reset before the tool opens the same image file.
    CARDHostReset();

    ToolRun r = cardtool("list " + path);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Wexley00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("save ok (no leader)"), std::string::npos) << r.out;

    // Garble one byte of slot 1's image and fix the card's own checksum.
    CardImage img;
    std::string why;
    ASSERT_TRUE(cardImageLoadFile(path, img, why)) << why;
    // The save image starts after the header area, so this flips a bit in byte 9, the second byte
    // of the size word. The size goes from 16 to 0x00010010, or 65552, far more than the data
    // holds.
    img.files[img.find("Wexley01")]->data[iSGHeaderAreaSize(8192) + 9] ^= 1;
    ASSERT_TRUE(cardImageSaveFile(path, img, why));
    r = cardtool("list " + path);
    // One damaged save on a readable card gives 1; the junk file below, which is no card at all,
    // gives 2.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("damaged: total size outside the data"), std::string::npos) << r.out;

    std::ofstream((dir / "junk.img").string()) << "junk";
    r = cardtool("list " + (dir / "junk.img").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("broken card"), std::string::npos) << r.out;
}

TEST_F(CardTool, ArtFilesPassTheChecks) {
    // The art must be accepted by the same unpackers the save-game layer offers, and the banner
    // one must also tell the two kinds apart.
    ASSERT_EQ(cardtool("art " + dir.string()).status, 0);
    std::vector<uint8_t> icons = readFile(dir / "WXGCIcon.tpl"), banner = readFile(dir / "WXGCBanner.tpl");
    EXPECT_TRUE(iSGUnpackIcons(icons.data(), icons.size()));
    EXPECT_TRUE(iSGUnpackBanner(banner.data(), banner.size()));
    EXPECT_FALSE(iSGUnpackBanner(icons.data(), icons.size()));  // icons are not a banner
    EXPECT_EQ(cardtool("create " + (dir / "x.img").string() + " sideways").status, 2);
}

TEST_F(CardTool, CreateReplacesAnImageOnlyWhenForced) {
    const std::string path = (dir / "a.img").string();
    ASSERT_EQ(cardtool("create " + path + " full").status, 0);
    const std::vector<uint8_t> full = readFile(path);
    EXPECT_EQ(cardtool("create " + path).status, 1);
    // A refused create must leave the old image byte for byte as it was.
    EXPECT_EQ(readFile(path), full);
    EXPECT_EQ(cardtool("create " + path + " --force").status, 0);
    EXPECT_NE(readFile(path), full);
    EXPECT_EQ(cardtool("create " + path + " full --force").status, 0);
    // Making the full card again gives identical bytes, so the output must not vary from run to
    // run.
    EXPECT_EQ(readFile(path), full);
}

}  // namespace
