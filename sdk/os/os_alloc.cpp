/*
 * Reserves one arena and runs several first-fit heaps inside it. OSInitAlloc sets how many heaps
 * there can be, OSCreateHeap turns a range of the arena into one large free block, and allocating
 * and freeing then split and merge blocks. The block headers live in the arena itself, while the
 * heap table lives outside it. One lock guards heap creation, allocation, freeing and checking.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "sdk/os/os.h"

// First-fit heaps over the arena. Each block starts with a 32-byte header so
// that the caller's data stays 32-byte aligned; free blocks are kept in
// address order and merged with their neighbours.

namespace {

constexpr uintptr_t kAlign = 32;
constexpr u32 kUsedMagic = 0x55534544;  // marks a block in use
constexpr u32 kFreeMagic = 0x46524545;  // marks a free block

struct Block {
    u64 size;    // whole block, header included
    u32 magic;
    u32 heap;
    Block* next;  // next free block (free blocks only)
    u64 spare;
};
// Data begins right after the header, so the header must be exactly one alignment unit for the
// data to stay aligned.
static_assert(sizeof(Block) == kAlign);

// A slot in the heap table; its index is the handle. end is exclusive, and freeList is null when
// nothing is free.
struct Heap {
    bool live = false;
    uintptr_t start = 0;
    uintptr_t end = 0;
    Block* freeList = nullptr;
};

struct Arena {
    u8* memory = nullptr;
    uintptr_t lo = 0;
    uintptr_t hi = 0;
    std::vector<Heap> heaps;
    OSHeapHandle current = -1;
};

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

// The arena is reserved once, on first use, and never given back, so addresses inside it hold for
// the whole run.
Arena& TheArena() {
    static Arena a = [] {
        Arena r;
        r.memory = static_cast<u8*>(std::aligned_alloc(kAlign, kOSArenaSize));
        if (!r.memory) {
            std::fputs("cannot reserve the console arena\n", stderr);
            std::abort();
        }
        r.lo = reinterpret_cast<uintptr_t>(r.memory);
        r.hi = r.lo + kOSArenaSize;
        return r;
    }();
    return a;
}

uintptr_t RoundUp(uintptr_t v) { return (v + kAlign - 1) & ~(kAlign - 1); }
uintptr_t RoundDown(uintptr_t v) { return v & ~(kAlign - 1); }

// Gives null for handles out of range or not live. Call it with the lock held, since OSInitAlloc
// can replace the table.
Heap* GetHeap(OSHeapHandle h) {
    Arena& a = TheArena();
    if (h < 0 || static_cast<size_t>(h) >= a.heaps.size() || !a.heaps[h].live) return nullptr;
    return &a.heaps[h];
}

}  // namespace

void* OSGetArenaLo() { return reinterpret_cast<void*>(TheArena().lo); }
void* OSGetArenaHi() { return reinterpret_cast<void*>(TheArena().hi); }
void OSSetArenaLo(void* lo) { TheArena().lo = reinterpret_cast<uintptr_t>(lo); }
void OSSetArenaHi(void* hi) { TheArena().hi = reinterpret_cast<uintptr_t>(hi); }

// Drops the old table and makes maxHeaps empty slots. It does not move the arena's low end; the
// caller gets the new value back and can pass it to OSSetArenaLo.
void* OSInitAlloc(void* arenaStart, void* arenaEnd, int maxHeaps) {
    std::lock_guard<std::mutex> g(Lock());
    Arena& a = TheArena();
    a.heaps.assign(maxHeaps > 0 ? maxHeaps : 0, Heap{});
    a.current = -1;
    // The table itself lives on the host side; its room in the arena is kept
    // so that the arena layout matches what callers expect.
    const uintptr_t table = RoundUp(sizeof(u32) * 4 * static_cast<uintptr_t>(maxHeaps > 0 ? maxHeaps : 0));
    const uintptr_t lo = RoundUp(reinterpret_cast<uintptr_t>(arenaStart) + table);
    (void)arenaEnd;
    return reinterpret_cast<void*>(lo);
}

// Shrinks the range inwards to 32-byte borders and puts it in the first slot not in use. Live
// heaps must not overlap, as each writes headers into its own range.
OSHeapHandle OSCreateHeap(void* start, void* end) {
    std::lock_guard<std::mutex> g(Lock());
    Arena& a = TheArena();
    const uintptr_t s = RoundUp(reinterpret_cast<uintptr_t>(start));
    const uintptr_t e = RoundDown(reinterpret_cast<uintptr_t>(end));
    const uintptr_t arenaLo = reinterpret_cast<uintptr_t>(a.memory);
    // The smallest heap is 64 bytes: one header and one unit of data.
    if (s < arenaLo || e > arenaLo + kOSArenaSize || e <= s || e - s < 2 * kAlign) return -1;
    for (size_t i = 0; i < a.heaps.size(); ++i) {
        Heap& h = a.heaps[i];
        if (h.live) continue;
        h.live = true;
        h.start = s;
        h.end = e;
        Block* b = reinterpret_cast<Block*>(s);
        b->size = e - s;
        b->magic = kFreeMagic;
        b->heap = static_cast<u32>(i);
        b->next = nullptr;
        h.freeList = b;
        return static_cast<OSHeapHandle>(i);
    }
    return -1;
}

// Only the slot is cleared; the memory is untouched. The handle may be given out again by the next
// OSCreateHeap.
void OSDestroyHeap(OSHeapHandle heap) {
    std::lock_guard<std::mutex> g(Lock());
    if (Heap* h = GetHeap(heap)) *h = Heap{};
}

OSHeapHandle OSSetCurrentHeap(OSHeapHandle heap) {
    std::lock_guard<std::mutex> g(Lock());
    Arena& a = TheArena();
    const OSHeapHandle old = a.current;
    a.current = heap;
    return old;
}

OSHeapHandle OSGetCurrentHeap() { return TheArena().current; }

// Takes the first free block that is large enough, in address order, and returns the address just
// past its header.
void* OSAllocFromHeap(OSHeapHandle heap, u32 size) {
    std::lock_guard<std::mutex> g(Lock());
    Heap* h = GetHeap(heap);
    if (!h) return nullptr;
    // Data size rounded up plus the header: 100 bytes need 128 + 32 = 160.
    const u64 need = RoundUp(static_cast<uintptr_t>(size)) + kAlign;
    Block** link = &h->freeList;
    // link points at whichever pointer leads to b, the list head or the previous block's next, so
    // both cases are unlinked the same way.
    for (Block* b = *link; b; link = &b->next, b = b->next) {
        if (b->size < need) continue;
        // The rest becomes a free block only if it can hold a header and 32 bytes of data. A
        // smaller rest stays in the block, whose size still counts it, so freeing returns it too.
        if (b->size - need >= 2 * kAlign) {
            Block* rest = reinterpret_cast<Block*>(reinterpret_cast<u8*>(b) + need);
            rest->size = b->size - need;
            rest->magic = kFreeMagic;
            rest->heap = b->heap;
            rest->next = b->next;
            b->size = need;
            *link = rest;
        } else {
            *link = b->next;
        }
        b->magic = kUsedMagic;
        b->next = nullptr;
        return reinterpret_cast<u8*>(b) + kAlign;
    }
    return nullptr;
}

void OSFreeToHeap(OSHeapHandle heap, void* ptr) {
    if (!ptr) return;
    std::unique_lock<std::mutex> g(Lock());
    Heap* h = GetHeap(heap);
    const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
    // Checked before the header is touched, so that the header read below lies inside the heap.
    if (!h || p % kAlign != 0 || p < h->start + kAlign || p >= h->end) {
        // The lock is let go before reporting, so a report hook may use the heaps without blocking
        // on it.
        g.unlock();
        OSReport("OSFreeToHeap: %p is not a block of heap %d\n", ptr, heap);
        return;
    }
    Block* b = reinterpret_cast<Block*>(p - kAlign);
    // A block already freed no longer has the used mark, and its size must not reach past the
    // heap's end.
    if (b->magic != kUsedMagic || b->heap != static_cast<u32>(heap) || b->size > h->end - (p - kAlign)) {
        g.unlock();
        OSReport("OSFreeToHeap: %p is not a live block of heap %d\n", ptr, heap);
        return;
    }
    b->magic = kFreeMagic;
    // Insert in address order, then merge with the neighbours.
    Block* prev = nullptr;
    Block* cur = h->freeList;
    while (cur && cur < b) {
        prev = cur;
        cur = cur->next;
    }
    b->next = cur;
    if (prev) prev->next = b; else h->freeList = b;
    // The following block is merged first, so when both neighbours touch, the merge below passes
    // on the combined size. Swallowed headers lose their mark, as they are now plain bytes inside
    // a larger block.
    if (cur && reinterpret_cast<u8*>(b) + b->size == reinterpret_cast<u8*>(cur)) {
        b->size += cur->size;
        b->next = cur->next;
        cur->magic = 0;
    }
    if (prev && reinterpret_cast<u8*>(prev) + prev->size == reinterpret_cast<u8*>(b)) {
        prev->size += b->size;
        prev->next = b->next;
        b->magic = 0;
    }
}

// Sums free data space without headers. A 1024-byte heap starts at 992; after a 100-byte
// allocation takes 160, one 864-byte block is left and the result is 832. That total may be spread
// over several blocks.
long OSCheckHeap(OSHeapHandle heap) {
    std::lock_guard<std::mutex> g(Lock());
    Heap* h = GetHeap(heap);
    if (!h) return -1;
    long total = 0;
    for (Block* b = h->freeList; b; b = b->next) total += static_cast<long>(b->size - kAlign);
    return total;
}
