/*
 * Checks the bit-level format of the serializer and how it hands out client blocks. An xSerial is
 * a cursor: setClient binds it to the block of an id, and writes and reads then move it on bit by
 * bit. All cursors share one main buffer, so a value written through one is read through a second
 * cursor bound to the same id, or checked as raw bytes through block(). The fixture starts the
 * serializer afresh for each test, because clients and data would otherwise carry over.
 */
#include "engine/serial/xserializer.h"

#include "engine/memory/xMemMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Packs four characters with the first in the top byte, so "PLYR" gives 0x504C5952. The array
// length of 5 counts the terminator, and the uint8_t casts keep a negative char from spreading its
// sign over the higher bytes.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

const st_SERIAL_PERCID_SIZE kGameTable[] = {{fourcc("PLYR"), 328}, {fourcc("CNTR"), 480}, {0, 0}};

// Each test starts the serializer afresh with its own client count.
class Serializer : public ::testing::Test {
protected:
    void start(int32_t count) {
        // Starts are counted and xSerialShutdown returns how many remain, so the loop also undoes
        // nested starts a test has left behind.
        while (xSerialShutdown() > 0) {
        }
        xSerialStartup(count, kGameTable);
    }
    void SetUp() override {
        mark_ = xMemPushBase();
        start(128);
    }
    void TearDown() override {
        while (xSerialShutdown() > 0) {
        }
        xMemPopBase(mark_);
    }
    int32_t mark_ = 0;

    // Gives the raw bytes of a client's block, or null if the id has no client. Callers index the
    // result directly, so the id must already be in use.
    static const uint8_t* block(uint32_t id) {
        for (int32_t i = 0; i < xSerialClientsInUse(); ++i)
            if (xSerialClientAt(i)->id == id) return reinterpret_cast<const uint8_t*>(xSerialClientAt(i)->data);
        return nullptr;
    }
};

// The size is 328 + 480 for the listed clients plus 126 free blocks of 400 bytes: 808 + 50400 =
// 51208. Offsets follow the table's order, while xSerialClientAt goes by id, which puts CNTR
// before PLYR.
TEST_F(Serializer, GameTableLayout) {
    EXPECT_EQ(xSerialBufferSize(), 51208);
    ASSERT_EQ(xSerialClientsInUse(), 2);
    EXPECT_EQ(xSerialClientAt(0)->id, fourcc("CNTR"));
    EXPECT_EQ(xSerialClientAt(1)->id, fourcc("PLYR"));
    EXPECT_EQ(xSerialClientAt(1)->offset, 0);
    EXPECT_EQ(xSerialClientAt(0)->offset, 328);
    EXPECT_EQ(xSerialClientAt(0)->size, 480);
}

TEST_F(Serializer, GameSizeTable) {
    // The fixture's start has to be undone first; a further start would only raise the count and
    // keep the old table.
    while (xSerialShutdown() > 0) {
    }
    xSerialStartup(kSerialGameClients, g_xser_sizeinfo);
    EXPECT_EQ(xSerialBufferSize(), 51208);
    EXPECT_EQ(xSerialClientsInUse(), 2);
}

TEST_F(Serializer, StartupIsCounted) {
    EXPECT_EQ(xSerialStartup(4, kGameTable), 2);
    EXPECT_EQ(xSerialBufferSize(), 51208);  // the second start changed nothing
    EXPECT_EQ(xSerialShutdown(), 1);
}

// The high byte goes into the stream first, so the 0x01 lands in stream bits 24-31. That makes the
// word 0x01000000, which is stored big-endian as 01 00 00 00.
TEST_F(Serializer, IntOneIsMostSignificantByteFirst) {
    xSerial s;
    s.setClient(fourcc("PLYR"));
    EXPECT_EQ(s.Write(int32_t(1)), 32);
    const uint8_t* b = block(fourcc("PLYR"));
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 0x00);
    EXPECT_EQ(b[2], 0x00);
    EXPECT_EQ(b[3], 0x00);
}

TEST_F(Serializer, BitFieldsPackFromBitZero) {
    xSerial s;
    s.setClient(fourcc("PLYR"));
    // The single 1 takes bit 0 and the 5 takes bits 1-7, giving 1 + (5 << 1) = 0x0B; the byte 0xFF
    // follows in bits 8-15.
    s.Write_b1(1);
    s.Write_b7(5);
    s.Write(uint8_t(0xFF));
    // First word 0x0000FF0B, stored big-endian.
    const uint8_t expect[4] = {0x00, 0x00, 0xFF, 0x0B};
    EXPECT_EQ(std::memcmp(block(fourcc("PLYR")), expect, 4), 0);
}

TEST_F(Serializer, ShortIsHighByteFirst) {
    xSerial s;
    s.setClient(fourcc("PLYR"));
    s.Write(int16_t(0x1234));
    // Stream bits 0-7 are 0x12 and 8-15 are 0x34: word 0x00003412.
    const uint8_t expect[4] = {0x00, 0x00, 0x34, 0x12};
    EXPECT_EQ(std::memcmp(block(fourcc("PLYR")), expect, 4), 0);
}

