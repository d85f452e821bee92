#include "platform/file/iFile.h"

#include "engine/trc/xTRC.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/dvd/dvd_drive.h"

#include "tests/support/disc_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class IFileTest : public ::testing::Test {
protected:
    std::string disc;
    void SetUp() override {
        disc = testdisc::MakeDisc("ifile");
        testdisc::WriteFile(disc, "long.bin", testdisc::Pattern(200000));
        testdisc::WriteFile(disc, "short.bin", testdisc::Pattern(50));
    }
    void TearDown() override {
        DVDHostInjectReadResult(0, 0);
        while (DVDPendingReads() > 0) iFileAsyncService();
    }
    tag_xFile Open(const char* name) {
        tag_xFile f{};
        EXPECT_EQ(iFileOpen(name, 0, &f), 0) << name;
        return f;
    }
};

TEST_F(IFileTest, LongRequestGoesInChunksAndReportsEachStep) {
    tag_xFile f = Open("long.bin");
    std::vector<uint8_t> buf(100000);
    int32_t h = iFileReadAsync(&f, buf.data(), 100000, nullptr, 0);
    ASSERT_GE(h, 4);
    int32_t done = -1;
    EXPECT_EQ(iFileReadAsyncStatus(h, &done), IFILE_RDSTAT_QUEUED);
    EXPECT_EQ(done, 0);
    // First chunk 32 bytes, then 32,768 at a time, then the 1,664-byte rest.
    const int32_t expectDone[] = {32, 32800, 65568, 98336, 100000};
    const int32_t expectStat[] = {1, 1, 1, 1, 2};
    for (int i = 0; i < 5; ++i) {
        iFileAsyncService();
        EXPECT_EQ(iFileReadAsyncStatus(h, &done), expectStat[i]) << i;
        EXPECT_EQ(done, expectDone[i]) << i;
    }
    EXPECT_EQ(f.asynckey, -1);
    std::vector<uint8_t> want = testdisc::Pattern(100000);
    EXPECT_EQ(buf, want);
    iFileClose(&f);
}

TEST_F(IFileTest, SmallRequestIsOneChunkAndNeverWritesPastTheBuffer) {
    tag_xFile f = Open("long.bin");
    // Exactly ten bytes of room: the disc reads twelve, the caller gets ten.
    std::vector<uint8_t> buf(10);
    int32_t h = iFileReadAsync(&f, buf.data(), 10, nullptr, 0);
    iFileAsyncService();
    int32_t done = 0;
    EXPECT_EQ(iFileReadAsyncStatus(h, &done), IFILE_RDSTAT_DONE);
    EXPECT_EQ(done, 10);
    std::vector<uint8_t> want = testdisc::Pattern(10);
    EXPECT_EQ(buf, want);
    iFileClose(&f);
}

TEST_F(IFileTest, ReadIntoTheEndOfTheFile) {
    tag_xFile f = Open("short.bin");
    std::vector<uint8_t> buf(100, 0xEE);
    iFileSeek(&f, 40, 0);
    int32_t h = iFileReadAsync(&f, buf.data(), 100, nullptr, 0);
    while (iFileReadAsyncStatus(h, nullptr) != IFILE_RDSTAT_DONE) iFileAsyncService();
    int32_t done = 0;
    iFileReadAsyncStatus(h, &done);
    EXPECT_EQ(done, 100); // the status counts the whole request as done
    // The synchronous read says what really arrived.
    iFileSeek(&f, 40, 0);
    EXPECT_EQ(iFileRead(&f, buf.data(), 100), 10u);
    iFileSeek(&f, 60, 0);
    EXPECT_EQ(iFileRead(&f, buf.data(), 100), 0u);
    iFileClose(&f);
}

TEST_F(IFileTest, FailedReadReturnsNothingTransferred) {
    tag_xFile f = Open("long.bin");
    std::vector<uint8_t> buf(64);
    DVDHostInjectReadResult(DVD_RESULT_CANCELED, 1);
    EXPECT_EQ(iFileRead(&f, buf.data(), 64), 0u);
    EXPECT_EQ(iFileRead(&f, buf.data(), 64), 64u);
    iFileClose(&f);
}

TEST_F(IFileTest, HandlesNameSlotsAndGoStale) {
    tag_xFile f = Open("long.bin");
    std::vector<uint8_t> buf(5 * 64);
    int32_t h[5];
    for (int i = 0; i < 5; ++i) h[i] = iFileReadAsync(&f, buf.data() + 64 * i, 64, nullptr, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h[i] & 3, i);
        EXPECT_GE(h[i], 4);
    }
    EXPECT_EQ(h[4], -1); // all four slots busy
    while (DVDPendingReads() > 0) iFileAsyncService();
    int32_t again = iFileReadAsync(&f, buf.data(), 64, nullptr, 0);
    EXPECT_EQ(again & 3, 0);
    EXPECT_EQ(iFileReadAsyncStatus(h[0], nullptr), IFILE_RDSTAT_EXPIRED);
    EXPECT_EQ(iFileReadAsyncStatus(2, nullptr), IFILE_RDSTAT_EXPIRED);
    iFileClose(&f);
}

