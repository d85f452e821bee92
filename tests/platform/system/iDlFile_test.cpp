/*
 * Runs the dl file functions on real files in a host folder while the Rw engine is open, which is
 * when they serve as its file functions. Set-up for the suite writes three files, then brings up
 * memory, the engine and the file system in that order; tear-down closes the engine and removes
 * the folder. The tests share these files and only read them. Each must close what it opens,
 * because TearDown expects no open file.
 */
#include "platform/system/iDlFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/memory/iHeapHooks.h"
#include "platform/memory/iMemMgr.h"
#include "sdk/gx/gx_misc.h"

namespace fs = std::filesystem;

namespace {

constexpr u32 kFileSize = 30000;

// The pattern repeats every 251 bytes, which does not divide the 10240 bytes of a block: offset 0
// gives 0 and offset 10240 gives 145. Data taken from the wrong block therefore shows.
u8 Byte(u32 i) { return static_cast<u8>(i * 7 % 251); }

class DlFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One disc per process: ctest runs the tests of this suite side by side.
        disc_ = fs::path(TEST_BUILD_DIR) / ("dl_test_disc_" + std::to_string(getpid()));
        const fs::path& disc = disc_;
        fs::create_directories(disc);
        std::string data(kFileSize, '\0');
        for (u32 i = 0; i < kFileSize; ++i) data[i] = static_cast<char>(Byte(i));
        std::ofstream(disc / "DATA.BIN", std::ios::binary) << data;
        std::ofstream(disc / "LINES.TXT", std::ios::binary) << "line one\r\nline two\n\nlast";
        std::ofstream(disc / "BLOCK.BIN", std::ios::binary) << std::string(2 * kDlBufferSize, 'b');
        DVDSetRootDir(disc.c_str());

        iMemInit();
        ConsoleInitMemorySystem(&MemoryFunctions);
        ASSERT_TRUE(RwEngineInit(&MemoryFunctions, 0, 0x60000));
        // Taken before the install, so that tear-down can tell whether closing the engine put the
        // earlier functions back.
        previous_ = *RwEngineGetFileFunctions();
        ASSERT_TRUE(ConsoleInstallFileSystem());
        static RwDeviceConfig cfg{&GXPal528IntDf, 0, 0x40000};
        RwEngineOpenParams params{&cfg};
        ASSERT_TRUE(RwEngineOpen(&params));
    }
    static void TearDownTestSuite() {
        RwEngineClose();
        // Checked between closing and terminating, as the function table is asked for while the
        // engine is still initialised.
        EXPECT_EQ(RwEngineGetFileFunctions()->open, previous_.open);
        RwEngineTerm();
        fs::remove_all(disc_);
    }
    void TearDown() override { EXPECT_EQ(dlOpenFileCount(), 0); }

    // ASSERT leaves the helper at the first wrong byte, so a misplaced read gives one failure and
    // not thousands.
    static void ExpectBytes(const u8* got, u32 from, u32 n) {
        for (u32 i = 0; i < n; ++i) ASSERT_EQ(got[i], Byte(from + i)) << "file offset " << from + i;
    }
    static RwFileFunctions previous_;
    static fs::path disc_;
};

RwFileFunctions DlFileTest::previous_;
fs::path DlFileTest::disc_;

TEST_F(DlFileTest, InstalledWhileTheEngineIsOpen) {
    const RwFileFunctions* f = RwEngineGetFileFunctions();
    EXPECT_EQ(f->open, dlFopen);
    EXPECT_EQ(f->seek, dlFseek);
    EXPECT_TRUE(dlFexist("DATA.BIN"));
    EXPECT_FALSE(dlFexist("NONE.BIN"));
    EXPECT_FALSE(dlFexist("../DATA.BIN"));
}

