/*
 * Turns the console arena into one heap, takes the engine block from it and serves the game's
 * allocations from the rest. iMemInit must run first: it sets the_heap and the bounds that
 * iMemInHeap compares against.
 */
#include "platform/memory/iMemMgr.h"

#include <cstdlib>

xMemInfo_tag gMemInfo;
OSHeapHandle the_heap = -1;

namespace {

uintptr_t sHeapLo;
uintptr_t sHeapHi;

uintptr_t Up32(uintptr_t v) { return (v + 31) & ~uintptr_t{31}; }
uintptr_t Down32(uintptr_t v) { return v & ~uintptr_t{31}; }

}  // namespace

void iMemInit() {
    uintptr_t hi = Down32(reinterpret_cast<uintptr_t>(OSGetArenaHi()));
    uintptr_t lo = Up32(reinterpret_cast<uintptr_t>(OSGetArenaLo()));
    // OSInitAlloc keeps its own table at the bottom of the arena and returns the address past it,
    // so the low end is rounded up again, for example from 0x1024 to 0x1040.
    lo = Up32(reinterpret_cast<uintptr_t>(
        OSInitAlloc(reinterpret_cast<void*>(lo), reinterpret_cast<void*>(hi), 1)));
    OSSetArenaLo(reinterpret_cast<void*>(lo));
    the_heap = OSCreateHeap(reinterpret_cast<void*>(lo), reinterpret_cast<void*>(hi));
    if (the_heap < 0) std::exit(-5);
    OSSetCurrentHeap(the_heap);
    sHeapLo = lo;
    sHeapHi = hi;

    void* block = OSAllocFromHeap(the_heap, kEngineHeapSize);
    if (!block) std::exit(-5);
    gMemInfo.system = {0, 0x100000, 0x20};
    // The host has no linker-given stack region; the record keeps its shape.
    gMemInfo.stack = {0, 0, 0x820};
    gMemInfo.DRAM = {reinterpret_cast<uintptr_t>(block), kEngineHeapSize, 0x820};
    gMemInfo.SRAM = {0, 0x200000, 0x660};
}

void iMemExit() {
    heap::free(reinterpret_cast<void*>(gMemInfo.DRAM.addr));
    gMemInfo.DRAM.addr = 0;
}

bool iMemInHeap(const void* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return the_heap >= 0 && a >= sHeapLo && a < sHeapHi;
}

namespace heap {

void* malloc(long size) {
    // The upper limit is tested before the cast, which would otherwise cut a 64-bit size of
    // 0x100000020 down to 0x20.
    if (size <= 0 || size > 0xFFFFFFFFL) return nullptr;
    return OSAllocFromHeap(the_heap, static_cast<u32>(size));
}

void free(void* p) {
    if (p) OSFreeToHeap(the_heap, p);
}

}  // namespace heap
