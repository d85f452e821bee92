#pragma once
// The platform's memory: one operating-system heap over the whole console
// arena, and the engine block carved out of it at start-up.
//
// The game's malloc and free are the two functions in namespace heap
// (heap::malloc, heap::free): they keep the names the game calls while
// leaving the host C library's own malloc and free alone.
#include "sdk/os/os.h"

inline constexpr u32 kEngineHeapSize = 3686400;

struct xMemArea_tag {
    uintptr_t addr;
    u32 size;
    u32 flags;
};

struct xMemInfo_tag {
    xMemArea_tag system;
    xMemArea_tag stack;
    xMemArea_tag DRAM;  // the engine block
    xMemArea_tag SRAM;
};

extern xMemInfo_tag gMemInfo;
// The operating-system heap over the arena (-1 before iMemInit).
extern OSHeapHandle the_heap;

// Creates the_heap over the arena and the engine block inside it; ends the
// program with the code -5 when the heap cannot be made. May run again: the
// heap and every block in it are made afresh.
void iMemInit();
// Frees the engine block and clears its address.
void iMemExit();

// True when p lies inside the_heap (blocks of the_heap, the engine block included).
bool iMemInHeap(const void* p);

namespace heap {
// Null for a size of 0 or less, or when the_heap is full.
void* malloc(long size);
// Does nothing for null.
void free(void* p);
}  // namespace heap
