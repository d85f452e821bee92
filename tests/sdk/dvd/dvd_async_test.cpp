/*
 * Checks the order, results and lifetime of asynchronous disc reads, and the host's open by path,
 * on small files made under the build directory. Reads are queued and their callbacks run inside
 * DVDDeliverCompletions or DVDCancelAsync, so a test decides when they end. The callbacks append a
 * line to one shared list, which is compared as a whole to check order as well as outcome. The
 * disc root, the current directory and that list are global, so a test sets what it relies on
 * before it starts.
 */
#include "sdk/dvd/dvd_async.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The log both callbacks write to; it is cleared before each run that compares it.
std::vector<std::string> sEvents;

// Reads the state from the record itself, so the record must still be alive when the callback
// runs.
void readDone(s32 result, DVDFileInfo* info) {
    sEvents.push_back("read " + std::to_string(result) + " state " + std::to_string(info->cb.state));
}
void cancelDone(s32 result, DVDCommandBlock*) { sEvents.push_back("cancel " + std::to_string(result)); }

// A file may be closed and its record freed as soon as the cancel of its
// reads returns: nothing of them is left to arrive later.
TEST(DvdAsync, CancelFinishesTheReadsBeforeItReturns) {
    const fs::path disc = fs::path(TEST_BUILD_DIR) / "dvd_async_test" / "disc";
    fs::remove_all(disc);
    fs::create_directories(disc);
    std::ofstream(disc / "A.BIN", std::ios::binary) << std::string(4096, 'a');
    DVDSetRootDir(disc.c_str());
    sEvents.clear();

    // Held on the heap so that it can really be freed while the other file's read is still
    // pending.
    auto doomed = std::make_unique<DVDFileInfo>();
    DVDFileInfo kept{};
    ASSERT_TRUE(DVDOpen("A.BIN", doomed.get()));
    ASSERT_TRUE(DVDOpen("A.BIN", &kept));
    std::vector<u8> buf(3 * 1024);
    ASSERT_TRUE(DVDReadAsyncPrio(doomed.get(), buf.data(), 1024, 0, readDone, 2));
    // Sits between the two doomed reads, so the cancel has to pick by file and cannot just empty
    // the queue from one end.
    ASSERT_TRUE(DVDReadAsyncPrio(&kept, buf.data() + 1024, 1024, 0, readDone, 2));
    ASSERT_TRUE(DVDReadAsyncPrio(doomed.get(), buf.data() + 2048, 1024, 1024, readDone, 2));

    // The block of one file stands for both of its reads. Their callbacks run first, then
    // cancelDone with 0, all before the call returns.
    ASSERT_TRUE(DVDCancelAsync(&doomed->cb, cancelDone));
    const std::string canceled = "read " + std::to_string(DVD_RESULT_CANCELED) + " state " +
                                 std::to_string(DVD_STATE_CANCELED);
    EXPECT_EQ(sEvents, (std::vector<std::string>{canceled, canceled, "cancel 0"}));
    EXPECT_EQ(DVDPendingReads(), 1);
    EXPECT_TRUE(DVDClose(doomed.get()));
    doomed.reset();

    // Delivers the one read left; touching the freed record here would be an error.
    DVDDeliverCompletions();
    EXPECT_EQ(sEvents.back(), "read 1024 state " + std::to_string(DVD_STATE_END));
    EXPECT_EQ(DVDPendingReads(), 0);
    EXPECT_EQ(buf[1024], 'a');
    EXPECT_TRUE(DVDClose(&kept));
}

