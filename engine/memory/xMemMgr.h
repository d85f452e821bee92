#pragma once
// The engine heap: bump allocation under a stack of heap states. Memory is
// zeroed when handed out and never freed singly; popping a state releases
// everything allocated since the matching push. Temporary buffers come from
// the platform heap beside it, and pools hand out fixed-size elements.
#include <cstdint>

#include "sdk/os/os_types.h"

inline constexpr int kHeapStateCount = 12;

// Heap flags.
inline constexpr u32 XMEMHEAP_DOWNWARD = 0x100;
inline constexpr u32 XMEMHEAP_HEADERS = 0x8000;
inline constexpr int XMEMHEAP_ALIGN_SHIFT = 9;  // bits 9-13: log2 of the minimum alignment

// What xMemAlloc returns for a size of 0: a marker, not usable memory.
inline void* const kMemZeroSizeMarker = reinterpret_cast<void*>(uintptr_t{0xDEADBEEF});

struct xHeapState_tag {
    uintptr_t curr;  // next free byte (upward) or the low end in use (downward)
    u16 blk_ct;
    u16 pad;
    u32 used;    // bytes consumed, headers and alignment gaps included
    u32 wasted;  // alignment gaps and rounding beyond header and data
};

// Written at the heap top ahead of each block of a heap with headers.
struct xMemBlock_tag {
    uintptr_t addr;  // the data
    u32 size;        // requested bytes (grown in place by xMemGrowAlloc)
    u32 align;
};

struct xMemHeap_tag {
    u32 flags;
    uintptr_t hard_base;
    u32 size;
    s16 opp_heap[2];
    xHeapState_tag state[kHeapStateCount];
    u16 state_idx;
    u32 max_blks;
    xMemBlock_tag* blk;
    // Header of the last block allocated (may be unaligned: read it with
    // xMemGetLastBlock).
    void* lastblk;
};

struct xMemBlkInfo_tag {
    uintptr_t header;
    uintptr_t pre;    // start of the block
    uintptr_t block;  // the data
    uintptr_t post;   // end of the data
    uintptr_t curr;   // top after the allocation
    u32 waste;
    u32 total;
};

struct xMemPool;
typedef void (*xMemPoolInitCB)(xMemPool* pool, void* element);

struct xMemPool {
    void* FreeList;
    u16 NextOffset;  // where each element keeps its next link
    u16 Flags;       // bit 0: keep a list of the elements in use
    void* UsedList;
    xMemPoolInitCB InitCB;
    void* Buffer;
    u16 Size;        // element size
    u16 NumRealloc;  // elements added each time the pool runs dry
    u32 Total;
};

extern xMemHeap_tag gxHeap[3];
extern u32 gActiveHeap;

void xMemInit();
void xMemExit();
void xMemInitHeap(xMemHeap_tag* heap, uintptr_t base, u32 size, u32 flags);

void* xMemAlloc(u32 heap, u32 size, s32 align);
// xMemAlloc without the zero fill, for a caller that writes every byte of the
// block itself before anything reads it (a disc read and the zeroing of what
// the read did not cover).
void* xMemAllocUncleared(u32 heap, u32 size, s32 align);
void* xMemGrowAlloc(u32 heap, u32 size);
u32 xMemGetBlockInfo(xMemHeap_tag* heap, u32 size, s32 align, xMemBlkInfo_tag* info);
// The header of the heap's last block, copied out; false when there is none.
bool xMemGetLastBlock(const xMemHeap_tag* heap, xMemBlock_tag* out);

// Push returns the state index before the push. A push past the twelfth
// state is refused (reported; the index is returned unchanged).
s32 xMemPushBase(u32 heap);
s32 xMemPushBase();
// A negative depth counts back from the current index; a depth above the
// current index or below 0 is refused (reported; nothing changes).
s32 xMemPopBase(u32 heap, s32 depth);
s32 xMemPopBase(s32 depth);
s32 xMemGetBase(u32 heap);
s32 xMemGetBase();
void xMemRegisterBaseNotifyFunc(void (*func)());

// Temporary buffers from the platform heap through the middleware's
// allocation function; independent of the heap states.
void* xMemPushTemp(u32 size);
void xMemPopTemp(void* buffer);

void xMemPoolSetup(xMemPool* pool, void* buffer, u32 nextOffset, u32 flags, xMemPoolInitCB initCB,
                   u32 size, u32 count, u32 numRealloc);
void xMemPoolAddElements(xMemPool* pool, void* buffer, u32 count);
// Null when the pool is dry and the heap cannot give it more.
void* xMemPoolAlloc(xMemPool* pool);
// With the in-use list kept, an element not on it is not freed again.
void xMemPoolFree(xMemPool* pool, void* element);

void xMemDebug_SoakLog(const char* text);
