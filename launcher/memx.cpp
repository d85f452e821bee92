/*
 * Manages three kinds of memory over buffers supplied by the caller: a general heap, a scratch
 * stack and per-frame usage counters. Heap blocks lie end to end from the base, each starting with
 * a header, and the free ones are also linked in a list. Allocation takes the tightest free block,
 * merging neighbours if none fits, and splits off what is left over. Scratch memory is one shared
 * stack whose locks are undone newest first.
 */
#include "launcher/memx.h"

#include <cstdint>
#include <cstring>

#include "launcher/trace.h"

namespace {

// Block header: total size, next free block (offset from the base + 1, 0 for
// none: the header keeps 32-bit fields), two unused bytes, in-use flag, gap.
u32 blockSize(const u8* b) {
    u32 v;
    std::memcpy(&v, b, 4);
    return v;
}
void setBlockSize(u8* b, u32 v) { std::memcpy(b, &v, 4); }
bool blockUsed(const u8* b) { return b[10] != 0; }
u8 blockGap(const u8* b) { return b[11]; }
u32 usable(const u8* b) { return blockSize(b) - (kMemxHeaderSize + blockGap(b)); }

u8* nextFree(const sMEMX* h, const u8* b) {
    u32 v;
    std::memcpy(&v, b + 4, 4);
    // The + 1 in the stored offset lets a free block at the very base, offset 0, be told apart
    // from the end of the list.
    return v ? h->m_pBase + (v - 1) : nullptr;
}
void setNextFree(const sMEMX* h, u8* b, u8* next) {
    const u32 v = next ? u32(next - h->m_pBase) + 1 : 0;
    std::memcpy(b + 4, &v, 4);
}

// Sets a block's gap so that its data is aligned, in both places.
void setGap(const sMEMX* h, u8* b) {
    const uintptr_t data = reinterpret_cast<uintptr_t>(b) + kMemxHeaderSize;
    // The outer mask turns a full alignment into 0 when the data is already aligned. With
    // alignment 32, data 12 bytes past a boundary gets a gap of 20. The alignment must be a power
    // of two.
    const u8 gap = u8((h->m_Alignment - (data & h->m_AlignMask)) & h->m_AlignMask);
    b[11] = gap;
    b[kMemxHeaderSize + gap - 1] = gap;
}

u8* end(const sMEMX* h) { return h->m_pBase + h->m_Size; }

bool unlink(sMEMX* h, u8* b) {
    u8* prev = nullptr;
    for (u8* p = h->m_pFreeList; p; prev = p, p = nextFree(h, p)) {
        if (p != b) continue;
        if (prev) setNextFree(h, prev, nextFree(h, p));
        else h->m_pFreeList = nextFree(h, p);
        return true;
    }
    return false;
}

void push(sMEMX* h, u8* b) {
    setNextFree(h, b, h->m_pFreeList);
    h->m_pFreeList = b;
}

u8* bestFit(const sMEMX* h, u32 n) {
    u8* best = nullptr;
    for (u8* p = h->m_pFreeList; p; p = nextFree(h, p))
        if (usable(p) >= n && (!best || usable(p) < usable(best))) best = p;
    return best;
}

// One walk in address order; returns whether it merged anything.
bool mergeWalk(sMEMX* h) {
    bool merged = false;
    u8* b = h->m_pBase;
    while (b + blockSize(b) < end(h)) {
        u8* next = b + blockSize(b);
        if (!blockUsed(b) && !blockUsed(next)) {
            setBlockSize(b, blockSize(b) + blockSize(next));
            unlink(h, next);
            --h->m_NumBlocks;
            merged = true;
        }
        // The walk steps past a merged block without trying it against its new neighbour. Three
        // free blocks in a row become two in one walk and one in the next, which is why
        // memxAllocate repeats it until nothing merges.
        b += blockSize(b);
        // At the end of the heap there is no header left for the loop condition to read.
        if (b >= end(h)) break;
    }
    return merged;
}

// The header of the block whose data starts at ptr, or null.
u8* headerOf(const sMEMX* h, const void* ptr) {
    const u8* p = static_cast<const u8*>(ptr);
    if (!h || !p || !h->m_pBase || p < h->m_pBase + kMemxHeaderSize || p >= end(h)) return nullptr;
    // Block data is aligned, so a misaligned pointer is rejected without walking the blocks.
    if (reinterpret_cast<uintptr_t>(p) & h->m_AlignMask) return nullptr;
    // Walk the tiling so that a pointer into the middle of a block is never taken for one.
    for (u8* b = h->m_pBase; b < end(h) && blockSize(b) > 0; b += blockSize(b))
        if (b + kMemxHeaderSize + blockGap(b) == p) return b;
    return nullptr;
}

struct Scratch {
    bool created = false;
    u8* base = nullptr;
    u8* top = nullptr;
    u32 size = 0;
    u32 avail = 0;
    u32 lastLock = 0;
    // What each lock took (its size word included), newest last.
    u32 locks[32] = {};
    int depth = 0;
};
Scratch sScratch;

}  // namespace

sMEMFRAME gMemFrame;

void memxInitialize(sMEMX* h, void* base, u32 size, u32 alignment, const char* name) {
    h->m_pBase = static_cast<u8*>(base);
    h->m_pFreeList = h->m_pBase;
    h->m_NumBlocks = 1;
    h->m_Alignment = alignment;
    h->m_AlignMask = alignment - 1;
    h->m_Size = size;
    h->m_Used = 0;
    h->m_pName = name;
    u8* b = h->m_pBase;
    std::memset(b, 0, kMemxHeaderSize);
    setBlockSize(b, size);
    setGap(h, b);
}

