/*
 * Checks a loader that walks nested chunks in a big-endian file, where an 8-byte header of code
 * and size precedes the chunk's data. Test bytes are built in memory, written to a test disc and
 * opened with QAVLCreate; chunks are then entered, read and left in file order. Besides return
 * values the tests look at the loader's own pos, top and stk, which hold the file position and the
 * stack of open chunks. Loaders come from a fixed number of slots, so an opened one has to go back
 * through QAVLDestroy.
 */
#include "engine/package/xqavio.h"

#include "engine/package/xpkrformat.h"
#include "tests/support/disc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testdisc::BeBytes;

class QavlTest : public ::testing::Test {
protected:
    std::string disc;
    void SetUp() override { disc = testdisc::MakeDisc("xqavio"); }
    // Pumps the file layer until no disc read is pending, so that none is still under way when
    // buf_ goes.
    void TearDown() override {
        while (DVDPendingReads() > 0) iFileAsyncService();
    }
    st_QAVLOADDATA* Load(const BeBytes& bytes, bool buffered = true) {
        testdisc::WriteFile(disc, "c.bin", bytes.b);
        q_ = QAVLCreate("c.bin", buffered ? buf_.data() : nullptr, buffered ? int32_t(buf_.size()) : 0);
        return q_;
    }
    std::vector<char> buf_ = std::vector<char>(32768);
    st_QAVLOADDATA* q_ = nullptr;
};

TEST_F(QavlTest, OddChunkIsPaddedAndTheWalkResumesEven) {
    BeBytes b;
    b.Chunk("ODD1", 5).Raw("abcde").Zeros(1).Chunk("NEXT", 4).U32(7);
    st_QAVLOADDATA* q = Load(b);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(QAVLBlockEnter(q), xPkrCode("ODD1"));
    // 8 header bytes plus the size 5 rounded up to 6, so the chunk ends at 14, where NEXT begins.
    EXPECT_EQ(q->stk[0].end, 8 + 6);
    QAVLBlockExit(q);
    EXPECT_EQ(q->pos, 14);
    EXPECT_EQ(QAVLBlockEnter(q), xPkrCode("NEXT"));
    int32_t v = 0;
    EXPECT_EQ(QAVLReadLongs(q, &v, 1), 1);
    EXPECT_EQ(v, 7);
    QAVLBlockExit(q);
    EXPECT_EQ(QAVLBlockEnter(q), 0u);
    QAVLDestroy(q);
}

TEST_F(QavlTest, ReadsStayInsideTheChunk) {
    BeBytes b;
    b.U32(1).Chunk("DATA", 8).U32(2).U32(3).U32(4);
    st_QAVLOADDATA* q = Load(b);
    ASSERT_NE(q, nullptr);
    int32_t v[3] = {};
    EXPECT_EQ(QAVLReadLongs(q, v, 1), 0); // outside any chunk
    int32_t skip;
    // A count of -1 reads one long with no chunk open, which steps over the leading 4 bytes to the
    // DATA header.
    EXPECT_EQ(QAVLReadLongs(q, &skip, -1), 1);
    EXPECT_EQ(QAVLBlockEnter(q), xPkrCode("DATA"));
    // DATA holds 8 bytes, so two of the three longs asked for are read and the 4 after the chunk
    // is left alone.
    EXPECT_EQ(QAVLReadLongs(q, v, 3), 2);
    EXPECT_EQ(v[1], 3);
    EXPECT_EQ(QAVLBlockEnter(q), 0u); // nothing left in it
    QAVLDestroy(q);
}

TEST_F(QavlTest, TextFieldsTakeAnEvenNumberOfBytes) {
    struct Case {
        std::string text;
        int consumed;
    } cases[] = {{"", 2}, {"ab", 4}, {"abc", 4}};
    for (const Case& c : cases) {
        BeBytes b;
        std::string field = c.text + std::string(1, '\0');
        if (field.size() % 2) field += '\0';
        // The chunk holds the text, its terminator, a pad byte if that makes an odd count, and a
        // 4-byte long behind the field. "ab" takes 3 bytes and is padded to 4, while "abc" fills 4
        // without padding.
        b.Chunk("TEXT", uint32_t(field.size() + 4)).Raw(field).U32(9);
        st_QAVLOADDATA* q = Load(b);
        ASSERT_NE(q, nullptr);
        QAVLBlockEnter(q);
        char out[16];
        EXPECT_EQ(QAVLReadString(q, out, sizeof out), int32_t(c.text.size()));
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(q->pos - 8, c.consumed) << c.text;
        QAVLDestroy(q);
    }
}

TEST_F(QavlTest, LongTextIsCutToTheDestination) {
    BeBytes b;
    std::string text(40, 'x');
    // 46 is 40 characters, 2 zeros (terminator and padding) and the 4-byte long. The reader has to
    // consume all 42 bytes of the field although only 7 characters fit in the destination.
    b.Chunk("TEXT", 46).Raw(text).Zeros(2).U32(0x11223344);
    st_QAVLOADDATA* q = Load(b);
    ASSERT_NE(q, nullptr);
    QAVLBlockEnter(q);
    char out[8];
    std::memset(out, 'Z', sizeof out);
    // The result is the length in the file, not the length copied, so a caller can tell that the
    // text was cut.
    EXPECT_EQ(QAVLReadString(q, out, sizeof out), 40);
    EXPECT_EQ(std::string(out), "xxxxxxx");
    int32_t after = 0;
    EXPECT_EQ(QAVLReadLongs(q, &after, 1), 1); // the stream stays in step
    EXPECT_EQ(after, 0x11223344);
    QAVLDestroy(q);
}

