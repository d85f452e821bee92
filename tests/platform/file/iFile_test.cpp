#include "platform/file/iFile.h"

#include "engine/trc/xTRC.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/dvd/dvd_drive.h"

#include "tests/support/disc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// What a request must leave in its buffer, chunk by chunk: each chunk reads
// its bytes of the file (zeros past its end) and only the part that fits the
// request reaches the buffer.
struct ChunkModel {
    std::vector<uint8_t> buf;
    std::vector<int32_t> done; // bytes done after each service
    uint32_t transferred = 0;
};

ChunkModel ModelRequest(const std::vector<uint8_t>& file, uint32_t pos, uint32_t size, uint8_t fill) {
    auto up = [](uint32_t v, uint32_t a) { return (v + a - 1) / a * a; };
    ChunkModel m;
    m.buf.assign(size, fill);
    const uint32_t len = uint32_t(file.size());
    uint32_t done = 0, chunk = size >= 32 ? 32 : up(size, 4);
    for (;;) {
        const uint32_t from = pos + done;
        const uint32_t n = from >= len ? 0 : chunk;
        for (uint32_t i = 0; n > 0 && i < std::min(chunk, size - done); ++i)
            m.buf[done + i] = from + i < len ? file[from + i] : 0;
        m.transferred += std::min({n, size - done, from < len ? len - from : 0u});
        if (done + n >= size || from + n >= len) {
            m.done.push_back(int32_t(size));
            return m;
        }
        done += n;
        m.done.push_back(int32_t(done));
        chunk = size - done < 32768 ? up(size - done, 4) : 32768;
        if (pos + done + chunk > len) chunk = std::min(up(len - pos - done, 32), 32768u);
    }
}

// Requests of sizes and at file positions around the first chunk and the
// transfer size, up to and past the end of the file: the same steps and
// statuses, and the buffer byte for byte as the chunks leave it, with nothing
// written past it.
TEST_F(IFileTest, RequestsAroundTheTransferSize) {
    const std::vector<uint8_t> file = testdisc::Pattern(200000);
    struct Case {
        uint32_t pos, size;
    } cases[] = {
        {0, 32},          {0, 33},         {0, 2048},       {0, 32768},       {0, 32800},        {0, 32801},
        {0, 65568},       {3, 32799},      {31, 65536},     {2048, 262144},   {1, 100003},       {160000, 40000},
        {159991, 40010},  {199990, 100},   {167227, 65536}, {200000 - 32, 33}, {200000, 64},
    };
    constexpr uint8_t kFill = 0xEE;
    constexpr size_t kGuard = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.pos << ", " << c.size << " bytes");
        const ChunkModel m = ModelRequest(file, c.pos, c.size, kFill);
        tag_xFile f = Open("long.bin");
        std::vector<uint8_t> buf(c.size + kGuard, kFill);
        iFileSeek(&f, int32_t(c.pos), 0);
        const int32_t h = iFileReadAsync(&f, buf.data(), c.size, nullptr, 0);
        ASSERT_GE(h, 4);
        std::vector<int32_t> steps;
        for (size_t i = 0; i < m.done.size(); ++i) {
            iFileAsyncService();
            int32_t done = -1;
            const int32_t status = iFileReadAsyncStatus(h, &done);
            EXPECT_EQ(status, i + 1 == m.done.size() ? IFILE_RDSTAT_DONE : IFILE_RDSTAT_INPROG) << "step " << i;
            steps.push_back(done);
        }
        EXPECT_EQ(steps, m.done);
        EXPECT_TRUE(std::equal(m.buf.begin(), m.buf.end(), buf.begin()));
        EXPECT_EQ(std::count(buf.begin() + c.size, buf.end(), kFill), ptrdiff_t(kGuard));
        // The synchronous read leaves the same and says what arrived.
        std::vector<uint8_t> again(c.size + kGuard, kFill);
        iFileSeek(&f, int32_t(c.pos), 0);
        EXPECT_EQ(iFileRead(&f, again.data(), c.size), m.transferred);
        EXPECT_EQ(again, buf);
        iFileClose(&f);
    }
}

// A chunk whose bytes the first one already moved still fails when the disc
// fails it, and the request ends there.
TEST_F(IFileTest, LaterChunkFailsAfterTheFirstMovedItsBytes) {
    tag_xFile f = Open("long.bin");
    std::vector<uint8_t> buf(100000);
    const int32_t h = iFileReadAsync(&f, buf.data(), 100000, nullptr, 0);
    iFileAsyncService();
    DVDHostInjectReadResult(DVD_RESULT_CANCELED, 1); // the third chunk
    int32_t done = 0;
    iFileAsyncService();
    EXPECT_EQ(iFileReadAsyncStatus(h, &done), IFILE_RDSTAT_INPROG);
    EXPECT_EQ(done, 32800);
    iFileAsyncService();
    EXPECT_EQ(iFileReadAsyncStatus(h, &done), IFILE_RDSTAT_FAIL);
    EXPECT_EQ(done, 32800);
    EXPECT_EQ(DVDPendingReads(), 0);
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
