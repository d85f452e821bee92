/*
 * Exercises a stack-like allocator in which three heaps share one memory block, heap 0 growing up
 * and heaps 1 and 2 growing down, along with element pools and temporary buffers. The heaps are
 * global, so the fixture sets them up again before each test. Pushing a base saves the heap's
 * current state and moves to the next one; popping returns to an earlier state, which frees what
 * was allocated since. Most checks copy a state, act, and compare top, bytes used and block count
 * with the copy.
 */
#include "engine/memory/xMemMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/memory/iHeapHooks.h"
#include "platform/memory/iMemMgr.h"

namespace {

class XMemTest : public ::testing::Test {
protected:
    void SetUp() override {
        xMemInit();
        // The callback is global as well; clearing it keeps one test's counter from being called
        // in another.
        xMemRegisterBaseNotifyFunc(nullptr);
    }
    xMemHeap_tag& H() { return gxHeap[0]; }
    // Refers to the live state, and names a different entry after a push or pop. Tests that
    // compare before and after must copy it by value.
    xHeapState_tag& S() { return gxHeap[0].state[gxHeap[0].state_idx]; }
};

// Rounds v up to a multiple of a, which must be a power of two for the mask to work: Up(17, 16) =
// 32 & ~15 = 32, and Up(16, 16) stays 16.
uintptr_t Up(uintptr_t v, uintptr_t a) { return (v + a - 1) & ~(a - 1); }

int sNotifications;
void CountNotify() { ++sNotifications; }

TEST_F(XMemTest, InitSetsUpThreeHeapsOverTheEngineBlock) {
    EXPECT_EQ(gMemInfo.DRAM.size, 3686400u);
    EXPECT_EQ(H().hard_base % 16, 0u);
    EXPECT_EQ(H().flags, 0x8826u);
    EXPECT_EQ(gxHeap[1].flags & XMEMHEAP_DOWNWARD, XMEMHEAP_DOWNWARD);
    EXPECT_EQ(gxHeap[2].flags & XMEMHEAP_DOWNWARD, XMEMHEAP_DOWNWARD);
    EXPECT_EQ(H().opp_heap[0], 1);
    EXPECT_EQ(H().opp_heap[1], 2);
    EXPECT_EQ(gxHeap[1].opp_heap[0], 0);
    EXPECT_EQ(gxHeap[2].opp_heap[1], 1);
    EXPECT_EQ(gActiveHeap, 0u);
    EXPECT_EQ(xMemGetBase(), 0);
    EXPECT_EQ(S().used, 0u);
}

TEST_F(XMemTest, SizeZeroReturnsMarkerAndTouchesNothing) {
    const xHeapState_tag before = S();
    EXPECT_EQ(xMemAlloc(0, 0, 16), kMemZeroSizeMarker);
    EXPECT_EQ(S().curr, before.curr);
    EXPECT_EQ(S().used, before.used);
    EXPECT_EQ(S().blk_ct, before.blk_ct);
}

// A block costs its header, the gap up to the aligned data, and the data, with the sum rounded up
// to 4. If the data starts 32 bytes above the old top, one byte costs Up(33, 4) = 36. The first
// block thus leaves a top that is no longer a multiple of 16, and the second pass checks the gap
// from there. The header records the requested size, 1, not the rounded one.
TEST_F(XMemTest, OneByteBlocksConsumeHeaderGapAndRoundedByte) {
    for (int i = 0; i < 2; ++i) {
        const uintptr_t top = S().curr;
        const u32 used = S().used;
        const uintptr_t expectData = Up(top + sizeof(xMemBlock_tag), 16);
        auto* p = static_cast<u8*>(xMemAlloc(0, 1, 16));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p), expectData);
        const u32 total = static_cast<u32>(Up(expectData - top + 1, 4));
        EXPECT_EQ(S().used - used, total);
        EXPECT_EQ(S().curr, top + total);
        EXPECT_EQ(S().blk_ct, i + 1);
        xMemBlock_tag hdr;
        ASSERT_TRUE(xMemGetLastBlock(&H(), &hdr));
        EXPECT_EQ(hdr.addr, reinterpret_cast<uintptr_t>(p));
        EXPECT_EQ(hdr.size, 1u);
        EXPECT_EQ(hdr.align, 16u);
    }
}