TEST_F(QavlTest, ChildLargerThanItsParentIsClampedAndEndsTheWalk) {
    BeBytes b;
    b.Chunk("PRNT", 24).Chunk("KID1", 1000).U32(5).Chunk("KID2", 0).Zeros(4).Chunk("TAIL", 0);
    st_QAVLOADDATA* q = Load(b);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(QAVLBlockEnter(q), xPkrCode("PRNT"));
    EXPECT_EQ(QAVLBlockEnter(q), xPkrCode("KID1"));
    // PRNT has 24 bytes and the header of KID1 takes 8, so the claimed 1000 is cut to 16. Those 16
    // bytes take in KID2 as well, which is why it is not found after the exit.
    EXPECT_EQ(q->stk[1].remain, 16);
    QAVLBlockExit(q);
    EXPECT_EQ(QAVLBlockEnter(q), 0u); // the parent holds nothing more
    QAVLBlockExit(q);
    EXPECT_EQ(QAVLBlockEnter(q), xPkrCode("TAIL"));
    QAVLDestroy(q);
}

TEST_F(QavlTest, TopLevelChunkPastTheFileIsClamped) {
    BeBytes b;
    b.Chunk("HUGE", 0x7FFFFFF0).U32(1);
    st_QAVLOADDATA* q = Load(b);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(QAVLBlockEnter(q), xPkrCode("HUGE"));
    // The file is 12 bytes long, which leaves 4 after the header whatever size it claims.
    EXPECT_EQ(q->stk[0].remain, 4);
    QAVLBlockExit(q);
    EXPECT_EQ(QAVLBlockEnter(q), 0u);
    QAVLDestroy(q);
}

TEST_F(QavlTest, NestingDeeperThanTheStackIsRefused) {
    BeBytes b;
    const int depth = QAVL_STACK_DEPTH + 2;
    // Each chunk holds just the headers of those inside it. When the stack is full, two more
    // headers (16 bytes) remain, so the walk stops for its depth and not for want of data.
    for (int i = 0; i < depth; ++i) b.Chunk("NEST", uint32_t(8 * (depth - 1 - i)));
    st_QAVLOADDATA* q = Load(b);
    ASSERT_NE(q, nullptr);
    int entered = 0;
    while (QAVLBlockEnter(q) != 0) ++entered;
    EXPECT_EQ(entered, QAVL_STACK_DEPTH);
    for (int i = 0; i < entered; ++i) QAVLBlockExit(q);
    EXPECT_EQ(q->top, -1);
    QAVLDestroy(q);
}

TEST_F(QavlTest, BypassModes) {
    BeBytes b;
    b.Chunk("QAVA", 0).U32(0xA1B2C3D4).U32(0x01020304);
    st_QAVLOADDATA* q = Load(b);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(QAVLPollRead(q), QAVL_POLL_NOT_BYPASS);
    QAVLBlockEnter(q);
    QAVLBlockExit(q);
    EXPECT_EQ(QAVLSetBypass(q, 1, 0), 1);
    // Switching to the mode already set returns 0.
    EXPECT_EQ(QAVLSetBypass(q, 1, 0), 0);
    EXPECT_EQ(QAVLBlockEnter(q), 0u);
    EXPECT_EQ(QAVLPollRead(q), QAVL_POLL_SYNC);
    QAVLSetSpot(q, 12);
    int32_t v = 0;
    EXPECT_EQ(QAVLReadLongs(q, &v, 1), 4); // synchronous bypass reads count bytes
    EXPECT_EQ(v, 0x01020304);
    EXPECT_EQ(QAVLSetBypass(q, 0, 0), 1);
    // Leaving bypass puts the file back at 8, where the chunk walk stood, and not at 16, where the
    // bypass read ended.
    EXPECT_EQ(q->fli->position, 8);

    EXPECT_EQ(QAVLSetBypass(q, 1, 1), 1);
    QAVLSetSpot(q, 8);
    char raw[8];
    // An asynchronous read returns 1 here instead of a byte count, and raw has to stay alive until
    // the poll reports that it is done.
    EXPECT_EQ(QAVLReadBytes(q, raw, 8), 1);
    int32_t st;
    while ((st = QAVLPollRead(q)) == QAVL_POLL_BUSY) iFileAsyncService();
    EXPECT_EQ(st, QAVL_POLL_DONE);
    EXPECT_EQ(uint8_t(raw[0]), 0xA1);
    EXPECT_EQ(uint8_t(raw[7]), 0x04);
    QAVLDestroy(q);
}

TEST_F(QavlTest, SlotsAndMissingFiles) {
    // A failed open must not use up a slot, or the loop below would come out one short.
    EXPECT_EQ(QAVLCreate("missing.bin", nullptr, 0), nullptr);
    BeBytes b;
    b.Chunk("QAVA", 0);
    testdisc::WriteFile(disc, "c.bin", b.b);
    std::vector<st_QAVLOADDATA*> all;
    for (int i = 0; i < QAVL_SLOTS; ++i) all.push_back(QAVLCreate("c.bin", nullptr, 0));
    for (auto* q : all) ASSERT_NE(q, nullptr);
    EXPECT_EQ(QAVLCreate("c.bin", nullptr, 0), nullptr);
    for (auto* q : all) QAVLDestroy(q);
    QAVLDestroy(nullptr);
    EXPECT_EQ(get_QAVLFuncs()->enter, &QAVLBlockEnter);
}

} // namespace