TEST_F(DlFileTest, OnlyReadingAccessOpens) {
    struct Case {
        const char* access;
        bool opens;
    };
    // Only "r" and "rb" open. A '+' in either position is refused, and so is "rw", although it
    // begins with an 'r'.
    const Case cases[] = {{"r", true},   {"rb", true},  {"w", false},  {"a", false},   {"r+", false},
                          {"w+", false}, {"a+", false}, {"wb", false}, {"r+b", false}, {"rb+", false},
                          {"", false},   {"x", false},  {"rw", false}};
    for (const Case& c : cases) {
        void* f = dlFopen("DATA.BIN", c.access);
        EXPECT_EQ(f != nullptr, c.opens) << c.access;
        if (f) {
            EXPECT_EQ(dlFclose(f), 0);
        }
    }
    EXPECT_EQ(dlFopen("NONE.BIN", "r"), nullptr);
    EXPECT_EQ(dlFclose(nullptr), -1);
}

TEST_F(DlFileTest, ReadsMatchTheFileWhateverThePattern) {
    // Each step: seek (whence 0) when seek >= 0, then read n bytes at an
    // offset into an aligned destination.
    struct Step {
        long seek;
        u32 n;
        u32 destOffset;
        // The count the read must return, which is below n where the file ends first.
        u32 expect;
    };
    // The steps of a script share one open file, so each starts where the last one stopped. In the
    // first, 100 + 10200 bytes end at 10300, which is 60 past the block edge at 10240. In the
    // fourth, 30000 bytes are asked for at 10241 and 19759 are left.
    const std::vector<std::vector<Step>> scripts = {
        {{-1, 100, 0, 100}, {-1, 10200, 0, 10200}, {-1, 50, 0, 50}},              // across a buffer edge
        {{-1, 10, 0, 10}, {-1, 20480, 0, 20480}, {0, 5, 0, 5}},                     // direct read, then back
        {{100, 10240, 0, 10240}, {50, 40, 0, 40}},                                  // seek into a fresh file
        {{-1, 10241, 1, 10241}, {-1, 30000, 0, 30000 - 10241}},                     // unaligned, then to the end
        {{29990, 64, 0, 10}, {-1, 1, 0, 0}},                                        // clipped at the end
        // The second read goes straight to the destination; the buffer still
        // holds the first block, which must not be taken for the later ones.
        {{-1, 32, 0, 32}, {-1, 10240 * 2 - 32, 0, 10240 * 2 - 32}, {20000, 100, 0, 100}, {10000, 300, 0, 300}},
    };
    // Of the 64 spare bytes, up to 31 go to the alignment and one to a destOffset of 1.
    std::vector<u8> dest(kFileSize + 64);
    // Rounds up to a multiple of 32: a remainder of 20 adds 12. The outer % 32 turns the 32 that a
    // remainder of 0 would add into 0.
    u8* aligned = dest.data() + (32 - reinterpret_cast<uintptr_t>(dest.data()) % 32) % 32;
    for (size_t s = 0; s < scripts.size(); ++s) {
        void* f = dlFopen("DATA.BIN", "rb");
        ASSERT_NE(f, nullptr);
        // Kept apart from the file's own position, so that the data and dlFtell are both checked
        // against it.
        u32 pos = 0;
        for (const Step& st : scripts[s]) {
            if (st.seek >= 0) {
                ASSERT_EQ(dlFseek(f, st.seek, 0), 0);
                pos = static_cast<u32>(st.seek);
            }
            EXPECT_EQ(dlFread(aligned + st.destOffset, 1, st.n, f), st.expect) << "script " << s;
            ExpectBytes(aligned + st.destOffset, pos, st.expect);
            pos += st.expect;
            EXPECT_EQ(dlFtell(f), static_cast<int>(pos)) << "script " << s;
        }
        dlFclose(f);
    }
}

TEST_F(DlFileTest, ReadCountsWholeItems) {
    void* f = dlFopen("DATA.BIN", "r");
    u8 buf[64];
    ASSERT_EQ(dlFseek(f, kFileSize - 10, 0), 0);
    EXPECT_EQ(dlFread(buf, 4, 3, f), 2u);  // 10 bytes left: two whole items
    EXPECT_TRUE(dlFeof(f));
    // Items of size 0 give a count of 0, so the size must not be divided by unchecked.
    EXPECT_EQ(dlFread(buf, 0, 3, f), 0u);
    dlFclose(f);
}

