/*
 * Checks opening, reading, path lookup and drive status against a small disc folder built anew for
 * each test. The fixture also puts a file beside that folder, so a path that escapes the disc
 * would find something to open. Disc root and drive state are global: a test that points them
 * elsewhere sets the root first, resets the drive, and puts both back at the end. Refusals are
 * checked by their exact message on stderr as well as by the return value.
 */
#include "sdk/dvd/dvd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdk/dvd/dvd_drive.h"

namespace fs = std::filesystem;

namespace {

class DvdTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::path(TEST_BUILD_DIR) / "dvd_test" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(base_);
        fs::create_directories(base_ / "disc" / "SB");
        Write(base_ / "disc" / "BOOT.HIP", "boot package data");
        Write(base_ / "disc" / "SB" / "SB01.HIP", std::string(100, 'x'));
        Write(base_ / "secret.txt", "outside");
        DVDSetRootDir((base_ / "disc").c_str());
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything opens the file.
    static void Write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path base_;
};

TEST_F(DvdTest, OpensReadsAndCloses) {
    DVDFileInfo fi{};
    ASSERT_TRUE(DVDOpen("/BOOT.HIP", &fi));
    EXPECT_EQ(DVDGetLength(&fi), 17u);
    EXPECT_NE(fi.startAddr, 0u);
    char buf[32];
    std::memset(buf, '#', sizeof(buf));
    // Only 17 bytes exist, yet the full 32 are reported; the '#' fill shows that the zeros after
    // the text were really written.
    EXPECT_EQ(DVDRead(&fi, buf, 32, 0), 32);
    EXPECT_EQ(std::string(buf, 17), "boot package data");
    for (int i = 17; i < 32; ++i) EXPECT_EQ(buf[i], 0) << i;  // past the end reads zeros
    // Offset 5 skips "boot " and lands on "pack".
    EXPECT_EQ(DVDRead(&fi, buf, 4, 5), 4);
    EXPECT_EQ(std::string(buf, 4), "pack");
    // Offset 18 is already beyond the 17-byte file, which is an error and not a read of zeros.
    EXPECT_EQ(DVDRead(&fi, buf, 4, 18), -1);
    EXPECT_EQ(DVDRead(&fi, buf, -4, 0), -1);
    // The start address leads back to the host file, compared in canonical form because links in
    // the build path may be resolved.
    EXPECT_EQ(DVDGetHostPathOfStartAddr(fi.startAddr), fs::canonical(base_ / "disc" / "BOOT.HIP").string());
    EXPECT_TRUE(DVDClose(&fi));
    // The first close ends the record's use: closing again or reading through it fails.
    EXPECT_FALSE(DVDClose(&fi));
    EXPECT_EQ(DVDRead(&fi, buf, 4, 0), -1);
}

TEST_F(DvdTest, PathsResolveInsideTheDiscOnly) {
    // The link's name lies inside the disc but its target does not, so checking the path text
    // alone would let it through.
    fs::create_symlink(base_ / "secret.txt", base_ / "disc" / "link.txt");
    struct Case {
        const char* path;
        bool opens;
    };
    // Names match in either case, with either slash, and with dots or doubled slashes.
    // SB/../BOOT.HIP stays inside, while SB/../../secret.txt climbs one level above the root and
    // is refused.
    const Case cases[] = {
        {"BOOT.HIP", true},          {"/boot.hip", true},          {"sb/sb01.hip", true},
        {"\\SB\\SB01.HIP", true},     {"SB/../BOOT.HIP", true},     {"./SB//SB01.HIP", true},
        {"../secret.txt", false},    {"/../secret.txt", false},    {"SB/../../secret.txt", false},
        {"link.txt", false},         {"SB", false},                {"", false},
        {"MISSING.HIP", false},      {"BOOT.HIP/x", false},
    };
    for (const Case& c : cases) {
        DVDFileInfo fi{};
        EXPECT_EQ(DVDOpen(c.path, &fi), c.opens ? TRUE : FALSE) << c.path;
        if (c.opens) DVDClose(&fi);
    }
}

