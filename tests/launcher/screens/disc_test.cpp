// Booting and changing discs against a host drive that shows each situation:
// short reads, a drive that reports ready before its command is done, a
// refused change and a change that ends on the wrong disc.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/screens/disc.h"
#include "sdk/dvd/dvd_async.h"
#include "sdk/dvd/dvd_drive.h"
#include "sdk/host/host_clock.h"
#include "sdk/os/os_reset.h"

namespace {

namespace fs = std::filesystem;

std::vector<OSHostRestart>& restarts() {
    static std::vector<OSHostRestart> r;
    return r;
}

std::vector<u8> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Disc : public ::testing::Test {
protected:
    fs::path set;
    DVDFileInfo fi{};

    void SetUp() override {
        set = fs::path(TEST_BUILD_DIR) / "fixtures" /
              (std::string("launcher_disc_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(set);
        const std::string cmd = std::string(TEST_TOOLS_DIR) + "/discset " + set.string() + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        HostClockSetFast(true);
        DVDSetRootDir((set / "disc1").c_str());
        DVDHostDriveReset();
        DVDHostInjectReadResult(0, 0);
        OSHostResetBootState();
        OSHostSetRestartHook([](const OSHostRestart& r) { restarts().push_back(r); });
        restarts().clear();
        SetDriveScreensReady(false);
        ASSERT_EQ(SetRunFromDisc(), DISC_FIRST);
        ASSERT_TRUE(DVDOpen("Game.dol", &fi));
    }
    void TearDown() override {
        DVDClose(&fi);
        while (DVDPendingReads() > 0) DVDDeliverCompletions();
        OSHostSetRestartHook(nullptr);
        DVDHostDriveReset();
    }
};

TEST_F(Disc, ReadGivesItsOwnByteCount) {
    alignas(32) static u8 buf[32];
    const std::vector<u8> file = readFile(set / "disc1" / "Game.dol");
    EXPECT_EQ(DVDReadWithErrorChecking(&fi, buf, 32, 0, 2), 32);
    EXPECT_EQ(std::vector<u8>(buf, buf + 32), std::vector<u8>(file.begin(), file.begin() + 32));
    DVDHostInjectReadResult(7, 1);  // the drive moved only 7 bytes
    EXPECT_EQ(DVDReadWithErrorChecking(&fi, buf, 32, 0, 2), 7);
}

TEST_F(Disc, ReadWaitsForItsCommandWhenTheDriveShowsReadyEarly) {
    alignas(32) static u8 buf[32] = {};
    const std::vector<u8> file = readFile(set / "disc1" / "Game.dol");
    DVDHostDriveAction("lag", "");
    EXPECT_EQ(DVDReadWithErrorChecking(&fi, buf, 32, 0, 2), 32);
    EXPECT_EQ(DVDPendingReads(), 0);
    EXPECT_EQ(std::vector<u8>(buf, buf + 32), std::vector<u8>(file.begin(), file.begin() + 32));
}

TEST_F(Disc, RefusedChangeKeepsTheSelection) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A change already under way makes the drive refuse another one.
    EXPECT_EXIT(
        {
            alarm(10);  // a launcher that ignores the refusal waits for ever
            DVDDiskID other = *DVDGetCurrentDiskID();
            other.diskNumber = 1;
            static DVDCommandBlock earlier;
            DVDChangeDiskAsync(&earlier, &other, nullptr);
            const int result = RunDol(DISC_SECOND);
            std::exit(result == 0 && GetRunFromDisc() == DISC_FIRST && restarts().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "launcher: disc change refused");
}

// The player opens the cover, puts a disc in and closes it while the screen waits.
void swapTo(const char* disc) {
    DVDHostDriveActionAfterPolls(1, "open", "");
    DVDHostDriveActionAfterPolls(2, "eject", "");
    DVDHostDriveActionAfterPolls(3, "insert", disc);
    DVDHostDriveActionAfterPolls(4, "close", "");
}

TEST_F(Disc, ChangeEndingOnAnotherDiscNumberIsRefused) {
    DVDHostDriveAction("loose", "");  // takes the disc we came from as well
    swapTo("disc1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDol(DISC_SECOND), 0);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("launcher: the disc in the drive is not the one asked for\n"), std::string::npos) << report;
    EXPECT_TRUE(restarts().empty());
    EXPECT_EQ(GetRunFromDisc(), DISC_FIRST);
}

TEST_F(Disc, ChangeWaitsForItsCommandWhenTheDriveShowsReadyEarly) {
    DVDHostDriveAction("lag", "");
    swapTo("other");
    EXPECT_EQ(RunDol(DISC_SECOND), 0);  // returns only because the restart is seen, not done
    ASSERT_EQ(restarts().size(), 1u);
    EXPECT_EQ(restarts()[0].resetCode, 1u);
    EXPECT_FALSE(restarts()[0].bootGame);
    EXPECT_EQ(DVDGetCurrentDiskID()->diskNumber, 1);
}

TEST_F(Disc, FailedBootReadStaysOnTheSelection) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The read ends in the fatal state while the drive itself shows ready.
    EXPECT_EXIT(
        {
            alarm(10);  // the error screen for ever would never return
            SetDriveScreensReady(true);
            DVDHostInjectReadResult(DVD_RESULT_FATAL_ERROR, 1);
            const int result = RunDol(DISC_FIRST);
            std::exit(result == 0 && restarts().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "launcher: Game.dol could not be read \\(0 bytes\\)");
}

TEST_F(Disc, ReadRefusedBeforeTheScreensLeavesNoReadBehind) {
    DVDFileInfo onStack{};
    ASSERT_TRUE(DVDOpen("Game.dol", &onStack));
    alignas(32) static u8 buf[32];
    DVDHostDriveAction("open", "");
    EXPECT_EQ(DVDReadWithErrorChecking(&onStack, buf, 32, 0, 2), 0);
    // Nothing is left to write into the record once the caller's frame is gone.
    EXPECT_EQ(DVDPendingReads(), 0);
    EXPECT_EQ(DVDGetCommandBlockStatus(&onStack.cb), DVD_STATE_CANCELED);
    DVDClose(&onStack);
}

TEST_F(Disc, ImageWithASectionOutsideTheFileIsNotBooted) {
    DVDClose(&fi);
    std::vector<u8> image = readFile(set / "disc1" / "Game.dol");
    image[32 + 4 + 2] = 0xFF;  // the first section's file offset now lies past the end
    std::ofstream(set / "disc1" / "Game.dol", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    ASSERT_TRUE(DVDOpen("Game.dol", &fi));
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDol(DISC_FIRST), 0);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("launcher: Game.dol is not a program image ("), std::string::npos) << report;
    EXPECT_TRUE(restarts().empty());
}

}  // namespace