TEST_F(XMemTest, AlignmentAndZeroing) {
    struct Case {
        u32 size;
        s32 align;
        u32 expectAlign;
    };
    // Alignments below 16, zero included, are raised to 16, and one that is not a power of two
    // goes up to the next: 48 becomes 64.
    const Case cases[] = {{1, 0, 16}, {3, 1, 16}, {7, 4, 16}, {33, 16, 16}, {100, 32, 32},
                          {5, 64, 64}, {1000, 128, 128}, {9, 4096, 4096}, {12, 48, 64}};
    for (const Case& c : cases) {
        // Dirty the memory first so that zeroing shows.
        const s32 mark = xMemPushBase();
        // The extra 8192 bytes cover the header and the alignment gap of the block to come, which
        // can be up to 4095 bytes when 4096 is asked for.
        auto* dirty = static_cast<u8*>(xMemAlloc(0, c.size + 8192, 16));
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty - 64, 0xA5, c.size + 8192 + 64);
        // Popping moves the top back but leaves the bytes alone, so the next allocation lands on
        // the 0xA5 pattern.
        xMemPopBase(mark);

        auto* p = static_cast<u8*>(xMemAlloc(0, c.size, c.align));
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.expectAlign, 0u) << c.align;
        for (u32 i = 0; i < c.size; ++i) ASSERT_EQ(p[i], 0) << "byte " << i << " of size " << c.size;
        xMemPopBase(0);
    }
}

// The uncleared form takes the very block xMemAlloc would, and only leaves
// its bytes as they were; xMemAlloc still clears them.
TEST_F(XMemTest, UnclearedAllocTakesTheSameBlockWithoutClearing) {
    EXPECT_EQ(xMemAllocUncleared(0, 0, 16), kMemZeroSizeMarker);
    const s32 mark = xMemPushBase();
    auto* dirty = static_cast<u8*>(xMemAlloc(0, 4096, 64));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xA5, 4096);
    // Copied before the pop, so that the uncleared allocation can be held against the state the
    // cleared one produced from the same starting top.
    const xHeapState_tag after = S();
    xMemPopBase(mark);

    xMemPushBase();
    auto* p = static_cast<u8*>(xMemAllocUncleared(0, 4096, 64));
    EXPECT_EQ(p, dirty);
    EXPECT_EQ(S().curr, after.curr);
    EXPECT_EQ(S().used, after.used);
    EXPECT_EQ(S().wasted, after.wasted);
    EXPECT_EQ(S().blk_ct, after.blk_ct);
    xMemBlock_tag hdr;
    ASSERT_TRUE(xMemGetLastBlock(&H(), &hdr));
    EXPECT_EQ(hdr.addr, reinterpret_cast<uintptr_t>(p));
    EXPECT_EQ(hdr.size, 4096u);
    EXPECT_EQ(p[0], 0xA5);
    EXPECT_EQ(p[4095], 0xA5);
    xMemPopBase(mark);

    xMemPushBase();
    auto* z = static_cast<u8*>(xMemAlloc(0, 4096, 64));
    // Fatal on purpose: the zero check below proves something only if this block covers the bytes
    // that still hold 0xA5.
    ASSERT_EQ(z, dirty);
    for (u32 i = 0; i < 4096; ++i) ASSERT_EQ(z[i], 0) << "byte " << i;
    xMemPopBase(mark);
    EXPECT_EQ(xMemAllocUncleared(0, H().size + 1, 16), nullptr);
}

