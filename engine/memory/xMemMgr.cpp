/*
 * Hands out memory from three heaps laid over one block, one growing up from its start and two
 * growing down from its end. An allocation computes its layout in xMemGetBlockInfo, is checked
 * against the heap's size and the opposite heaps, and then moves the top held in the current
 * state. Pushing copies that state and popping returns to an older one, which releases everything
 * allocated in between. xMemInit must run before any allocation. Temporary buffers bypass the
 * heaps and use the middleware's allocator.
 */
#include "engine/memory/xMemMgr.h"

#include <cstring>

#include "platform/memory/iHeapHooks.h"
#include "platform/memory/iMemMgr.h"

xMemHeap_tag gxHeap[3];
u32 gActiveHeap;

namespace {

// Holds a single callback, so registering another replaces it and null turns notification off.
void (*sMemBaseNotifyFunc)();

u32 HeaderSize(const xMemHeap_tag* heap) { return (heap->flags & XMEMHEAP_HEADERS) ? sizeof(xMemBlock_tag) : 0; }

u32 MinAlign(const xMemHeap_tag* heap) { return 1u << ((heap->flags >> XMEMHEAP_ALIGN_SHIFT) & 0x1F); }

// Zero or negative requests fall back to the heap's minimum, and others are rounded up to a power
// of two, because Up and Down mask bits: 24 becomes 32.
u32 UsedAlign(const xMemHeap_tag* heap, s32 align) {
    u32 a = align > 0 ? static_cast<u32>(align) : 0;
    const u32 min = MinAlign(heap);
    if (a < min) a = min;
    // Alignments are powers of two.
    u32 p = 1;
    while (p < a) p <<= 1;
    return p;
}

uintptr_t Up(uintptr_t v, uintptr_t a) { return (v + a - 1) & ~(a - 1); }
uintptr_t Down(uintptr_t v, uintptr_t a) { return v & ~(a - 1); }

// Copied bytewise because a header in a downward heap follows the data directly and may sit at an
// unaligned address.
void WriteHeader(uintptr_t at, const xMemBlock_tag& h) { std::memcpy(reinterpret_cast<void*>(at), &h, sizeof(h)); }

xMemHeap_tag* Heap(u32 index) { return index < 3 ? &gxHeap[index] : nullptr; }

// The bytes a heap holds in its current state: from its base up to the top,
// or from the top up to the base of a downward heap.
void UsedRange(const xMemHeap_tag& heap, uintptr_t* lo, uintptr_t* hi) {
    // The top comes from the current state, so a pop shrinks the range at once.
    const uintptr_t top = heap.state[heap.state_idx].curr;
    const bool down = (heap.flags & XMEMHEAP_DOWNWARD) != 0;
    *lo = down ? top : heap.hard_base;
    *hi = down ? heap.hard_base : top;
}

// The heaps share one block from its two ends: a block from lo to hi must not
// reach into what an opposite heap holds.
bool CrossesOppositeHeap(const xMemHeap_tag* heap, uintptr_t lo, uintptr_t hi) {
    for (s16 o : heap->opp_heap) {
        if (o < 0 || o >= 3 || &gxHeap[o] == heap) continue;
        uintptr_t olo, ohi;
        UsedRange(gxHeap[o], &olo, &ohi);
        // Ranges are half-open, so two heaps may meet exactly, and a heap that holds nothing never
        // blocks another.
        if (olo < ohi && lo < ohi && olo < hi) return true;
    }
    return false;
}

}  // namespace

void xMemInitHeap(xMemHeap_tag* heap, uintptr_t base, u32 size, u32 flags) {
    std::memset(heap, 0, sizeof(*heap));
    heap->flags = flags;
    const u32 align = MinAlign(heap);
    uintptr_t b = base;
    if (flags & XMEMHEAP_DOWNWARD) {
        b = Down(base, align);
        // Bytes lost to aligning the base come off the size, so the limit still describes usable
        // space. An upward base of 1004 with alignment 16 moves to 1008 and costs 4 bytes.
        size -= static_cast<u32>(base - b);
    } else {
        b = Up(base, align);
        size -= static_cast<u32>(b - base);
    }
    heap->hard_base = b;
    heap->size = size;
    heap->opp_heap[0] = -1;
    heap->opp_heap[1] = -1;
    heap->state[0].curr = b;
    heap->state_idx = 0;
    heap->max_blks = 0;
    heap->blk = nullptr;
    heap->lastblk = nullptr;
}

