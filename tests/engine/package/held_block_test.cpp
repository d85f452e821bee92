// The chunk walk reads fields and texts from the block it holds when they lie
// there, and through the load-info otherwise: both ways must come to the
// same values, counts and positions wherever the block edges fall.
#include "engine/package/xqavio.h"

#include "engine/package/xpkrformat.h"
#include "tests/support/disc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testdisc::BeBytes;

std::string Code(uint32_t id) {
    const char c[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
    return c;
}

void Text(BeBytes& b, const std::string& s) {
    b.Raw(s).Zeros(s.size() % 2 ? 1 : 2);
}

// A table of contents in small: fields, texts of lengths 0, 1, odd, even and
// past the destination, a text that ends its chunk with no room for the pad
// byte, one without a terminator, a short field and a chunk claiming more
// than its parent holds. `shift` bytes come first, so each run puts the
// block edges elsewhere.
std::vector<uint8_t> Toc(int shift) {
    BeBytes texts;
    for (const char* s : {"", "a", "abc", "ab", "hello world", "sixteen chars!!!"}) Text(texts, s);
    BeBytes in;
    in.Chunk("HEAD", 24).U32(0x01020304).U32(0xA0B0C0D0).U32(0xFFFFFFFF).U32(0x7FFFFFFF).U32(5).U32(6);
    in.Chunk("TEXT", uint32_t(texts.b.size())).Raw(std::string(texts.b.begin(), texts.b.end()));
    in.Chunk("SHRT", 6).U16(0x0102).U16(0x0304).U16(0xFFFE);
    in.Chunk("NAME", 3).Raw("ab").Zeros(2);
    in.Chunk("CUTT", 5).Raw("xyzzy").Zeros(1);
    in.Chunk("BYTE", 5).Raw("12345").Zeros(1);
    in.Chunk("HEAD", 8).U32(7).U32(8);
    in.Chunk("LAST", 1000).U32(9).U32(10);
    BeBytes b;
    b.Chunk("PADK", uint32_t(shift)).Zeros(size_t(shift + shift % 2));
    b.Chunk("ROOT", uint32_t(in.b.size())).Raw(std::string(in.b.begin(), in.b.end()));
    b.Chunk("TAIL", 4).U32(0x11223344);
    return b.b;
}

void Walk(st_QAVLOADDATA* q, std::ostringstream& t) {
    auto state = [&] {
        t << " @" << q->pos << '/' << (q->top >= 0 ? q->stk[q->top].remain : -9) << '/' << q->fli->position << '/'
          << q->fli->remain << '/' << q->fli->error << '\n';
    };
    uint32_t id;
    while ((id = QAVLBlockEnter(q)) != 0) {
        t << Code(id);
        state();
        const std::string c = Code(id);
        if (c == "ROOT") {
            Walk(q, t);
        } else if (c == "HEAD" || c == "LAST" || c == "TAIL") {
            int32_t v[8];
            std::memset(v, 0x5A, sizeof v);
            const int32_t got = QAVLReadLongs(q, v, 6);
            t << "longs " << got;
            for (int32_t i = 0; i < got; ++i) t << ' ' << std::hex << uint32_t(v[i]) << std::dec;
            state();
        } else if (c == "SHRT") {
            int16_t v[4] = {};
            const int32_t got = QAVLReadShorts(q, v, 4);
            t << "shorts " << got;
            for (int32_t i = 0; i < got; ++i) t << ' ' << std::hex << uint16_t(v[i]) << std::dec;
            state();
        } else if (c == "BYTE") {
            char v[8] = {};
            t << "bytes " << QAVLReadBytes(q, v, 8) << ' ' << v;
            state();
        } else if (c != "PADK") {
            // A walk that stops taking bytes must not trace for ever.
            int texts = 0;
            do {
                char out[8];
                std::memset(out, '#', sizeof out);
                const int32_t len = QAVLReadString(q, out, sizeof out);
                t << "text " << len << " [" << out << ']';
                state();
            } while (q->stk[q->top].remain > 0 && ++texts < 16);
        }
        QAVLBlockExit(q);
        t << "exit";
        state();
    }
}

class HeldBlockTest : public ::testing::Test {
protected:
    std::string disc;
    void SetUp() override { disc = testdisc::MakeDisc("heldblock"); }
    void TearDown() override {
        while (DVDPendingReads() > 0) iFileAsyncService();
    }
    // The walk's trace with a block of `size` bytes (0: none, every read
    // goes to the load-info).
    std::string Trace(int32_t size) {
        std::vector<char> block(size_t(size > 0 ? size : 1));
        st_QAVLOADDATA* q = QAVLCreate("toc.bin", size > 0 ? block.data() : nullptr, size);
        if (!q) return "no file";
        std::ostringstream t;
        Walk(q, t);
        QAVLDestroy(q);
        return t.str();
    }
};

TEST_F(HeldBlockTest, WalkIsTheSameWhereverTheBlockEdgesFall) {
    for (int shift = 0; shift < 8; ++shift) {
        testdisc::WriteFile(disc, "toc.bin", Toc(shift));
        const std::string direct = Trace(0);
        for (int32_t size : {5, 8, 13, 16, 31, 64, 32768}) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << ", block " << size);
            EXPECT_EQ(Trace(size), direct);
        }
        if (shift != 0) continue;
        // What the walk reads, pinned on the unshifted file.
        // What the walk reads, pinned on the unshifted file. The parent's count
        // leaves out the pad bytes of odd children, so the clamped "LAST"
        // reaches three bytes past its parent, as the walk always did.
        for (const char* line : {
                 "longs 6 1020304 a0b0c0d0 ffffffff 7fffffff 5 6 @48/0/48/148/0\n",
                 "TEXT @56/42/56/140/0\ntext 0 [] @58/40/58/138/0\ntext 1 [a] @60/38/60/136/0\n"
                 "text 3 [abc] @64/34/64/132/0\ntext 2 [ab] @68/30/68/128/0\n"
                 "text 11 [hello w] @80/18/80/116/0\ntext 16 [sixteen] @98/0/98/98/0\n",
                 "shorts 3 102 304 fffe @112/0/112/84/0\n",
                 "NAME @120/3/120/76/0\ntext 2 [ab] @123/0/123/73/0\nexit @124/61/124/72/0\n",
                 "CUTT @132/5/132/64/0\ntext 5 [xyzzy] @137/0/137/59/0\nexit @138/48/138/58/0\n",
                 "bytes 5 12345 @151/0/151/45/0\n",
                 "longs 2 7 8 @168/0/168/28/0\n",
                 "LAST @176/11/176/20/0\nlongs 2 9 a @184/3/184/12/0\nexit @188/0/188/8/0\n",
             })
            EXPECT_NE(direct.find(line), std::string::npos) << line << "\nin\n" << direct;
    }
}

