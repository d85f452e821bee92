/*
 * Drives the reader returned by xBinioLoadCreate against small files written to a test disc: byte
 * orders, clamping, seeks, block buffering, background reads and the table of open files. Each
 * test opens a file by name, works through the function pointers in the struct it gets, and calls
 * destroy to give the slot back. The slots and the one background read are shared between readers,
 * so a test that kept either would disturb the next. Expected bytes come from calling Pattern
 * again, which relies on a byte depending on its index and not on the length asked for.
 */
#include "engine/file/xbinio.h"

#include "tests/support/disc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

class XBinioTest : public ::testing::Test {
protected:
    std::string disc;
    void SetUp() override {
        disc = testdisc::MakeDisc("xbinio");
        testdisc::WriteFile(disc, "twelve.bin", testdisc::Pattern(12));
        testdisc::WriteFile(disc, "big.bin", testdisc::Pattern(70000));
        // The short takes bytes 0 and 1 (34 12) and the long bytes 2 to 5 (78 56 34 12), giving
        // 0x1234 and 0x12345678 when the low byte comes first.
        testdisc::WriteFile(disc, "le.bin", {0x34, 0x12, 0x78, 0x56, 0x34, 0x12});
    }
    // Runs the service until no read is pending, so a test that stopped early cannot leave the
    // single background read taken for the next one.
    void TearDown() override {
        while (DVDPendingReads() > 0) iFileAsyncService();
    }
};

TEST_F(XBinioTest, ReadsAreClampedToWhatRemains) {
    st_FILELOADINFO* fli = xBinioLoadCreate("twelve.bin");
    ASSERT_NE(fli, nullptr);
    int32_t longs[10] = {};
    // Ten longs need 40 bytes and 12 remain, so three whole longs are read. The result counts
    // elements, not bytes, and clamping sets no error.
    EXPECT_EQ(fli->readMLongs(fli, longs, 10), 3);
    EXPECT_EQ(fli->remain, 0);
    EXPECT_EQ(fli->error, FIOERR_NONE);
    std::vector<uint8_t> p = testdisc::Pattern(12);
    // The M readers take the high byte first. Building the value by shifts keeps the check
    // independent of the host's byte order.
    EXPECT_EQ(uint32_t(longs[0]), (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
    fli->destroy(fli);
}

TEST_F(XBinioTest, ByteOrders) {
    st_FILELOADINFO* fli = xBinioLoadCreate("le.bin");
    ASSERT_NE(fli, nullptr);
    int16_t s = 0;
    EXPECT_EQ(fli->readIShorts(fli, &s, 1), 1);
    EXPECT_EQ(s, 0x1234);
    int32_t l = 0;
    EXPECT_EQ(fli->readILongs(fli, &l, 1), 1);
    EXPECT_EQ(l, 0x12345678);
    // The position is 6, the end of the file, so the same two bytes must be sought again before
    // they can be read in the other order.
    fli->seekSpot(fli, 0);
    EXPECT_EQ(fli->readMShorts(fli, &s, 1), 1);
    EXPECT_EQ(s, 0x3412);
    fli->destroy(fli);
}

TEST_F(XBinioTest, SkipPastTheEndStopsAtTheEnd) {
    st_FILELOADINFO* fli = xBinioLoadCreate("twelve.bin");
    ASSERT_NE(fli, nullptr);
    EXPECT_EQ(fli->skipBytes(fli, 8), 1);
    // Only 4 bytes are left after the first skip; the call moves by those 4 and still reports
    // success.
    EXPECT_EQ(fli->skipBytes(fli, 100), 1);
    EXPECT_EQ(fli->remain, 0);
    EXPECT_EQ(fli->position, 12);
    EXPECT_EQ(fli->skipBytes(fli, -4), 1);
    EXPECT_EQ(fli->seekSpot(fli, 500), 1);
    EXPECT_EQ(fli->position, 12);
    fli->destroy(fli);
}

TEST_F(XBinioTest, AShortReadMakesTheErrorSticky) {
    st_FILELOADINFO* fli = xBinioLoadCreate("big.bin");
    ASSERT_NE(fli, nullptr);
    // The file shrinks under the reader: the next read comes up short.
    std::filesystem::resize_file(disc + "/big.bin", 100);
    std::vector<char> buf(1000);
    // The reader still goes by the 70000 bytes found at opening, so the request is not clamped; 50
    // bytes are there, and the shortfall becomes an error.
    fli->seekSpot(fli, 50);
    fli->readBytes(fli, buf.data(), 1000);
    EXPECT_EQ(fli->error, FIOERR_READFAIL);
    fli->seekSpot(fli, 0);
    // These four bytes do exist on the disc, so the 0 comes from the earlier error and not from
    // this read.
    EXPECT_EQ(fli->readBytes(fli, buf.data(), 4), 0);
    EXPECT_EQ(fli->skipBytes(fli, 4), 0);
    EXPECT_EQ(fli->seekSpot(fli, 0), 0);
    fli->destroy(fli);
}

TEST_F(XBinioTest, BufferedReadAcrossABlockEdge) {
    st_FILELOADINFO* fli = xBinioLoadCreate("big.bin");
    ASSERT_NE(fli, nullptr);
    std::vector<char> block(32768);
    fli->setBuffer(fli, block.data(), 32768);
    // Bytes 32766 and 32767 end the first block, 32768 and 32769 begin the second, so one read
    // needs both and leaves the second one held.
    fli->seekSpot(fli, 32766);
    uint8_t four[4];
    EXPECT_EQ(fli->readBytes(fli, reinterpret_cast<char*>(four), 4), 4);
    std::vector<uint8_t> p = testdisc::Pattern(70000);
    EXPECT_EQ(four[0], p[32766]);
    EXPECT_EQ(four[3], p[32769]);
    EXPECT_EQ(fli->xtradata->dbl_beg, 32768);
    // A read that reaches the end of the file stops there.
    fli->seekSpot(fli, 69998);
    EXPECT_EQ(fli->readBytes(fli, reinterpret_cast<char*>(four), 4), 2);
    fli->destroy(fli);
}

// Reads inside the block held, up to its edge, across it and up to the last
// byte the file's final block holds, one after another on one load-info.
TEST_F(XBinioTest, BufferedReadsAroundTheBlockHeld) {
    st_FILELOADINFO* fli = xBinioLoadCreate("big.bin");
    ASSERT_NE(fli, nullptr);
    std::vector<char> block(32768);
    fli->setBuffer(fli, block.data(), 32768);
    const std::vector<uint8_t> p = testdisc::Pattern(70000);
    // blockStart is the block held after the read, the one with the last byte read. 32764 + 4 ends
    // on byte 32767 and stays in block 0, while 32765 + 4 needs byte 32768 and moves on.
    struct Case {
        int32_t at, count, got, blockStart;
    } cases[] = {
        {10, 4, 4, 0},           {32764, 4, 4, 0},        {0, 32768, 32768, 0},   {32765, 4, 4, 32768},
        {32768, 32768, 32768, 32768}, {40000, 30000, 30000, 65536}, {69990, 10, 10, 65536}, {65536, 4464, 4464, 65536},
        {1000, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " + " << c.count);
        fli->seekSpot(fli, c.at);
        // The filler makes bytes that the read left untouched show up in the comparison.
        std::vector<uint8_t> out(size_t(c.count), 0xEE);
        EXPECT_EQ(fli->readBytes(fli, reinterpret_cast<char*>(out.data()), c.count), c.got);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), p.begin() + c.at));
        EXPECT_EQ(fli->xtradata->dbl_beg, c.blockStart);
        EXPECT_EQ(fli->position, c.at + c.got);
        EXPECT_EQ(fli->error, FIOERR_NONE);
    }
    fli->destroy(fli);
}