TEST_F(IFileTest, SeekFromTheEndClampsAtZero) {
    tag_xFile f = Open("short.bin");
    EXPECT_EQ(iFileSeek(&f, 10, 2), 40);
    EXPECT_EQ(iFileSeek(&f, 1000, 2), 0);
    EXPECT_EQ(iFileSeek(&f, 5, 1), 5);
    EXPECT_EQ(iFileSeek(&f, 7, 9), 7);
    iFileClose(&f);
}

TEST_F(IFileTest, OpenFailuresAndOverlongNames) {
    tag_xFile f{};
    EXPECT_EQ(iFileOpen("missing.bin", 0, &f), 1);
    EXPECT_EQ(f.entrynum, -1);
    std::string longName(200, 'a');
    EXPECT_EQ(iFileOpen(longName.c_str(), 0, &f), 1);
    EXPECT_EQ(iFileOpen(longName.c_str(), IFILE_OPEN_ABSPATH, &f), 1);
    EXPECT_LT(std::strlen(f.path), size_t(IFILE_PATH_SIZE));
    EXPECT_EQ(iFileOpen("../outside.bin", 0, &f), 1);
    char out[IFILE_PATH_SIZE];
    EXPECT_EQ(iFileFullPath(longName.c_str(), out), 0);
}

TEST_F(IFileTest, LoadHonoursTheCallersCapacity) {
    uint32_t size = 0;
    std::vector<uint8_t> room(64, 0xEE);
    EXPECT_EQ(iFileLoad("short.bin", room.data(), &size, 64), room.data());
    EXPECT_EQ(size, 50u);  // the file's bytes, not the rounded read
    EXPECT_EQ(std::memcmp(room.data(), testdisc::Pattern(50).data(), 50), 0);
    EXPECT_EQ(room[50], 0); // the rounded tail is cleared, not left over
    std::vector<uint8_t> small(16, 0xEE);
    EXPECT_EQ(iFileLoad("short.bin", small.data(), &size, 16), nullptr);
    EXPECT_EQ(small[0], 0xEE);
    EXPECT_EQ(iFileLoad("missing.bin", nullptr, &size), nullptr);
}

TEST_F(IFileTest, CloseWithAReadInFlightCancelsIt) {
    tag_xFile f = Open("long.bin");
    std::vector<uint8_t> buf(100000);
    int32_t h = iFileReadAsync(&f, buf.data(), 100000, nullptr, 0);
    EXPECT_EQ(iFileClose(&f), 0);
    while (DVDPendingReads() > 0) iFileAsyncService();
    EXPECT_EQ(iFileReadAsyncStatus(h, nullptr), IFILE_RDSTAT_FAIL);
}

int sCallbacks = 0;
void CountCallback(tag_xFile*) { ++sCallbacks; }

// A fatal drive error ends the read, failed, with its callback, and is
// handed to the disc-error layer: whether the drive then shows ready (a host
// read error) or stays in the fatal state, which the error screen owns.
TEST_F(IFileTest, FatalDriveErrorEndsTheReadFailed) {
    for (const bool driveFatal : {false, true}) {
        tag_xFile f = Open("long.bin");
        std::vector<uint8_t> buf(64);
        gTrcDisk.state = 0;
        sCallbacks = 0;
        if (driveFatal) DVDHostDriveAction("fatal", "");
        DVDHostInjectReadResult(DVD_RESULT_FATAL_ERROR, 1);
        int32_t h = iFileReadAsync(&f, buf.data(), 64, CountCallback, 0);
        iFileAsyncService();
        EXPECT_EQ(iFileReadAsyncStatus(h, nullptr), IFILE_RDSTAT_FAIL) << driveFatal;
        EXPECT_EQ(sCallbacks, 1) << driveFatal;
        EXPECT_EQ(gTrcDisk.state, 12) << driveFatal;
        EXPECT_EQ(iTRCDisk::SetDVDState(), driveFatal ? DVD_STATE_FATAL_ERROR : 0) << driveFatal;
        iFileClose(&f);
        DVDHostDriveReset();
        iTRCDisk::ResetMessage();
        gTrcDisk.state = 0;
    }
}

// A synchronous read that ends in a fatal drive error returns, with nothing.
TEST_F(IFileTest, FatalDriveErrorEndsASynchronousRead) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(10);  // a read that never ends
            tag_xFile f{};
            std::vector<uint8_t> buf(64);
            if (iFileOpen("long.bin", 0, &f) != 0) std::exit(2);
            DVDHostInjectReadResult(DVD_RESULT_FATAL_ERROR, 1);
            std::exit(iFileRead(&f, buf.data(), 64) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
