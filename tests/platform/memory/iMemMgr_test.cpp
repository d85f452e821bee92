/*
 * Checks the engine heap at two levels: plain blocks from heap::malloc, and guarded blocks handed
 * out by the functions in the MemoryFunctions record. A guarded block has a 32-byte header before
 * the returned pointer, which the tests read directly by indexing backwards. Freeing and
 * reallocating must refuse pointers that are not such blocks. The fixture creates the heap and
 * then registers the record, in that order, and OSCheckHeap's figure shows whether a call changed
 * the heap.
 */
#include "platform/memory/iMemMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/memory/iHeapHooks.h"

namespace {

class IMemTest : public ::testing::Test {
protected:
    // Nothing undoes this afterwards, and just one test calls iMemExit. When tests share a
    // process, iMemInit therefore has to work again after an earlier run.
    void SetUp() override {
        iMemInit();
        ASSERT_EQ(ConsoleInitMemorySystem(&MemoryFunctions), 1);
    }
};

TEST_F(IMemTest, InitMakesTheHeapAndTheEngineBlock) {
    EXPECT_GE(the_heap, 0);
    EXPECT_NE(gMemInfo.DRAM.addr, 0u);
    EXPECT_EQ(gMemInfo.DRAM.size, 3686400u);
    EXPECT_EQ(gMemInfo.DRAM.addr % 32, 0u);
    // The engine block is itself taken from the heap, so it lowers what is left for other
    // allocations.
    EXPECT_TRUE(iMemInHeap(reinterpret_cast<void*>(gMemInfo.DRAM.addr)));
    iMemExit();
    EXPECT_EQ(gMemInfo.DRAM.addr, 0u);
}

TEST_F(IMemTest, MallocRefusesNonPositiveSizes) {
    // The last value has its low 32 bits all zero: cut down to 32 bits it would turn into a
    // request for 0 bytes.
    for (long size : {0L, -1L, -4096L, 0x100000000L}) EXPECT_EQ(heap::malloc(size), nullptr) << size;
    void* p = heap::malloc(1);
    EXPECT_NE(p, nullptr);
    heap::free(p);
    heap::free(nullptr);
}

TEST_F(IMemTest, GuardedBlockHeader) {
    auto* a = static_cast<uint32_t*>(_rwConsoleHeapAlloc(24));
    auto* b = static_cast<uint32_t*>(_rwConsoleHeapAlloc(8));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Counted in 32-bit words back from the pointer: size at -8, serial number at -7, guard words
    // from -6 to -1.
    EXPECT_EQ(a[-8], 24u);
    EXPECT_EQ(b[-8], 8u);
    EXPECT_EQ(b[-7], a[-7] + 1);  // serial numbers count up
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(a[-i], kHeapGuardWord);
    _rwConsoleHeapFree(a);
    _rwConsoleHeapFree(b);
}

TEST_F(IMemTest, ReallocNeverShrinksAndCopiesTheOldSize) {
    auto* p = static_cast<unsigned char*>(_rwConsoleHeapAlloc(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) p[i] = static_cast<unsigned char>(i + 1);
    // A smaller request returns the same pointer. Growing to 200 gives a new block holding the old
    // 64 bytes, and realloc has then given up p, so only q is freed below.
    EXPECT_EQ(_rwConsoleHeapRealloc(p, 10), p);
    EXPECT_EQ(_rwConsoleHeapRealloc(p, 63), p);
    auto* q = static_cast<unsigned char*>(_rwConsoleHeapRealloc(p, 200));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(q)[-8], 200u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], i + 1) << i;
    void* fresh = _rwConsoleHeapRealloc(nullptr, 16);
    EXPECT_NE(fresh, nullptr);
    _rwConsoleHeapFree(fresh);
    _rwConsoleHeapFree(q);
}

TEST_F(IMemTest, ReallocFailureLeavesTheBlock) {
    auto* p = static_cast<unsigned char*>(_rwConsoleHeapAlloc(16));
    std::memset(p, 0x5A, 16);
    // After a failed realloc the caller still owns the old block, with contents and guard intact,
    // and must free it.
    EXPECT_EQ(_rwConsoleHeapRealloc(p, 0x7FFFFFF0u), nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0x5A);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(p)[-1], kHeapGuardWord);
    _rwConsoleHeapFree(p);
}

TEST_F(IMemTest, ForeignPointersAreNotFreedOrReallocated) {
    const long freeBefore = OSCheckHeap(the_heap);
    // A plain block of the heap: its preceding word is not a guard.
    auto* plain = static_cast<uint32_t*>(heap::malloc(64));
    ASSERT_NE(plain, nullptr);
    plain[0] = 0;
    plain[1] = 0;
    // Taken while the plain block is still held. Each refused free and realloc must leave this
    // figure as it is, which shows that nothing was released or allocated.
    const long freeWithPlain = OSCheckHeap(the_heap);
    struct Case {
        const char* what;
        void* p;
    };
    void* hostBlock = std::malloc(64);
    const Case cases[] = {{"inside a plain block", plain + 4},
                          {"start of a plain block", plain},
                          {"host memory", hostBlock},
                          {"engine block", reinterpret_cast<void*>(gMemInfo.DRAM.addr + 64)}};
    for (const Case& c : cases) {
        // Captured just to keep the test output quiet; the text is dropped without being checked.
        testing::internal::CaptureStderr();
        _rwConsoleHeapFree(c.p);
        EXPECT_EQ(_rwConsoleHeapRealloc(c.p, 128), nullptr) << c.what;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(OSCheckHeap(the_heap), freeWithPlain) << c.what;
    }
    std::free(hostBlock);
    heap::free(plain);
    EXPECT_EQ(OSCheckHeap(the_heap), freeBefore);
}

TEST_F(IMemTest, CallocZeroesAndRefusesOverflow) {
    // Fills and frees a block of the same 400 bytes (10 x 40) first, so that calloc is likely to
    // get used memory and has to clear it.
    auto* dirty = static_cast<unsigned char*>(_rwConsoleHeapAlloc(400));
    std::memset(dirty, 0xEE, 400);
    _rwConsoleHeapFree(dirty);
    auto* p = static_cast<unsigned char*>(_rwConsoleHeapCalloc(10, 40));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(p[i], 0);
    _rwConsoleHeapFree(p);
    // SIZE_MAX / 2 times 4 does not fit in size_t and wraps to SIZE_MAX - 3, so the product cannot
    // be relied on.
    EXPECT_EQ(_rwConsoleHeapCalloc(SIZE_MAX / 2, 4), nullptr);
}

TEST_F(IMemTest, ExhaustedHeapReturnsNullSilently) {
    testing::internal::CaptureStderr();
    // The engine block already occupies part of the arena, so a request for all of it cannot be
    // met.
    EXPECT_EQ(_rwConsoleHeapAlloc(kOSArenaSize), nullptr);
    EXPECT_EQ(heap::malloc(kOSArenaSize), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(IMemTest, MemoryFunctionRecord) {
    RwMemoryFunctions* mf = psGetMemoryFunctions();
    EXPECT_EQ(mf, &MemoryFunctions);
    EXPECT_EQ(mf->rwmalloc, &_rwConsoleHeapAlloc);
    EXPECT_EQ(mf->rwfree, &_rwConsoleHeapFree);
    EXPECT_EQ(mf->rwrealloc, &_rwConsoleHeapRealloc);
    EXPECT_EQ(mf->rwcalloc, &_rwConsoleHeapCalloc);
    EXPECT_EQ(ConsoleInitMemorySystem(nullptr), 0);
}

}  // namespace