TEST_F(XBinioTest, OneBackgroundReadAtATime) {
    st_FILELOADINFO* a = xBinioLoadCreate("big.bin");
    st_FILELOADINFO* b = xBinioLoadCreate("twelve.bin");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<char> buf(4096), buf2(64);
    EXPECT_EQ(a->asyncMRead(a, 1000, buf.data(), 1, 4096), 1);
    // Refused with 0 while the other reader's request is pending; b can ask again once that one
    // has finished, as it does below.
    EXPECT_EQ(b->asyncMRead(b, 0, buf2.data(), 1, 12), 0);
    EXPECT_EQ(b->asyncReadStatus(b), 1); // someone else's read is in flight
    int32_t st;
    while ((st = a->asyncReadStatus(a)) == 1) iFileAsyncService();
    EXPECT_EQ(st, 2);
    EXPECT_EQ(uint8_t(buf[0]), testdisc::Pattern(1001)[1000]);
    EXPECT_EQ(a->position, 0); // background reads leave the position alone
    EXPECT_EQ(b->asyncMRead(b, 0, buf2.data(), 1, 12), 1);
    while ((st = b->asyncReadStatus(b)) == 1) iFileAsyncService();
    EXPECT_EQ(st, 2);
    a->destroy(a);
    b->destroy(b);
}

TEST_F(XBinioTest, EightSlotsAndMissingFiles) {
    EXPECT_EQ(xBinioLoadCreate("missing.bin"), nullptr);
    // The failed opening above must not use up a slot, or this loop could not fill them all.
    st_FILELOADINFO* open[XBINIO_SLOTS];
    for (auto& f : open) {
        f = xBinioLoadCreate("twelve.bin");
        ASSERT_NE(f, nullptr);
    }
    EXPECT_EQ(xBinioLoadCreate("twelve.bin"), nullptr);
    for (auto* f : open) f->destroy(f);
    st_FILELOADINFO* again = xBinioLoadCreate("twelve.bin");
    ASSERT_NE(again, nullptr);
    // With every slot given back, the next file gets the first one again.
    EXPECT_EQ(again->lockid, 0u);
    EXPECT_NE(again->basesector, 0u);
    again->destroy(again);
}

// Each file's start sector comes from the file it opened: distinct files,
// distinct sectors, and the one a separate look-up of the name gives.
TEST_F(XBinioTest, StartSectorOfTheFileOpened) {
    for (const char* name : {"twelve.bin", "big.bin", "le.bin", "twelve.bin"}) {
        SCOPED_TRACE(name);
        st_FILELOADINFO* fli = xBinioLoadCreate(name);
        ASSERT_NE(fli, nullptr);
        EXPECT_NE(fli->basesector, 0u);
        EXPECT_EQ(fli->basesector, BFD_startSector(name));
        fli->destroy(fli);
    }
    st_FILELOADINFO* a = xBinioLoadCreate("twelve.bin");
    st_FILELOADINFO* b = xBinioLoadCreate("big.bin");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->basesector, b->basesector);
    a->destroy(a);
    b->destroy(b);
}

} // namespace
