#pragma once

#include <cstdint>

// A fixed-capacity array of item pointers kept in a caller's order. Items are
// not owned.
struct st_XORDEREDARRAY
{
    void** list;
    int32_t cnt;
    int32_t max;
};

// Negative when a sorts before b, 0 when equal, positive after.
typedef int (*XOrdCompareCallback)(void* a, void* b);
// The same for a key against an item.
typedef int (*XOrdTestCallback)(const void* key, void* item);

// The buffer comes from temporary memory when asked, else from the game heap.
void XOrdInit(st_XORDEREDARRAY* array, int capacity, int tempMem);
void XOrdReset(st_XORDEREDARRAY* array);
void XOrdDone(st_XORDEREDARRAY* array, int wasTempMem);
void XOrdAppend(st_XORDEREDARRAY* array, void* item);
// Stable: lands after the items that compare equal to it.
void XOrdInsert(st_XORDEREDARRAY* array, void* item, XOrdCompareCallback compare);
// Removes the item at index when it names a slot in use, else the first slot
// holding that very pointer; returns what was removed (or the given item).
void* XOrdRemove(st_XORDEREDARRAY* array, void* item, int index);
int XOrdLookup(st_XORDEREDARRAY* array, const void* key, XOrdTestCallback test);
void XOrdSort(st_XORDEREDARRAY* array, XOrdCompareCallback compare);
