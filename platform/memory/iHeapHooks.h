#pragma once
// The graphics middleware's memory functions: guarded blocks from the_heap.
// Every block starts with eight 32-bit words (the requested size, a serial
// number, six guard words 0xDEADBEEF); the caller gets the address past them.
#include <cstddef>

#include "sdk/rw/rw_engine.h"

inline constexpr unsigned kHeapGuardWord = 0xDEADBEEFu;

void* _rwConsoleHeapAlloc(size_t size);
void* _rwConsoleHeapCalloc(size_t count, size_t size);
// Never shrinks: a smaller size returns the block as it is. A pointer that
// is not a guarded block is refused (null) and left alone.
void* _rwConsoleHeapRealloc(void* block, size_t size);
// Frees only guarded blocks; anything else is left alone.
void _rwConsoleHeapFree(void* block);

// Fills the record with the four functions above; 0 only for a null record.
int ConsoleInitMemorySystem(RwMemoryFunctions* memFuncs);
// The record installed into the middleware at start-up.
extern RwMemoryFunctions MemoryFunctions;
RwMemoryFunctions* psGetMemoryFunctions();