TEST_F(Serializer, RoundTrips) {
    xSerial w;
    w.setClient(fourcc("SC01"));
    w.Write_b1(1);
    w.Write(uint8_t(0xA5));
    w.Write(int16_t(-1234));
    w.Write_b7(0x55);
    w.Write(int32_t(-123456789));
    w.Write(uint32_t(0xDEADBEEF));
    w.Write(3.25f);
    const char text[] = "abc";
    w.Write(text, 1, 4);
    uint32_t bits[2] = {0x12345678, 0x1F};
    // A negative count is a number of bits: 37 is the whole first word and the low five bits of
    // the second.
    w.Write(bits, 4, -37);
    EXPECT_EQ(w.error, 0);

    xSerial r;
    r.setClient(fourcc("SC01"));
    int32_t b1 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint32_t b7 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    float f = 0;
    char back[4] = {};
    // The second word is filled beforehand to show that a partial read leaves its upper 27 bits
    // alone.
    uint32_t rbits[2] = {0, 0xFFFFFF00};
    r.Read_b1(&b1);
    r.Read(&u8);
    r.Read(&i16);
    r.Read_b7(&b7);
    r.Read(&i32);
    r.Read(&u32);
    r.Read(&f);
    r.Read(back, 1, 4);
    r.Read(rbits, 4, -37);
    EXPECT_EQ(b1, 1);
    EXPECT_EQ(u8, 0xA5);
    EXPECT_EQ(i16, -1234);
    EXPECT_EQ(b7, 0x55u);
    EXPECT_EQ(i32, -123456789);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(f, 3.25f);
    EXPECT_STREQ(back, "abc");
    EXPECT_EQ(rbits[0], 0x12345678u);
    EXPECT_EQ(rbits[1], 0xFFFFFF1Fu);  // only the five bits read changed
    EXPECT_EQ(r.bitsUsed, w.bitsUsed);
}

TEST_F(Serializer, PartialReadsKeepOtherBits) {
    xSerial w;
    w.setClient(fourcc("SC02"));
    w.Write_b1(1);
    w.Write_b7(0x7F);
    xSerial r;
    r.setClient(fourcc("SC02"));
    // 6 is binary 110, so reading a 1 into bit 0 alone gives 7.
    int32_t v = 6;
    r.Read_b1(&v);
    EXPECT_EQ(v, 7);
    uint32_t u = 0xFFFFFF00;
    r.Read_b7(&u);
    EXPECT_EQ(u, 0xFFFFFF7Fu);
}

TEST_F(Serializer, EndOfBlockSetsErrorAndReadsZero) {
    xSerial w;
    w.setClient(fourcc("SC03"));
    // A block for an unlisted id has 400 bytes, which is 3200 bits. The write after that is
    // dropped: it sets error and leaves bitsUsed where it was.
    for (int i = 0; i < 3200; ++i) w.Write_b1(1);
    EXPECT_EQ(w.error, 0);
    w.Write_b1(1);
    EXPECT_EQ(w.error, 1);
    EXPECT_EQ(w.bitsUsed, 3200);

    xSerial r;
    r.setClient(fourcc("SC03"));
    int32_t v = 0;
    for (int i = 0; i < 3200; ++i) r.Read_b1(&v);
    EXPECT_EQ(r.error, 0);
    // Set to 1 so that the 0 can only come from the failed read.
    v = 1;
    r.Read_b1(&v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(r.error, 1);
    int32_t big = -1;
    r.Read(&big);
    EXPECT_EQ(big, 0);
    EXPECT_EQ(r.bitsUsed, 3200);
}

TEST_F(Serializer, NewClientTakesNextBlockOnce) {
    xSerial a;
    a.setClient(fourcc("SC04"));
    ASSERT_NE(a.client, nullptr);
    EXPECT_EQ(a.client->size, 400);
    EXPECT_EQ(a.offset, 328 + 480);
    xSerial b;
    b.setClient(fourcc("SC04"));
    EXPECT_EQ(b.client, a.client);
    EXPECT_EQ(xSerialClientsInUse(), 3);
}

TEST_F(Serializer, RunningOutOfClientsIsRefused) {
    start(3);  // the two listed clients and one free block
    xSerial a;
    a.setClient(fourcc("SC05"));
    EXPECT_NE(a.client, nullptr);
    xSerial b;
    b.setClient(fourcc("SC06"));
    EXPECT_EQ(b.client, nullptr);
    // A cursor without a client still returns the bit count, so only error tells that nothing was
    // stored.
    EXPECT_EQ(b.Write(int32_t(5)), 32);
    EXPECT_EQ(b.error, 1);
    int32_t v = 9;
    b.Read(&v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(xSerialClientsInUse(), 3);
}

TEST_F(Serializer, TraverseInIdOrderAndStopsEarly) {
    xSerial s;
    s.setClient(fourcc("AAAA"));
    s.setClient(fourcc("ZZZZ"));
    // Static, so that the lambdas can use it without a capture; it outlives the test and is
    // therefore cleared before use.
    static std::vector<uint32_t> seen;
    seen.clear();
    xSerialTraverse([](uint32_t id, xSerial* cursor) -> int32_t {
        EXPECT_EQ(cursor->id, id);
        seen.push_back(id);
        return 1;
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{fourcc("AAAA"), fourcc("CNTR"), fourcc("PLYR"), fourcc("ZZZZ")}));
    seen.clear();
    xSerialTraverse([](uint32_t id, xSerial*) -> int32_t {
        seen.push_back(id);
        return 0;
    });
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Serializer, WipeClearsDataKeepsClients) {
    xSerial s;
    s.setClient(fourcc("PLYR"));
    s.Write(uint32_t(0xFFFFFFFF));
    xSerialWipeMainBuffer();
    EXPECT_EQ(block(fourcc("PLYR"))[0], 0);
    EXPECT_EQ(xSerialClientsInUse(), 2);
}

}  // namespace