void xMemInit() {
    iMemInit();
    const uintptr_t base = gMemInfo.DRAM.addr;
    const u32 size = gMemInfo.DRAM.size;
    // Bits 9-13 of all three flag words hold 4, a minimum alignment of 16 bytes, and all three
    // heaps write headers. The second and third also have the downward bit and start from the same
    // end, so while one of them holds a block the first allocation from the other fails.
    xMemInitHeap(&gxHeap[0], base, size, 0x8826);
    xMemInitHeap(&gxHeap[1], base + size, size, 0x8925);
    xMemInitHeap(&gxHeap[2], base + size, size, 0x892A);
    gxHeap[0].opp_heap[0] = 1;
    gxHeap[0].opp_heap[1] = 2;
    gxHeap[1].opp_heap[0] = 0;
    gxHeap[1].opp_heap[1] = 2;
    gxHeap[2].opp_heap[0] = 0;
    gxHeap[2].opp_heap[1] = 1;
    gActiveHeap = 0;
}

void xMemExit() { iMemExit(); }

u32 xMemGetBlockInfo(xMemHeap_tag* heap, u32 size, s32 align, xMemBlkInfo_tag* info) {
    const u32 a = UsedAlign(heap, align);
    const u32 hdr = HeaderSize(heap);
    const uintptr_t top = heap->state[heap->state_idx].curr;
    xMemBlkInfo_tag r{};
    if (heap->flags & XMEMHEAP_DOWNWARD) {
        // The data sits below the top with its header just above it.
        const uintptr_t data = Down(top - hdr - size, a);
        const u32 total = static_cast<u32>(Up(top - data, 4));
        r.block = data;
        r.post = data + size;
        r.header = data + size;
        r.curr = top - total;
        r.pre = r.curr;
        r.total = total;
    } else {
        // The header stays at the old top and any alignment gap falls between it and the data.
        // With top 1000, a 16-byte header, size 10 and alignment 16, data is at 1024, total is 36
        // and the new top is 1036.
        const uintptr_t data = Up(top + hdr, a);
        const u32 total = static_cast<u32>(Up(data - top + size, 4));
        r.header = top;
        r.pre = top;
        r.block = data;
        r.post = data + size;
        r.curr = top + total;
        r.total = total;
    }
    r.waste = r.total - hdr - size;
    if (info) *info = r;
    return r.total;
}

void* xMemAllocUncleared(u32 heapIndex, u32 size, s32 align) {
    xMemHeap_tag* heap = Heap(heapIndex);
    if (!heap) return nullptr;
    if (size == 0) return kMemZeroSizeMarker;
    // Refused before the layout is computed, since a size near 4 GB could wrap the 32-bit total
    // and look small.
    if (size > heap->size) return nullptr;
    xMemBlkInfo_tag info;
    const u32 total = xMemGetBlockInfo(heap, size, align, &info);
    xHeapState_tag& st = heap->state[heap->state_idx];
    // The sum is taken in 64 bits so that it cannot wrap past the limit. Nothing in the heap has
    // changed yet, so each failure up to this point and the one below leaves it as it was.
    if (static_cast<u64>(st.used) + total > heap->size) return nullptr;
    const bool down = (heap->flags & XMEMHEAP_DOWNWARD) != 0;
    // The range runs from the new top to the old one, so it covers the header and gaps as well as
    // the data.
    if (CrossesOppositeHeap(heap, down ? info.curr : st.curr, down ? st.curr : info.curr)) return nullptr;
    st.curr = info.curr;
    ++st.blk_ct;
    if (HeaderSize(heap)) {
        WriteHeader(info.header, {info.block, size, UsedAlign(heap, align)});
        // Only heaps with headers record a last block, and xMemGrowAlloc depends on it.
        heap->lastblk = reinterpret_cast<void*>(info.header);
    }
    st.used += total;
    st.wasted += info.waste;
    return reinterpret_cast<void*>(info.block);
}

void* xMemAlloc(u32 heapIndex, u32 size, s32 align) {
    void* data = xMemAllocUncleared(heapIndex, size, align);
    // The zero-size marker is not null but must not be written to, so it is excluded along with a
    // failed allocation.
    if (data && data != kMemZeroSizeMarker) std::memset(data, 0, size);
    return data;
}

bool xMemGetLastBlock(const xMemHeap_tag* heap, xMemBlock_tag* out) {
    if (!heap || !heap->lastblk) return false;
    std::memcpy(out, heap->lastblk, sizeof(*out));
    return true;
}

