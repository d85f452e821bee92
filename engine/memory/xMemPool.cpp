/*
 * Hands out fixed-size elements from buffers, keeping the free ones on a singly linked list whose
 * links are stored inside the elements at NextOffset. Setup threads the first buffer onto the
 * list, Alloc pops its head and adds another block when it is empty, and Free pushes an element
 * back. With bit 0 of Flags set, elements in use sit on a second list through the same link bytes.
 */
#include <cstring>

#include "engine/memory/xMemMgr.h"

namespace {

void* Next(const xMemPool* pool, void* element) {
    void* next;
    std::memcpy(&next, static_cast<u8*>(element) + pool->NextOffset, sizeof(next));
    return next;
}

void SetNext(const xMemPool* pool, void* element, void* next) {
    std::memcpy(static_cast<u8*>(element) + pool->NextOffset, &next, sizeof(next));
}

}  // namespace

void xMemPoolAddElements(xMemPool* pool, void* buffer, u32 count) {
    if (!pool || !buffer || count == 0) return;
    u8* base = static_cast<u8*>(buffer);
    for (u32 i = 0; i < count; ++i) {
        void* element = base + static_cast<size_t>(i) * pool->Size;
        // The last new element links to the old free list, so growing keeps what was already free.
        // The link is written before InitCB runs, so the callback must leave those bytes alone.
        SetNext(pool, element, i + 1 < count ? base + static_cast<size_t>(i + 1) * pool->Size : pool->FreeList);
        if (pool->InitCB) pool->InitCB(pool, element);
    }
    pool->FreeList = buffer;
    pool->Total += count;
}

void xMemPoolSetup(xMemPool* pool, void* buffer, u32 nextOffset, u32 flags, xMemPoolInitCB initCB,
                   u32 size, u32 count, u32 numRealloc) {
    pool->FreeList = nullptr;
    pool->NextOffset = static_cast<u16>(nextOffset);
    pool->Flags = static_cast<u16>(flags);
    pool->UsedList = nullptr;
    pool->InitCB = initCB;
    pool->Buffer = buffer;
    pool->Size = static_cast<u16>(size);
    pool->NumRealloc = static_cast<u16>(numRealloc);
    pool->Total = 0;
    xMemPoolAddElements(pool, buffer, count);
}

void* xMemPoolAlloc(xMemPool* pool) {
    if (!pool) return nullptr;
    if (!pool->FreeList) {
        // A NumRealloc of 0 makes the pool fixed: once empty it returns null.
        const u32 bytes = static_cast<u32>(pool->NumRealloc) * pool->Size;
        if (bytes == 0) return nullptr;
        void* more = xMemAlloc(gActiveHeap, bytes, 0);
        if (!more) return nullptr;
        xMemPoolAddElements(pool, more, pool->NumRealloc);
    }
    void* element = pool->FreeList;
    pool->FreeList = Next(pool, element);
    if (pool->Flags & 1) {
        SetNext(pool, element, pool->UsedList);
        pool->UsedList = element;
    }
    return element;
}

void xMemPoolFree(xMemPool* pool, void* element) {
    if (!pool || !element) return;
    if (pool->Flags & 1) {
        void* prev = nullptr;
        void* cur = pool->UsedList;
        // The list has no back links, so freeing a tracked element costs a walk from the head.
        while (cur && cur != element) {
            prev = cur;
            cur = Next(pool, cur);
        }
        if (!cur) return;  // not handed out: freeing it twice would corrupt the lists
        if (prev) SetNext(pool, prev, Next(pool, cur));
        else pool->UsedList = Next(pool, cur);
    }
    SetNext(pool, element, pool->FreeList);
    pool->FreeList = element;
}
