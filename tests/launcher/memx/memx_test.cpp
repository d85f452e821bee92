/*
 * Tests the heap, the scratch area and the frame counter on memory that the tests own. Freed heap
 * blocks join a free follower at once, while free neighbours left apart are joined when an
 * allocation needs the room. The scratch area works as a stack, so locks have to be undone in
 * reverse order. Scratch and frame state are global, and the scratch test therefore destroys the
 * area before and after use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "launcher/memx.h"

namespace {

// The 32 spare bytes let the base be rounded up and still leave the full size. The vector owns the
// memory, so blocks must not be used after the Heap is gone.
struct Heap {
    alignas(32) std::vector<u8> area;
    sMEMX h{};
    explicit Heap(u32 size) : area(size + 32) {
        u8* base = area.data() + ((32 - reinterpret_cast<uintptr_t>(area.data()) % 32) % 32);
        memxInitialize(&h, base, size, 32, "test");
    }
    void* alloc(u32 n) { return memxAllocate(n, "", "", 0, &h); }
};

TEST(Memx, OneByteIsAlignedAndUsable) {
    Heap heap(4096);
    void* p = heap.alloc(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    EXPECT_GE(memxBlockSize(p, &heap.h), 4u);
    EXPECT_EQ(heap.alloc(0), nullptr);
}

TEST(Memx, MergeWalkMakesRoomFromNeighbours) {
    Heap heap(1024);
    void* a = heap.alloc(200);
    void* b = heap.alloc(200);
    void* c = heap.alloc(200);
    ASSERT_TRUE(a && b && c);
    // Taking all the remaining memory means that the later 400 bytes can come only from a and b.
    void* rest = heap.alloc(memxFreeBytes(&heap.h));
    ASSERT_NE(rest, nullptr);
    void* const first = a;
    // Freed front to back, each is followed by a used block when it is
    // freed, so the two stay apart until an allocation needs them together.
    memxFree(a, &heap.h);
    memxFree(b, &heap.h);
    const u32 blocks = heap.h.m_NumBlocks;
    EXPECT_LT(memxBlockSize(first, &heap.h), 400u);
    // Neither block holds 400 by itself. Getting the address of a and one block fewer shows that
    // the two were joined and not split again.
    EXPECT_EQ(heap.alloc(400), first);
    EXPECT_EQ(heap.h.m_NumBlocks, blocks - 1);
    EXPECT_GE(memxBlockSize(first, &heap.h), 400u);
}

TEST(Memx, FreeBeforeUsedBlockAndFollowerMerge) {
    Heap heap(2048);
    void* a = heap.alloc(100);
    void* b = heap.alloc(100);
    void* c = heap.alloc(100);
    const u32 blocks = heap.h.m_NumBlocks;
    memxFree(a, &heap.h);  // followed by a used block: no merge
    EXPECT_EQ(heap.h.m_NumBlocks, blocks);
    memxFree(c, &heap.h);  // followed by the free remainder: merges
    EXPECT_EQ(heap.h.m_NumBlocks, blocks - 1);
    (void)b;
}

TEST(Memx, ForeignMisalignedAndDoubleFreesChangeNothing) {
    Heap heap(2048);
    void* a = heap.alloc(64);
    const u32 blocks = heap.h.m_NumBlocks, used = heap.h.m_Used;
    int local = 0;
    void* foreign = &local;
    // This address passes the alignment check, so only a look at the block list can refuse it.
    void* inside = static_cast<u8*>(a) + 32;  // aligned but not a block start
    void* misaligned = static_cast<u8*>(a) + 4;
    void* null = nullptr;
    for (void* p : {foreign, inside, misaligned, null}) memxFree(p, &heap.h);
    EXPECT_EQ(heap.h.m_NumBlocks, blocks);
    EXPECT_EQ(heap.h.m_Used, used);
    memxFree(a, &heap.h);
    const u32 after = heap.h.m_NumBlocks;
    memxFree(a, &heap.h);
    EXPECT_EQ(heap.h.m_NumBlocks, after);
    EXPECT_FALSE(memxOwns(a, &heap.h));
}

TEST(Memx, OutOfMemoryGivesNull) {
    Heap heap(1024);
    EXPECT_EQ(heap.alloc(4096), nullptr);
}

TEST(MemxScratch, LocksAndUnlocksInReverseOrder) {
    memxScratchDestroy();
    EXPECT_EQ(memxScratchLock(16), nullptr);  // never created
    std::vector<u8> area(1000);
    memxScratchCreate(area.data(), 1000);
    void* all = memxScratchLock(0);
    EXPECT_EQ(all, area.data());
    EXPECT_EQ(memxScratchLock(4), nullptr);
    memxScratchUnlock(all);
    EXPECT_EQ(memxScratchAvailable(), 1000u);
    void* a = memxScratchLock(10);
    void* b = memxScratchLock(100);
    // The 10 bytes of a are rounded up to 12, and 4 more lie between the two blocks, so b starts
    // at 16.
    EXPECT_EQ(static_cast<u8*>(b), area.data() + 12 + 4);
    memxScratchUnlock(b);
    memxScratchUnlock(a);
    EXPECT_EQ(memxScratchAvailable(), 1000u);
    EXPECT_EQ(memxScratchLock(0), area.data());
    memxScratchUnlock(nullptr);
    memxScratchDestroy();
}

TEST(MemFrame, CountsFrames) {
    std::vector<u8> area(64);
    memFrame_Initialize(area.data(), 64);
    // The count is compared with its value just before, so the test doesn't rely on where it
    // starts.
    const u32 frame = gMemFrame.m_FrameNumber;
    memFrame_SwitchFrame();
    EXPECT_EQ(gMemFrame.m_FrameNumber, frame + 1);
}

}  // namespace