void* memxAllocate(u32 size, const char*, const char*, int, sMEMX* h) {
    // The upper limit keeps the rounding below from wrapping to a tiny size; 0xFFFFFFFD + 3 would
    // be 0.
    if (!h || size == 0 || size > 0xFFFFFFF0u) return nullptr;
    const u32 n = (size + 3) & ~3u;
    u8* b = bestFit(h, n);
    if (!b) {
        while (mergeWalk(h)) {
        }
        b = bestFit(h, n);
    }
    if (!b) {
        hlpTRACE2("Not Enough Memory: Needed:%d bytes    Free:%d bytes", n, memxFreeBytes(h));
        return nullptr;
    }
    // The remainder needs room for its own header and a gap of up to alignment - 1. With alignment
    // 32 it takes 76 spare bytes to split; below that the caller gets the whole block.
    if (usable(b) - n >= h->m_Alignment + 44) {
        const u32 first = kMemxHeaderSize + blockGap(b) + n;
        u8* rest = b + first;
        std::memset(rest, 0, kMemxHeaderSize);
        // Needs the old size of b, so it comes before b is shortened.
        setBlockSize(rest, blockSize(b) - first);
        setGap(h, rest);
        setBlockSize(b, first);
        push(h, rest);
        ++h->m_NumBlocks;
    }
    b[10] = 1;
    if (!unlink(h, b)) hlpTRACE2("Error - block not in free list");
    h->m_Used += n;
    return b + kMemxHeaderSize + blockGap(b);
}

void memxFree(void*& ptr, sMEMX* h) {
    u8* b = headerOf(h, ptr);
    // Null, foreign and already freed pointers end here and change nothing.
    if (!b || !blockUsed(b)) return;
    h->m_Used -= blockSize(b) <= h->m_Used ? blockSize(b) : h->m_Used;
    b[10] = 0;
    push(h, b);
    // Only the following block can be found from a header, so a free block in front stays separate
    // until mergeWalk joins them.
    u8* next = b + blockSize(b);
    if (next < end(h) && !blockUsed(next)) {
        setBlockSize(b, blockSize(b) + blockSize(next));
        unlink(h, next);
        --h->m_NumBlocks;
    }
}

u32 memxFreeBytes(const sMEMX* h) {
    u32 total = 0;
    // Headers and gaps are left out, and the sum may be spread over many blocks, so a request
    // smaller than this total can still fail.
    for (u8* p = h->m_pFreeList; p; p = nextFree(h, p)) total += usable(p);
    return total;
}

u32 memxBlockSize(const void* ptr, const sMEMX* h) {
    const u8* b = headerOf(h, ptr);
    // May exceed the size asked for, through rounding or a block that was not split.
    return b && blockUsed(b) ? usable(b) : 0;
}

bool memxOwns(const void* ptr, const sMEMX* h) {
    const u8* b = headerOf(h, ptr);
    return b && blockUsed(b);
}

void memxScratchCreate(void* base, u32 size) {
    Scratch& s = sScratch;
    if (s.created) return;
    s.created = true;
    s.base = s.top = static_cast<u8*>(base);
    s.size = s.avail = size;
    s.lastLock = 0;
    s.depth = 0;
}

void* memxScratchLock(u32 size) {
    Scratch& s = sScratch;
    if (!s.created || s.depth >= int(sizeof s.locks / sizeof s.locks[0])) return nullptr;
    // A size of 0 locks everything that is left.
    const u32 n = size ? (size + 3) & ~3u : s.avail;
    if (size > 0xFFFFFFF0u || n > s.avail) return nullptr;
    u8* block = s.top;
    s.top += n;
    s.avail -= n;
    s.lastLock = n;
    u32 taken = n;
    // The size word is written only if more than 5 bytes remain. With 100 bytes free, locking 10
    // takes 12 plus 4 and leaves 84, while locking 96 takes just 96.
    if (s.avail > 5) {
        std::memcpy(s.top, &n, 4);
        s.top += 4;
        s.avail -= 4;
        taken += 4;
    }
    s.locks[s.depth++] = taken;
    return block;
}

void memxScratchUnlock(void*) {
    Scratch& s = sScratch;
    if (!s.created || s.top == s.base || s.depth == 0) return;
    // The pointer argument is ignored and the newest lock is undone, so unlocks must run in
    // reverse order of the locks.
    const u32 taken = s.locks[--s.depth];
    s.top -= taken;
    s.avail += taken;
}

u32 memxScratchAvailable() { return sScratch.created ? sScratch.avail : 0; }
void* memxScratchBase() { return sScratch.base; }
u32 memxScratchSize() { return sScratch.size; }
void memxScratchDestroy() { sScratch = Scratch{}; }

void memFrame_Initialize(void* base, u32 size) {
    // The first non-null base is kept and later calls are ignored.
    if (!base || gMemFrame.m_pBase) return;
    gMemFrame = sMEMFRAME{0, static_cast<u8*>(base), size, 0, 0, 1, 0};
}

void memFrame_SwitchFrame() {
    // memFrame_ResetStats copies this stored figure, not the running m_CurrentUsed.
    gMemFrame.m_LastFrameUsed = gMemFrame.m_CurrentUsed;
    ++gMemFrame.m_FrameNumber;
}

void memFrame_ResetStats() { gMemFrame.m_Stat = gMemFrame.m_LastFrameUsed; }
