/*
 * Process follows lists threaded through the items inside the blocks, so a block must not be moved
 * or freed until Clear has emptied the buckets.
 */
#pragma once
// Back-to-front ordering of transparent work in 1,024 depth buckets; items
// live in reused blocks of 1,024 taken from two heaps on demand.
#include "sdk/os/os_types.h"

struct sMEMX;
struct Def_VertexBuffer;

typedef void (*ALPHASORTCALLBACK)(unsigned long, unsigned long);

class CAlphaSorter {
public:
    struct Item {
        ALPHASORTCALLBACK callback;
        unsigned long a1, a2;
        Item* next;
    };
    struct Block {
        u32 used;
        Block* next;
        Item items[1024];
    };

    Block* m_pFirst = nullptr;
    Block* m_pCurrent = nullptr;
    Item* m_Buckets[1024] = {};
    // The starting values lie outside 0 to 1023, so the first item replaces both, and Process
    // takes them as the sign of an empty sorter.
    s32 m_Lowest = 16000;
    s32 m_LowestEver = 16000;
    s32 m_Highest = -16000;
    s32 m_HighestEver = -16000;
    sMEMX* m_pHeap1 = nullptr;
    sMEMX* m_pHeap2 = nullptr;
    Def_VertexBuffer* m_pVB = nullptr;

    void Initialise(sMEMX* heap1, sMEMX* heap2, Def_VertexBuffer* vb);
    int NextBlock();
    void AddItem(float depth, ALPHASORTCALLBACK callback, unsigned long a1, unsigned long a2);
    void Clear();
    void Process(long low, long high, long clearFlag);
    void FreeMemory(int keepFirst);
    static u32 BucketOf(float depth);
};