TEST_F(XMemTest, ExhaustedHeapReturnsNullSilentlyAndSmallerStillFits) {
    ASSERT_NE(xMemAlloc(0, 100, 0), nullptr);
    // The largest size can't be had by subtraction, since header, gap and rounding take a share.
    // The loop therefore asks xMemGetBlockInfo for the full cost of one byte more until that no
    // longer fits.
    const u32 left = H().size - S().used;
    // The largest size that fits exactly.
    u32 fit = left - 32;
    while (xMemGetBlockInfo(&H(), fit + 1, 0, nullptr) <= left) ++fit;
    const xHeapState_tag before = S();
    testing::internal::CaptureStderr();
    EXPECT_EQ(xMemAlloc(0, fit + 1, 0), nullptr);
    // A size this close to the 32-bit limit would wrap to a small total once header and gap are
    // added, and then seem to fit.
    EXPECT_EQ(xMemAlloc(0, 0xFFFFFFF0u, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(S().curr, before.curr);
    EXPECT_EQ(S().used, before.used);
    EXPECT_EQ(S().blk_ct, before.blk_ct);
    EXPECT_NE(xMemAlloc(0, fit, 0), nullptr);
    EXPECT_EQ(S().used, H().size);
    EXPECT_EQ(xMemAlloc(0, 1, 0), nullptr);
}

TEST_F(XMemTest, StatesTwelveDeepAndOneTooMany) {
    sNotifications = 0;
    xMemRegisterBaseNotifyFunc(CountNotify);
    std::vector<xHeapState_tag> saved;
    for (s32 i = 0; i < kHeapStateCount - 1; ++i) {
        // Sizes and alignments vary (16, 32, 64 in turn) so that the saved states differ and a pop
        // to the wrong one shows up.
        ASSERT_NE(xMemAlloc(0, 10 + i * 7, 16 << (i % 3)), nullptr);
        saved.push_back(S());
        EXPECT_EQ(xMemPushBase(), i);
        EXPECT_EQ(xMemGetBase(), i + 1);
    }
    EXPECT_EQ(sNotifications, kHeapStateCount - 1);
    ASSERT_NE(xMemAlloc(0, 64, 0), nullptr);

    // The thirteenth state does not exist: refused, reported, nothing changes.
    testing::internal::CaptureStderr();
    // A refused push returns the index it is still at, which is also what a successful push from
    // there would return; xMemGetBase has to be asked to tell them apart.
    EXPECT_EQ(xMemPushBase(), kHeapStateCount - 1);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(xMemGetBase(), kHeapStateCount - 1);
    EXPECT_EQ(sNotifications, kHeapStateCount - 1);

    for (s32 i = kHeapStateCount - 2; i >= 0; --i) {
        EXPECT_EQ(xMemPopBase(i), i);
        EXPECT_EQ(S().curr, saved[i].curr) << i;
        EXPECT_EQ(S().used, saved[i].used) << i;
        EXPECT_EQ(S().wasted, saved[i].wasted) << i;
        EXPECT_EQ(S().blk_ct, saved[i].blk_ct) << i;
    }
    // One call for each successful push and one for each pop; the refused push adds none.
    EXPECT_EQ(sNotifications, 2 * (kHeapStateCount - 1));
}

TEST_F(XMemTest, PopByNegativeDepthAndRefusedDepths) {
    ASSERT_NE(xMemAlloc(0, 40, 0), nullptr);
    const xHeapState_tag before = S();
    EXPECT_EQ(xMemPushBase(0), 0);
    ASSERT_NE(xMemAlloc(0, 4000, 64), nullptr);
    // A negative depth counts back from the current state: from 1, -1 leads to 0.
    EXPECT_EQ(xMemPopBase(0, -1), 0);
    EXPECT_EQ(S().curr, before.curr);
    EXPECT_EQ(S().used, before.used);
    EXPECT_EQ(S().wasted, before.wasted);

    struct Case {
        s32 depth;
    };
    xMemPushBase();
    xMemPushBase();
    // From state 2, depth 3 lies above the current one, -3 would lead to -1, and 100 is far out of
    // range. A refusal reports on stderr and returns the unchanged index.
    for (Case c : {Case{3}, Case{-3}, Case{100}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(xMemPopBase(c.depth), 2) << c.depth;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_EQ(xMemPopBase(2), 2);  // popping to the current index is allowed
    EXPECT_EQ(xMemPopBase(-2), 0);
}

TEST_F(XMemTest, GrowAllocExtendsTheLastBlockInPlace) {
    // Leave garbage where the tail will go.
    const s32 mark = xMemPushBase();
    std::memset(xMemAlloc(0, 256, 16), 0xCC, 256);
    xMemPopBase(mark);

    auto* p = static_cast<u8*>(xMemAlloc(0, 10, 16));
    ASSERT_NE(p, nullptr);
    const uintptr_t top = S().curr;
    const u32 used = S().used;
    // The request of 6 is rounded up to 8. The tail starts right at the recorded size, p + 10, not
    // at the rounded top, so the size becomes 10 + 8 = 18 and the top moves by 8. The loop below
    // checks the 8 bytes, not just the 6 asked for.
    auto* tail = static_cast<u8*>(xMemGrowAlloc(0, 6));
    EXPECT_EQ(tail, p + 10);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(tail[i], 0) << i;
    xMemBlock_tag hdr;
    ASSERT_TRUE(xMemGetLastBlock(&H(), &hdr));
    EXPECT_EQ(hdr.size, 18u);
    EXPECT_EQ(S().curr, top + 8);
    EXPECT_EQ(S().used, used + 8);
    // Growing again continues where the block now ends.
    EXPECT_EQ(xMemGrowAlloc(0, 4), p + 18);
}

TEST_F(XMemTest, GrowAllocRefusesBlocksThatNoLongerEndAtTheTop) {
    EXPECT_EQ(xMemGrowAlloc(0, 4), nullptr);  // nothing allocated yet
    const s32 mark = xMemPushBase();
    ASSERT_NE(xMemAlloc(0, 64, 0), nullptr);
    xMemPopBase(mark);
    testing::internal::CaptureStderr();
    EXPECT_EQ(xMemGrowAlloc(0, 4), nullptr);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(xMemAlloc(0, 8, 0), nullptr);
    const u32 left = H().size - S().used;
    // Growing needs no new header, so what is left can be used to the last byte, and one byte more
    // is refused.
    EXPECT_EQ(xMemGrowAlloc(0, left + 1), nullptr);
    EXPECT_NE(xMemGrowAlloc(0, left), nullptr);
}

TEST_F(XMemTest, DownwardHeapTakesBlocksBelowItsTop) {
    xMemHeap_tag& down = gxHeap[1];
    const uintptr_t top = down.state[0].curr;
    EXPECT_EQ(top % 16, 0u);
    auto* p = static_cast<u8*>(xMemAlloc(1, 100, 32));
    ASSERT_NE(p, nullptr);
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    EXPECT_EQ(a % 32, 0u);
    EXPECT_LE(a + 100 + sizeof(xMemBlock_tag), top);  // the header sits above the data
    EXPECT_EQ(down.state[0].curr, top - down.state[0].used);
    EXPECT_LE(down.state[0].curr, a);
    xMemBlock_tag hdr;
    ASSERT_TRUE(xMemGetLastBlock(&down, &hdr));
    EXPECT_EQ(hdr.addr, a);
    EXPECT_EQ(hdr.size, 100u);
    auto* q = static_cast<u8*>(xMemAlloc(1, 8, 0));
    // Strictly below, because the second block's header lies between its data and the first block.
    EXPECT_LT(reinterpret_cast<uintptr_t>(q) + 8, a);
}

// Heap 0 grows up from the block's base, heaps 1 and 2 down from its top: an
// allocation or a growth that would reach into another heap's bytes fails and
// leaves the heap as it was, though each heap alone would have room.
TEST_F(XMemTest, AHeapStopsAtTheOppositeHeapsTop) {
    // Moves heap 1's top down first, so the limit for heap 0 is the gap between the two tops and
    // not its own size.
    ASSERT_NE(xMemAlloc(1, 4000, 0), nullptr);
    const uintptr_t downTop = gxHeap[1].state[0].curr;
    const u32 left = static_cast<u32>(downTop - S().curr);
    u32 fit = left - 64;
    while (xMemGetBlockInfo(&H(), fit + 1, 0, nullptr) <= left) ++fit;
    const xHeapState_tag before = S();
    EXPECT_EQ(xMemAlloc(0, fit + 1, 0), nullptr);
    EXPECT_EQ(S().curr, before.curr);
    EXPECT_EQ(S().used, before.used);
    EXPECT_EQ(S().blk_ct, before.blk_ct);
    ASSERT_NE(xMemAlloc(0, fit, 0), nullptr);
    EXPECT_LE(S().curr, downTop);
    // Nothing is left between the two: neither may take or grow another byte.
    EXPECT_EQ(xMemGrowAlloc(0, 4), nullptr);
    EXPECT_EQ(xMemAlloc(0, 1, 0), nullptr);
    EXPECT_EQ(xMemAlloc(1, 1, 0), nullptr);
    EXPECT_EQ(xMemGrowAlloc(1, 4), nullptr);
    EXPECT_EQ(gxHeap[1].state[0].curr, downTop);
    // Heap 2 starts at the same top as heap 1, which already holds it.
    EXPECT_EQ(xMemAlloc(2, 16, 0), nullptr);
    EXPECT_EQ(gxHeap[2].state[0].used, 0u);
}

// Whichever downward heap allocates first claims the shared top. The other still starts at that
// same top, so its blocks would overlap and it is refused.
TEST_F(XMemTest, TheDownwardHeapsShareTheTopUntilOneIsUsed) {
    ASSERT_NE(xMemAlloc(2, 64, 0), nullptr);
    EXPECT_EQ(xMemAlloc(1, 64, 0), nullptr);
    // Heap 0 is still free to grow up to heap 2's top.
    EXPECT_NE(xMemAlloc(0, 64, 0), nullptr);
}

// link belongs to the pool, which finds it through the offset given at setup. It is not the first
// member, so an offset taken as 0 would overwrite value.
struct Elem {
    u32 value;
    Elem* link;
    u32 inits;
};

std::vector<Elem*> sInitOrder;
void InitElem(xMemPool*, void* e) {
    sInitOrder.push_back(static_cast<Elem*>(e));
    ++static_cast<Elem*>(e)->inits;
}

TEST_F(XMemTest, PoolGrowsByItsGrowthCountAndReusesFreedElements) {
    Elem first[2]{};
    xMemPool pool;
    // Has to come before the setup, which already runs the callback on the two starting elements.
    sInitOrder.clear();
    xMemPoolSetup(&pool, first, offsetof(Elem, link), 0, InitElem, sizeof(Elem), 2, 4);
    ASSERT_EQ(sInitOrder.size(), 2u);
    EXPECT_EQ(sInitOrder[0], &first[0]);
    EXPECT_EQ(sInitOrder[1], &first[1]);
    EXPECT_EQ(pool.Total, 2u);

    EXPECT_EQ(xMemPoolAlloc(&pool), &first[0]);
    EXPECT_EQ(xMemPoolAlloc(&pool), &first[1]);
    // The starting buffer is used up, so this call adds a block of 4 and the total goes from 2 to
    // 6.
    auto* grown = static_cast<Elem*>(xMemPoolAlloc(&pool));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(pool.Total, 6u);
    EXPECT_EQ(sInitOrder.size(), 6u);
    EXPECT_EQ(sInitOrder[2], grown);  // the new block's elements, in buffer order
    EXPECT_EQ(sInitOrder[3], grown + 1);

    xMemPoolFree(&pool, &first[1]);
    // The freed element comes back ahead of the unused ones from the new block: the last one freed
    // is the first one reused.
    EXPECT_EQ(xMemPoolAlloc(&pool), &first[1]);
    xMemPoolFree(&pool, nullptr);
}

TEST_F(XMemTest, PoolInUseListRefusesElementsNotHandedOut) {
    Elem elems[3]{};
    xMemPool pool;
    xMemPoolSetup(&pool, elems, offsetof(Elem, link), 1, nullptr, sizeof(Elem), 3, 0);
    Elem* a = static_cast<Elem*>(xMemPoolAlloc(&pool));
    Elem* b = static_cast<Elem*>(xMemPoolAlloc(&pool));
    EXPECT_EQ(pool.UsedList, b);
    xMemPoolFree(&pool, a);
    EXPECT_EQ(pool.UsedList, b);
    // If the second free were accepted, a would be in the free list twice and two callers would
    // get the same element. The next two allocations, a and then elems[2], show that it is there
    // once.
    xMemPoolFree(&pool, a);  // twice: ignored
    EXPECT_EQ(xMemPoolAlloc(&pool), a);
    EXPECT_EQ(xMemPoolAlloc(&pool), &elems[2]);
    EXPECT_EQ(xMemPoolAlloc(&pool), nullptr);  // dry, no growth
}

TEST_F(XMemTest, TempBuffersComeFromThePlatformHeapOutsideTheEngineBlock) {
    // The fixture sets up the engine's heaps alone; the platform heap that temporary buffers come
    // from needs this call first.
    ASSERT_EQ(ConsoleInitMemorySystem(&MemoryFunctions), 1);
    const long freeBefore = OSCheckHeap(the_heap);
    const xHeapState_tag before = S();
    auto* p = static_cast<u8*>(xMemPushTemp(5000));
    ASSERT_NE(p, nullptr);
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    // The buffer must lie wholly before the engine's block or wholly after it, with no overlap at
    // either end.
    EXPECT_TRUE(a + 5000 <= gMemInfo.DRAM.addr || a >= gMemInfo.DRAM.addr + gMemInfo.DRAM.size);
    EXPECT_LT(OSCheckHeap(the_heap), freeBefore);
    EXPECT_EQ(S().used, before.used);
    xMemPopTemp(p);
    EXPECT_EQ(OSCheckHeap(the_heap), freeBefore);
    EXPECT_EQ(xMemPushTemp(0x7FFFFFF0u), nullptr);
}

}  // namespace