// A read of bytes already in place: delivered in the order made among other
// reads, with the result a moving read would give, failed when told to and
// cancelled until it is delivered; it never writes the bytes inside the file.
TEST(DvdAsync, HeldReadsEndAsMovingReadsWould) {
    const fs::path disc = fs::path(TEST_BUILD_DIR) / "dvd_async_test" / "held";
    fs::remove_all(disc);
    fs::create_directories(disc);
    std::ofstream(disc / "H.BIN", std::ios::binary) << std::string(4096, 'h');
    DVDSetRootDir(disc.c_str());
    DVDFileInfo fi{};
    ASSERT_TRUE(DVDOpen("H.BIN", &fi));
    const std::string end = " state " + std::to_string(DVD_STATE_END);
    const std::string canceled =
        "read " + std::to_string(DVD_RESULT_CANCELED) + " state " + std::to_string(DVD_STATE_CANCELED);
    struct Case {
        const char* what;
        // The file has 4096 bytes. 4064 + 32 ends exactly there; 4080 + 32 passes it with 16 bytes
        // from the file and 16 zeros, yet still answers 32; a read starting at 4096 answers 0 and
        // fills nothing.
        s32 offset, length;
        s32 inject;  // a failure the drive gives it
        bool cancel;
        std::string event;
        int zerosFrom;  // where the drive's zeros past the end start, -1 none
    } cases[] = {
        {"inside the file", 1024, 512, 0, false, "read 512" + end, -1},
        {"up to the end", 4064, 32, 0, false, "read 32" + end, -1},
        {"empty", 100, 0, 0, false, "read 0" + end, -1},
        {"past the end", 4080, 32, 0, false, "read 32" + end, 16},
        {"at the end", 4096, 32, 0, false, "read 0" + end, -1},
        {"failed", 0, 64, DVD_RESULT_FATAL_ERROR, false,
         "read " + std::to_string(DVD_RESULT_FATAL_ERROR) + " state " + std::to_string(DVD_STATE_FATAL_ERROR), -1},
        {"cancelled", 0, 64, 0, true, canceled, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sEvents.clear();
        // The '#' marks bytes nothing has written, so a stray write into the held buffer shows.
        std::vector<u8> before(64, '#'), held(64, '#'), after(64, '#');
        ASSERT_TRUE(DVDReadAsyncPrio(&fi, before.data(), 64, 0, readDone, 2));
        // Set after the first read is made and for one read only, so the failure falls on the held
        // read and not on its neighbours.
        if (c.inject) DVDHostInjectReadResult(c.inject, 1);
        ASSERT_TRUE(DVDHostReadAsyncHeld(&fi, held.data(), c.length, c.offset, readDone, 2));
        if (c.cancel) {
            // Both reads made so far belong to this file, so both are cancelled; the third is
            // never made in this case.
            ASSERT_TRUE(DVDCancelAsync(&fi.cb, nullptr));
            EXPECT_EQ(sEvents, (std::vector<std::string>{canceled, canceled}));
            EXPECT_EQ(DVDPendingReads(), 0);
            continue;
        }
        // Starts 32 bytes before the end: the first half comes from the file, the second half is
        // zeros.
        ASSERT_TRUE(DVDReadAsyncPrio(&fi, after.data(), 64, 4064, readDone, 2));
        EXPECT_EQ(DVDPendingReads(), 3);
        DVDDeliverCompletions();
        EXPECT_EQ(sEvents, (std::vector<std::string>{"read 64" + end, c.event, "read 64" + end}));
        EXPECT_EQ(DVDPendingReads(), 0);
        EXPECT_EQ(before[0], 'h');
        EXPECT_EQ(after[31], 'h');
        EXPECT_EQ(after[32], 0);  // past the end of the file
        // For "past the end", bytes 0 to 15 stay '#' because the file's own bytes are taken to be
        // in place, 16 to 31 become zero, and 32 to 63 lie beyond the length.
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(held[size_t(i)], c.zerosFrom >= 0 && i >= c.zerosFrom && i < c.length ? 0 : '#') << i;
    }
    EXPECT_TRUE(DVDClose(&fi));
}

// Finding a path's entry and opening it in one go gives what the two calls
// give one after the other.
TEST(DvdAsync, OpeningByPathMatchesEntryThenOpen) {
    const fs::path disc = fs::path(TEST_BUILD_DIR) / "dvd_async_test" / "paths";
    fs::remove_all(disc);
    fs::create_directories(disc / "SUB" / "DIR");
    std::ofstream(disc / "TOP.BIN", std::ios::binary) << std::string(10, 't');
    std::ofstream(disc / "SUB" / "In.Bin", std::ios::binary) << std::string(33, 's');
    DVDSetRootDir(disc.c_str());
    struct Case {
        const char* cwd;
        const char* path;
        bool entry;   // the path names something
        bool opens;
        u32 length;
    } cases[] = {
        {"/", "TOP.BIN", true, true, 10},     {"/", "/SUB/IN.BIN", true, true, 33},
        {"/SUB", "in.bin", true, true, 33},    {"/SUB", "../TOP.BIN", true, true, 10},
        {"/", "MISSING.BIN", false, false, 0}, {"/", "SUB/DIR", true, false, 0},
        {"/", "../TOP.BIN", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cwd << " + " << c.path);
        ASSERT_TRUE(DVDChangeDir(c.cwd));
        const s32 entry = DVDConvertPathToEntrynum(c.path);
        DVDFileInfo two{};
        // A value no open would give, so a record that was left alone can be told from one that
        // was filled in.
        two.hostFd = -7;
        const BOOL twoOpened = entry >= 0 ? DVDFastOpen(entry, &two) : FALSE;
        DVDFileInfo one{};
        one.hostFd = -7;
        // Starts as TRUE so that a failed open has to store FALSE itself.
        BOOL opened = TRUE;
        // Begins after DVDFastOpen, which may report the same folder, so the text is that of the
        // combined call alone.
        testing::internal::CaptureStderr();
        EXPECT_EQ(DVDHostOpenPath(c.path, &one, &opened), entry);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(entry >= 0, c.entry);
        EXPECT_EQ(opened, twoOpened);
        EXPECT_EQ(bool(opened), c.opens);
        if (!c.entry) {
            EXPECT_EQ(one.hostFd, -7);  // untouched
        }
        // The message names the full disc path, /SUB/DIR, though the call was given SUB/DIR.
        if (c.entry && !c.opens) {
            EXPECT_EQ(report, "DVD: /SUB/DIR is not a regular file; not opened\n");
        }
        if (!opened) continue;
        EXPECT_EQ(one.length, c.length);
        EXPECT_EQ(one.length, two.length);
        EXPECT_EQ(one.startAddr, two.startAddr);
        EXPECT_EQ(one.cb.state, DVD_STATE_END);
        char a[4] = {}, b[4] = {};
        // Both records are open on the same file at once, and each must read it on its own.
        EXPECT_EQ(DVDRead(&one, a, 4, 0), 4);
        EXPECT_EQ(DVDRead(&two, b, 4, 0), 4);
        EXPECT_EQ(std::string(a, 4), std::string(b, 4));
        EXPECT_TRUE(DVDClose(&one));
        EXPECT_TRUE(DVDClose(&two));
    }
    // The current directory is global and would otherwise still be set for the tests that follow.
    ASSERT_TRUE(DVDChangeDir("/"));
}

}  // namespace