TEST_F(DlFileTest, SeekEdges) {
    void* f = dlFopen("DATA.BIN", "r");
    u8 b = 0;
    struct Case {
        long offset;
        int whence;
        int result;
        int position;  // after the seek
    };
    // The cases run in order on one file, and a refused seek keeps the position, so each depends
    // on those before it. Seeking to -10 from the end gives 29990, the next case is refused and
    // stays there, and -5 from the current position then gives 29985.
    const Case cases[] = {
        {500, 0, 0, 500},
        {kFileSize, 0, 0, kFileSize},      // exactly the length
        {kFileSize + 1, 0, -1, kFileSize},  // one past: the old position stays
        {-1, 0, -1, kFileSize},             // negative positions are refused
        {-10, 2, 0, kFileSize - 10},
        {1, 2, -1, kFileSize - 10},
        {-5, 1, 0, kFileSize - 15},
        {-static_cast<long>(kFileSize), 1, -1, kFileSize - 15},
        {0, 3, -1, kFileSize - 15},
        {0, -1, -1, kFileSize - 15},
        {10240, 0, 0, 10240},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dlFseek(f, c.offset, c.whence), c.result) << c.offset << "/" << c.whence;
        EXPECT_EQ(dlFtell(f), c.position) << c.offset << "/" << c.whence;
    }
    EXPECT_EQ(dlFread(&b, 1, 1, f), 1u);
    EXPECT_EQ(b, Byte(10240));
    ASSERT_EQ(dlFseek(f, kFileSize, 0), 0);
    // The end is reported after the seek alone, with no read having come up short.
    EXPECT_TRUE(dlFeof(f));
    EXPECT_EQ(dlFread(&b, 1, 1, f), 0u);
    dlFclose(f);

    // A file whose length is a whole number of buffers: seeking to its end needs no read.
    void* g = dlFopen("BLOCK.BIN", "r");
    EXPECT_EQ(dlFseek(g, 2 * kDlBufferSize, 0), 0);
    EXPECT_TRUE(dlFeof(g));
    dlFclose(g);
}

TEST_F(DlFileTest, GetsSplitsLines) {
    void* f = dlFopen("LINES.TXT", "r");
    char buf[64];
    // "\r\n" comes back as a single '\n', an empty line as just "\n", and the last line without a
    // newline as it stands.
    const char* expect[] = {"line one\n", "line two\n", "\n", "last"};
    for (const char* e : expect) {
        ASSERT_NE(dlFgets(buf, sizeof(buf), f), nullptr);
        EXPECT_STREQ(buf, e);
    }
    EXPECT_EQ(dlFgets(buf, sizeof(buf), f), nullptr);
    ASSERT_EQ(dlFseek(f, 0, 0), 0);
    // A size of 5 leaves room for four characters and the terminator. The rest of the line stays
    // unread, so the position is 4.
    ASSERT_NE(dlFgets(buf, 5, f), nullptr);  // no newline within 4 bytes
    EXPECT_STREQ(buf, "line");
    EXPECT_EQ(dlFtell(f), 4);
    // A size of 1 holds only the terminator, so nothing can be read and null is returned.
    EXPECT_EQ(dlFgets(buf, 1, f), nullptr);
    dlFclose(f);
}

TEST_F(DlFileTest, WritingDoesNothing) {
    void* f = dlFopen("DATA.BIN", "r");
    // Each call reports in its own way: no items written, -1 for the string, and success for the
    // flush.
    EXPECT_EQ(dlFwrite("x", 1, 1, f), 0u);
    EXPECT_EQ(dlFputs("x", f), -1);
    EXPECT_EQ(dlFflush(f), 0);
    dlFclose(f);
}

}  // namespace
