/*
 * Puts a 32-byte guarded header in front of each block the graphics middleware takes from
 * the_heap, and hands out the four allocation functions as a record. Realloc and free check the
 * guard word just before a pointer before trusting its header, so a foreign pointer is refused.
 * iMemInit must have made the_heap before the first allocation.
 */
#include "platform/memory/iHeapHooks.h"

#include <cstdint>
#include <cstring>

#include "platform/memory/iMemMgr.h"

RwMemoryFunctions MemoryFunctions;

namespace {

constexpr size_t kHeaderWords = 8;
constexpr size_t kHeaderBytes = kHeaderWords * sizeof(uint32_t);
uint32_t sSerial;

// The guard word before p, read only when p can be a block of the_heap.
bool IsGuarded(const void* p) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    // Testing the header's first byte rather than p keeps the read of p[-1] inside the heap.
    if (!iMemInHeap(bytes - kHeaderBytes) || reinterpret_cast<uintptr_t>(p) % alignof(uint32_t) != 0) return false;
    return reinterpret_cast<const uint32_t*>(p)[-1] == kHeapGuardWord;
}

}  // namespace

void* _rwConsoleHeapAlloc(size_t size) {
    // Keeps size plus 32 within a signed 32-bit long; a size of 0 still gets a block, of the
    // header alone.
    if (size > 0x7FFFFFFFu - kHeaderBytes) return nullptr;
    auto* words = static_cast<uint32_t*>(heap::malloc(static_cast<long>(size + kHeaderBytes)));
    if (!words) return nullptr;
    words[0] = static_cast<uint32_t>(size);
    words[1] = sSerial++;
    for (size_t i = 2; i < kHeaderWords; ++i) words[i] = kHeapGuardWord;
    return words + kHeaderWords;
}

void* _rwConsoleHeapCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* p = _rwConsoleHeapAlloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void* _rwConsoleHeapRealloc(void* block, size_t size) {
    size_t oldSize = 0;
    if (block) {
        if (!IsGuarded(block)) return nullptr;
        oldSize = static_cast<uint32_t*>(block)[-static_cast<ptrdiff_t>(kHeaderWords)];
    }
    // An equal size goes on to a fresh block and a copy; oldSize bytes fit there, as size is no
    // smaller.
    if (size < oldSize) return block;
    void* fresh = _rwConsoleHeapAlloc(size);
    // On failure the old block stays valid and still belongs to the caller.
    if (!fresh) return nullptr;
    if (block) {
        std::memcpy(fresh, block, oldSize);
        _rwConsoleHeapFree(block);
    }
    return fresh;
}

void _rwConsoleHeapFree(void* block) {
    if (!block || !IsGuarded(block)) return;
    heap::free(static_cast<unsigned char*>(block) - kHeaderBytes);
}

int ConsoleInitMemorySystem(RwMemoryFunctions* memFuncs) {
    if (!memFuncs) return 0;
    memFuncs->rwmalloc = _rwConsoleHeapAlloc;
    memFuncs->rwfree = _rwConsoleHeapFree;
    memFuncs->rwrealloc = _rwConsoleHeapRealloc;
    memFuncs->rwcalloc = _rwConsoleHeapCalloc;
    return 1;
}

RwMemoryFunctions* psGetMemoryFunctions() { return &MemoryFunctions; }