TEST_F(DvdTest, RelativePathsFollowTheCurrentDirectory) {
    char cwd[64];
    ASSERT_TRUE(DVDGetCurrentDir(cwd, sizeof(cwd)));
    EXPECT_STREQ(cwd, "/");
    ASSERT_TRUE(DVDChangeDir("SB"));
    ASSERT_TRUE(DVDGetCurrentDir(cwd, sizeof(cwd)));
    EXPECT_STREQ(cwd, "/SB");
    DVDFileInfo fi{};
    ASSERT_TRUE(DVDOpen("SB01.HIP", &fi));
    EXPECT_EQ(DVDGetLength(&fi), 100u);
    DVDClose(&fi);
    EXPECT_TRUE(DVDOpen("/BOOT.HIP", &fi));
    DVDClose(&fi);
    // From /SB this would end above the root. The refusal leaves /SB in place, so SB01.HIP below
    // does exist and is turned down for being a file.
    EXPECT_FALSE(DVDChangeDir("../.."));
    EXPECT_FALSE(DVDChangeDir("SB01.HIP"));
    EXPECT_TRUE(DVDChangeDir(".."));
    // One byte cannot hold "/" and its terminating zero.
    EXPECT_FALSE(DVDGetCurrentDir(cwd, 1));
}

TEST_F(DvdTest, MissingDiscFolderOpensNothingAndTheDriveHoldsNoDisc) {
    testing::internal::CaptureStderr();
    DVDSetRootDir((base_ / "nowhere").c_str());
    DVDHostDriveReset();
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
    // Compared whole, so the message must appear exactly once across setting the root, the reset
    // and the status query.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DVD: disc folder '" + (base_ / "nowhere").string() + "' not found\n");
    DVDFileInfo fi{};
    EXPECT_FALSE(DVDOpen("BOOT.HIP", &fi));
    DVDSetRootDir((base_ / "disc").c_str());
    DVDHostDriveReset();
}

TEST_F(DvdTest, ADiscThatIsNoFolderIsSaidToBeNone) {
    const fs::path file = base_ / "disc" / "BOOT.HIP", fifo = base_ / "a-pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A regular file, a pipe and a device all exist, so they get a different message from a
    // missing folder; the pipe must also be told apart without waiting for a writer.
    for (const fs::path& p : {file, fifo, fs::path("/dev/null")}) {
        testing::internal::CaptureStderr();
        DVDSetRootDir(p.c_str());
        DVDHostDriveReset();
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK) << p;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "DVD: '" + p.string() + "' is not a disc folder (a file, a pipe or a device)\n");
        DVDFileInfo fi{};
        EXPECT_FALSE(DVDOpen("BOOT.HIP", &fi)) << p;
    }
    fs::remove(fifo);
    DVDSetRootDir((base_ / "disc").c_str());
    DVDHostDriveReset();
}

TEST_F(DvdTest, PipesAndFoldersAreRefusedWithoutBlocking) {
    // In this style the child starts the test program again and runs this test from the top, so
    // SetUp and the mkfifo below happen there too; SetUp's clean directory is what lets the second
    // mkfifo succeed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(::mkfifo((base_ / "disc" / "PIPE.HIP").c_str(), 0600), 0);
    // Passes only if the child exits with 0 and prints the message. An open that blocked would be
    // ended by the alarm signal, which is not an exit code.
    EXPECT_EXIT(
        {
            alarm(10);  // an open that waits for a writer never returns
            DVDFileInfo fi{};
            const BOOL opened = DVDOpen("PIPE.HIP", &fi);
            // The disc lock is free again: another open goes through.
            DVDFileInfo boot{};
            std::exit(!opened && DVDOpen("BOOT.HIP", &boot) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "DVD: PIPE.HIP is not a regular file; not opened");
    testing::internal::CaptureStderr();
    DVDFileInfo fi{};
    EXPECT_FALSE(DVDOpen("SB", &fi));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DVD: SB is not a regular file; not opened\n");
}

}  // namespace