// One text field in a chunk: what it gives, what is kept of it and how many
// bytes it takes, read from a block held whole, from blocks whose edge cuts
// it, and from none.
TEST_F(HeldBlockTest, TextFields) {
    struct Case {
        std::string chunk; // the chunk's data
        int32_t destSize;
        int32_t len;
        std::string kept;
        int32_t taken;
    } cases[] = {
        {std::string("\0\0", 2), 8, 0, "", 2},
        {std::string("a\0", 2), 8, 1, "a", 2},
        {std::string("abc\0", 4), 8, 3, "abc", 4},
        {std::string("ab\0\0", 4), 8, 2, "ab", 4},
        {std::string("abcdefg\0", 8), 8, 7, "abcdefg", 8},        // just fits
        {std::string("abcdefgh\0\0", 10), 8, 8, "abcdefg", 10},   // one past it
        {std::string("abcdefghijklm\0", 14), 4, 13, "abc", 14},
        {std::string("0123456789abcdef\0\0", 18), 8, 16, "0123456", 18},
        {std::string("0123456789abcdefg\0", 18), 16, 17, "0123456789abcde", 18},
        {std::string("0123456789abcdefghijklmnopqrstuvwxyz\0\0", 38), 16, 36, "0123456789abcde", 38},
        {std::string("0123456789abcdefghij", 20), 8, 20, "0123456", 20},
        {std::string("ab\0", 3), 8, 2, "ab", 3},                  // no room left for the pad byte
        {std::string("xyzzy", 5), 8, 5, "xyzzy", 5},              // cut off by the chunk's end
        {std::string("abcd", 4), 3, 4, "ab", 4},
        {std::string(""), 8, 0, "", 0},                           // nothing left in the chunk
        {std::string("a\0\0\0", 4), 8, 1, "a", 2},                // what follows stays
        {std::string("\0abc", 4), 8, 0, "", 2},
        {std::string("abc\0", 4), 1, 3, "", 4},
        {std::string("abc\0", 4), 0, 3, "?", 4},                  // no room: nothing written
    };
    for (const Case& c : cases) {
        for (int shift : {0, 1, 2, 3}) {
            BeBytes b;
            b.Zeros(size_t(shift)).Chunk("TEXT", uint32_t(c.chunk.size())).Raw(c.chunk);
            if (c.chunk.size() % 2) b.Zeros(1);
            b.U32(0x55667788);
            testdisc::WriteFile(disc, "text.bin", b.b);
            for (int32_t size : {0, 32768, 9, 12, 13, 14}) {
                SCOPED_TRACE(testing::Message() << '"' << c.kept << "\" of " << c.chunk.size() << " bytes, shift "
                                                << shift << ", block " << size);
                std::vector<char> block(size_t(size > 0 ? size : 1));
                st_QAVLOADDATA* q = QAVLCreate("text.bin", size > 0 ? block.data() : nullptr, size);
                ASSERT_NE(q, nullptr);
                char skip[4];
                if (shift) {
                    ASSERT_EQ(QAVLReadBytes(q, skip, -shift), shift);
                }
                ASSERT_EQ(QAVLBlockEnter(q), xPkrCode("TEXT"));
                char out[16];
                std::memset(out, '?', sizeof out);
                out[15] = '\0';
                EXPECT_EQ(QAVLReadString(q, out, c.destSize), c.len);
                EXPECT_EQ(std::string(out).substr(0, c.destSize > 0 ? std::string::npos : 1), c.kept);
                EXPECT_EQ(q->pos - (shift + 8), c.taken);
                EXPECT_EQ(q->fli->position, q->pos);
                EXPECT_EQ(q->stk[0].remain, int32_t(c.chunk.size()) - c.taken);
                QAVLBlockExit(q);
                int32_t after = 0;
                EXPECT_EQ(QAVLReadLongs(q, &after, -1), 1);
                EXPECT_EQ(after, 0x55667788);
                QAVLDestroy(q);
            }
        }
    }
}

