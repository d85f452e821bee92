/*
 * Checks the simulated disc drive and the boot image checks against a demo set of two discs,
 * written afresh for each test. Named actions such as open, insert and close change the drive, and
 * the tests then poll its status until it leaves busy, so the order of actions and polls matters.
 * A disc change runs through a command block that stays busy until the requested disc is in; the
 * current ID and root directory are then that disc's.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/dvd/dvd_drive.h"
#include "sdk/os/os_reset.h"

namespace {

namespace fs = std::filesystem;

// A fresh demo set written by the disc tool.
fs::path makeSet(const std::string& name) {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "fixtures" / name;
    fs::remove_all(dir);
    const std::string cmd = std::string(TEST_TOOLS_DIR) + "/discset " + dir.string() + " > /dev/null";
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
}

class Drive : public ::testing::Test {
protected:
    fs::path set;
    void SetUp() override {
        // The test's own name in the path keeps tests run at the same time from deleting each
        // other's discs.
        set = makeSet(std::string("drive_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        DVDSetRootDir((set / "disc1").c_str());
        DVDHostDriveReset();
    }
    // Polls until the drive reports something other than busy.
    s32 settle() {
        // At most eleven polls, so a drive stuck on busy fails the caller's check instead of
        // hanging the test. Tests that look for busy itself poll directly, as settle would skip
        // past it.
        s32 s = DVDGetDriveStatus();
        for (int i = 0; i < 10 && s == DVD_STATE_BUSY; ++i) s = DVDGetDriveStatus();
        return s;
    }
};

TEST_F(Drive, SetDiscsShareTheirIdentity) {
    DVDDiskID a{}, b{};
    ASSERT_TRUE(DVDHostReadDiskID((set / "disc1").string(), &a));
    ASSERT_TRUE(DVDHostReadDiskID((set / "disc2").string(), &b));
    EXPECT_EQ(std::string(a.gameName, 4), std::string(b.gameName, 4));
    EXPECT_EQ(std::string(a.company, 2), std::string(b.company, 2));
    EXPECT_EQ(a.gameVersion, b.gameVersion);
    EXPECT_EQ(a.diskNumber, 0);
    EXPECT_EQ(b.diskNumber, 1);
    EXPECT_EQ(fs::path(DVDHostFindOtherDisc((set / "disc1").string())).filename(), "disc2");
    EXPECT_EQ(DVDGetCurrentDiskID()->diskNumber, 0);
    EXPECT_EQ(DVDGetDriveStatus(), 0);
}

TEST_F(Drive, ChangeCompletesOnlyWithTheRequestedDisc) {
    DVDDiskID want = *DVDGetCurrentDiskID();
    want.diskNumber = 1;
    DVDCommandBlock block{};
    ASSERT_TRUE(DVDChangeDiskAsync(&block, &want, nullptr));
    EXPECT_FALSE(DVDChangeDiskAsync(&block, &want, nullptr));  // one at a time
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_MOTOR_STOPPED);
    DVDHostDriveAction("open", "");
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_COVER_OPEN);  // straight from motor stopped
    DVDHostDriveAction("eject", "");
    DVDHostDriveAction("close", "");
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
    EXPECT_EQ(settle(), DVD_STATE_NO_DISK);
    DVDHostDriveAction("open", "");
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);  // re-checks before reporting the open cover
    EXPECT_EQ(settle(), DVD_STATE_COVER_OPEN);
    DVDHostDriveAction("insert", "wrong");
    DVDHostDriveAction("close", "");
    EXPECT_EQ(settle(), DVD_STATE_WRONG_DISK);
    // A wrong disc does not end the request: the same block completes below without a second call.
    EXPECT_EQ(block.state, DVD_STATE_BUSY);
    DVDHostDriveAction("open", "");
    DVDHostDriveAction("insert", "disc1");  // the disc we came from is wrong too
    DVDHostDriveAction("close", "");
    EXPECT_EQ(settle(), DVD_STATE_WRONG_DISK);
    DVDHostDriveAction("open", "");
    DVDHostDriveAction("insert", "other");
    DVDHostDriveAction("close", "");
    EXPECT_EQ(settle(), 0);
    EXPECT_EQ(block.state, DVD_STATE_END);
    EXPECT_EQ(DVDGetCurrentDiskID()->diskNumber, 1);
    EXPECT_EQ(fs::path(DVDGetRootDir()).filename(), "disc2");
}

TEST_F(Drive, ProblemsOutsideAChange) {
    DVDHostDriveAction("open", "");
    EXPECT_EQ(settle(), DVD_STATE_COVER_OPEN);
    DVDHostDriveAction("insert", "other");  // the other disc of the set is the wrong disc here
    DVDHostDriveAction("close", "");
    EXPECT_EQ(settle(), DVD_STATE_WRONG_DISK);
    // The retry is set while the wrong disc is in and is reported once disc1 is back; ready then
    // clears it.
    DVDHostDriveAction("retry", "");
    DVDHostDriveAction("open", "");
    DVDHostDriveAction("insert", "disc1");
    DVDHostDriveAction("close", "");
    EXPECT_EQ(settle(), DVD_STATE_RETRY);
    DVDHostDriveAction("ready", "");
    EXPECT_EQ(settle(), 0);
    DVDHostDriveAction("fatal", "");
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_FATAL_ERROR);
    DVDDiskID id{};
    DVDCommandBlock block{};
    // No change is pending in this test, unlike at the refused call in the test above.
    EXPECT_FALSE(DVDChangeDiskAsync(&block, &id, nullptr));
}

std::vector<u8> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Drive, BootImageChecks) {
    const std::vector<u8> good = readFile(set / "disc1" / "Game.dol");
    std::string why;
    // The unchanged image must pass first, or the failures below would say nothing about the one
    // change made in each.
    EXPECT_TRUE(OSCheckBootImage(good.data(), good.size(), &why)) << why;
    OSBootHeader h{};
    EXPECT_TRUE(OSParseBootHeader(good.data(), 32, u32(good.size()), &h));
    // Each case overwrites one byte or, where truncate is not zero, cuts the image to that length.
    // The section past the end, for one, sets byte 32 + 4 + 2 = 38 to 0xFF.
    struct Case {
        const char* name;
        size_t at;
        u8 value;
        size_t truncate;
    } cases[] = {
        {"magic", 0, 'X', 0},
        {"size", 7, 0, 0},
        {"section count", 15, 40, 0},
        {"section past the end", 32 + 4 + 2, 0xFF, 0},
        {"entry outside text", 8, 0, 0},
        {"unknown kind", 35, 9, 0},
        {"truncated", 0, 0, 100},
    };
    for (const Case& c : cases) {
        std::vector<u8> bad = good;
        if (c.truncate) bad.resize(c.truncate);
        else bad[c.at] = c.value;
        EXPECT_FALSE(OSCheckBootImage(bad.data(), bad.size(), &why)) << c.name;
    }
    // Sixteen bytes are too few for the header, which parsed from 32 above.
    EXPECT_FALSE(OSParseBootHeader(good.data(), 16, u32(good.size()), &h));
}

}  // namespace