// Extends the heap's last block and returns the start of the added, zeroed bytes, not the start of
// the block. Fails with null when the heap has no recorded block or no room.
void* xMemGrowAlloc(u32 heapIndex, u32 size) {
    xMemHeap_tag* heap = Heap(heapIndex);
    xMemBlock_tag last;
    if (!heap || !xMemGetLastBlock(heap, &last)) return nullptr;
    const u32 grow = (size + 3) & ~3u;
    xHeapState_tag& st = heap->state[heap->state_idx];
    if (static_cast<u64>(st.used) + grow > heap->size) return nullptr;
    const bool down = (heap->flags & XMEMHEAP_DOWNWARD) != 0;
    if (CrossesOppositeHeap(heap, down ? st.curr - grow : st.curr, down ? st.curr : st.curr + grow)) return nullptr;
    uintptr_t tail;
    if (heap->flags & XMEMHEAP_DOWNWARD) {
        last.addr -= grow;
        st.curr -= grow;
        tail = last.addr;
    } else {
        // Only the block that ends at the top can grow in place; anything
        // else (a later block, a pop past it) would overlap live memory.
        const uintptr_t end = last.addr + last.size;
        // The top is rounded up to 4 bytes past the data, so a gap of up to 3 is normal. Growing
        // by multiples of 4 keeps that gap the same, and the block can be grown again.
        if (end > st.curr || st.curr - end > 3) {
            OSReport("xMemGrowAlloc: the last block no longer ends at the heap top\n");
            return nullptr;
        }
        tail = end;
        st.curr += grow;
    }
    st.used += grow;
    last.size += grow;
    // The stored header is updated too, because the next grow works out the block's end from it.
    std::memcpy(heap->lastblk, &last, sizeof(last));
    std::memset(reinterpret_cast<void*>(tail), 0, grow);
    return reinterpret_cast<void*>(tail);
}

s32 xMemPushBase(u32 heapIndex) {
    xMemHeap_tag* heap = Heap(heapIndex);
    if (!heap) return -1;
    const s32 before = heap->state_idx;
    if (before + 1 >= kHeapStateCount) {
        OSReport("xMemPushBase: all %d heap states are in use\n", kHeapStateCount);
        return before;
    }
    // The new state starts as a copy, so allocations advance the copy while the saved top and
    // counters wait for the pop.
    heap->state[before + 1] = heap->state[before];
    heap->state_idx = static_cast<u16>(before + 1);
    // Called after the index has changed, so a callback that asks for the base sees the new one.
    if (sMemBaseNotifyFunc) sMemBaseNotifyFunc();
    // Passing this index to xMemPopBase undoes the push. A refused push returns the current index
    // as well, and popping to that releases nothing.
    return before;
}

s32 xMemPushBase() { return xMemPushBase(gActiveHeap); }

s32 xMemPopBase(u32 heapIndex, s32 depth) {
    xMemHeap_tag* heap = Heap(heapIndex);
    if (!heap) return -1;
    const s32 cur = heap->state_idx;
    // From state 3, a depth of -1 selects state 2 and a depth of 1 selects state 1. The current
    // index itself is accepted and still triggers the callback.
    const s32 d = depth < 0 ? cur + depth : depth;
    if (d < 0 || d > cur) {
        OSReport("xMemPopBase: no heap state %d (current %d)\n", d, cur);
        return cur;
    }
    // Only the index moves: the released bytes keep their contents until they are allocated again,
    // and lastblk is not rewound, which is why xMemGrowAlloc checks where that block ends.
    heap->state_idx = static_cast<u16>(d);
    if (sMemBaseNotifyFunc) sMemBaseNotifyFunc();
    return d;
}

s32 xMemPopBase(s32 depth) { return xMemPopBase(gActiveHeap, depth); }

s32 xMemGetBase(u32 heapIndex) {
    xMemHeap_tag* heap = Heap(heapIndex);
    return heap ? heap->state_idx : -1;
}

s32 xMemGetBase() { return xMemGetBase(gActiveHeap); }

void xMemRegisterBaseNotifyFunc(void (*func)()) { sMemBaseNotifyFunc = func; }

// Returns null if no allocator is installed. The buffer is not zeroed here, and it must be
// released through xMemPopTemp because popping a heap state does not affect it.
void* xMemPushTemp(u32 size) {
    const RwMemoryFunctions* mf = psGetMemoryFunctions();
    return mf->rwmalloc ? mf->rwmalloc(size) : nullptr;
}

void xMemPopTemp(void* buffer) {
    const RwMemoryFunctions* mf = psGetMemoryFunctions();
    if (mf->rwfree) mf->rwfree(buffer);
}

void xMemDebug_SoakLog(const char*) {}