// A load-info that failed reads nothing more, not even bytes its block holds.
TEST_F(HeldBlockTest, NothingIsTakenFromTheBlockAfterAFailedRead) {
    BeBytes b;
    b.Chunk("DATA", 16).U32(1).U32(2).Raw("ab").Zeros(2).U32(4);
    testdisc::WriteFile(disc, "fail.bin", b.b);
    std::vector<char> block(64);
    st_QAVLOADDATA* q = QAVLCreate("fail.bin", block.data(), 64);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(QAVLBlockEnter(q), xPkrCode("DATA"));
    int32_t v[2] = {0, 0};
    EXPECT_EQ(QAVLReadLongs(q, v, 1), 1);
    EXPECT_EQ(v[0], 1);
    q->fli->error = FIOERR_READFAIL;
    v[0] = 77;
    EXPECT_EQ(QAVLReadLongs(q, v, 1), 0);
    EXPECT_EQ(v[0], 77);
    EXPECT_EQ(q->pos, 12);
    EXPECT_EQ(QAVLReadBytes(q, reinterpret_cast<char*>(v), 4), 0);
    EXPECT_EQ(q->pos, 12);
    QAVLDestroy(q);
}

// The same bytes after a failed read, as a text: nothing taken, nothing kept.
TEST_F(HeldBlockTest, NoTextIsTakenAfterAFailedRead) {
    BeBytes b;
    b.Chunk("TEXT", 4).Raw("abc").Zeros(1);
    testdisc::WriteFile(disc, "fail.bin", b.b);
    std::vector<char> block(64);
    st_QAVLOADDATA* q = QAVLCreate("fail.bin", block.data(), 64);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(QAVLBlockEnter(q), xPkrCode("TEXT"));
    q->fli->error = FIOERR_READFAIL;
    char out[8] = "zzzzzzz";
    EXPECT_EQ(QAVLReadString(q, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(q->pos, 8);
    EXPECT_EQ(q->stk[0].remain, 4);
    QAVLDestroy(q);
}

} // namespace
