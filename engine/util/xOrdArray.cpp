/*
 * Keeps item pointers in a fixed buffer that never grows: a full array silently ignores additions.
 * XOrdInsert keeps the order as it goes, while XOrdAppend ignores it, so appended items need
 * XOrdSort before XOrdLookup can search. Insert, sort and lookup must agree on one order.
 */
#include "engine/util/xOrdArray.h"

#include <cstring>

#include "engine/memory/xMemMgr.h"

void XOrdInit(st_XORDEREDARRAY* array, int capacity, int tempMem)
{
    if (capacity < 1)
        capacity = 1;
    u32 bytes = static_cast<u32>(capacity) * sizeof(void*);
    void* buffer = tempMem ? xMemPushTemp(bytes) : xMemAlloc(gActiveHeap, bytes, alignof(void*));
    array->list = static_cast<void**>(buffer);
    array->cnt = 0;
    // Without a buffer nothing may be stored.
    array->max = buffer != nullptr ? capacity : 0;
}

void XOrdReset(st_XORDEREDARRAY* array)
{
    array->cnt = 0;
}

void XOrdDone(st_XORDEREDARRAY* array, int wasTempMem)
{
    // The array does not record where its buffer came from, so wasTempMem must repeat the choice
    // given to XOrdInit. A max of 0 means no buffer was obtained and there is nothing to pop.
    if (wasTempMem && array->max != 0 && array->list != nullptr)
        xMemPopTemp(array->list);
    std::memset(array, 0, sizeof(*array));
}

void XOrdAppend(st_XORDEREDARRAY* array, void* item)
{
    if (array->cnt < array->max)
        array->list[array->cnt++] = item;
}

void XOrdInsert(st_XORDEREDARRAY* array, void* item, XOrdCompareCallback compare)
{
    if (array->cnt >= array->max)
        return;
    // The new last slot is a hole that moves down past greater items; stopping at an equal one
    // keeps insertion order.
    int slot = array->cnt++;
    while (slot > 0 && compare(array->list[slot - 1], item) > 0)
    {
        array->list[slot] = array->list[slot - 1];
        --slot;
    }
    array->list[slot] = item;
}

void* XOrdRemove(st_XORDEREDARRAY* array, void* item, int index)
{
    // Only slots in use may be taken out; a stale index would shift unused slots in.
    if (index < 0 || index >= array->cnt)
    {
        index = -1;
        for (int i = 0; item != nullptr && i < array->cnt; ++i)
        {
            if (array->list[i] == item)
            {
                index = i;
                break;
            }
        }
        if (index < 0)
            return item;
    }
    void* removed = array->list[index];
    --array->cnt;
    // cnt is already lowered: removing index 1 of 5 moves 3 pointers down. The ranges overlap,
    // hence memmove.
    std::memmove(array->list + index, array->list + index + 1,
                 static_cast<size_t>(array->cnt - index) * sizeof(void*));
    return removed;
}

// Binary search over the half-open range low to high. Among several equal items it returns
// whichever it meets first, not necessarily the lowest index.
int XOrdLookup(st_XORDEREDARRAY* array, const void* key, XOrdTestCallback test)
{
    int low = 0;
    int high = array->cnt;
    while (low < high)
    {
        int mid = (low + high) / 2;
        int r = test(key, array->list[mid]);
        if (r == 0)
            return mid;
        if (r < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return -1;
}

// Shell sort with gaps 1, 4, 13 and so on: 20 items are sorted at gaps 13, 4, then 1. Equal items
// may change places, unlike with XOrdInsert.
void XOrdSort(st_XORDEREDARRAY* array, XOrdCompareCallback compare)
{
    int n = array->cnt;
    int gap = 1;
    while (3 * gap + 1 <= n)
        gap = 3 * gap + 1;
    for (; gap >= 1 && gap <= n; gap = (gap - 1) / 3)
    {
        for (int i = gap; i < n; ++i)
        {
            void* item = array->list[i];
            int j = i;
            while (j >= gap && compare(item, array->list[j - gap]) < 0)
            {
                array->list[j] = array->list[j - gap];
                j -= gap;
            }
            array->list[j] = item;
        }
        if (gap == 1)
            break;
    }
}
