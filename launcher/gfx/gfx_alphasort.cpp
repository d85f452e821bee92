/*
 * Collects transparent work by depth and runs it from the farthest bucket to the nearest. AddItem
 * takes an item from the current block, asking NextBlock for another when it is full, and links it
 * into a bucket; Process walks the buckets, and Clear makes the blocks reusable without freeing
 * them. Initialise has to come first, since no block can be allocated without both heaps.
 */
#include <initializer_list>
#include "launcher/gfx/gfx_alphasort.h"

#include <algorithm>
#include <cstring>

#include "launcher/gfx/gfx_material.h"
#include "launcher/gfx/gfx_vbuffer.h"
#include "launcher/memx.h"
#include "sdk/gx/gx.h"

void inlineRenderCachedAlphaFaces(unsigned long face, unsigned long vb);

void CAlphaSorter::Initialise(sMEMX* heap1, sMEMX* heap2, Def_VertexBuffer* vb) {
    if (!vb) return;
    m_pVB = vb;
    // The heaps are fixed once set, because blocks must go back to the heap they came from; later
    // calls change just the vertex buffer.
    if (!(m_pHeap1 && m_pHeap2)) {
        m_pHeap1 = heap1;
        m_pHeap2 = heap2;
    }
}

int CAlphaSorter::NextBlock() {
    auto take = [this](sMEMX* heap) -> Block* {
        if (!m_pHeap1 || !m_pHeap2) return nullptr;
        Block* b = static_cast<Block*>(memxAllocate(sizeof(Block), __FILE__, "alpha", __LINE__, heap));
        if (b) {
            b->used = 0;
            b->next = nullptr;
        }
        return b;
    };
    if (!m_pCurrent) {
        if (!m_pFirst) m_pFirst = take(m_pHeap1);
        if (!m_pFirst) return 0;
        m_pCurrent = m_pFirst;
    } else {
        // After Clear the chain is still linked, so old blocks are reused before the second heap
        // is asked for more.
        if (!m_pCurrent->next) m_pCurrent->next = take(m_pHeap2);
        if (!m_pCurrent->next) return 0;
        m_pCurrent = m_pCurrent->next;
    }
    m_pCurrent->used = 0;
    return 1;
}

u32 CAlphaSorter::BucketOf(float depth) {
    depth = std::max(depth, 1.0f);
    // Depth 500 gives bucket 512; anything under 1 counts as 1, and about 999 or more shares
    // bucket 1023.
    const float b = 1024.0f * depth / 1000.0f;
    return b >= 1023.0f ? 1023u : u32(b);
}

void CAlphaSorter::AddItem(float depth, ALPHASORTCALLBACK callback, unsigned long a1, unsigned long a2) {
    if ((!m_pCurrent || m_pCurrent->used >= 1024) && !NextBlock()) return;
    Item& it = m_pCurrent->items[m_pCurrent->used++];
    it.callback = callback;
    it.a1 = a1;
    it.a2 = callback ? a2 : reinterpret_cast<unsigned long>(m_pVB);
    const s32 bucket = s32(BucketOf(depth));
    m_Lowest = std::min(m_Lowest, bucket);
    m_Highest = std::max(m_Highest, bucket);
    // Items go in at the head, so within a bucket the latest is drawn first.
    it.next = m_Buckets[bucket];
    m_Buckets[bucket] = &it;
}

void CAlphaSorter::Clear() {
    m_pCurrent = nullptr;
    if (m_pFirst) m_pFirst->used = 0;
    std::memset(m_Buckets, 0, sizeof m_Buckets);
    m_Lowest = 16000;
    m_Highest = -16000;
    if (m_pVB) m_pVB->m_Used = 0;
}

void CAlphaSorter::Process(long low, long high, long clearFlag) {
    if (m_Lowest == 16000 || m_Highest == -16000) return;
    s32 first = m_Lowest, last = m_Highest;
    if (low >= 0 && m_Lowest < low) first = s32(low);
    if (high >= 0 && m_Highest > high) last = s32(high);
    m_LowestEver = std::min(m_LowestEver, m_Lowest);
    m_HighestEver = std::max(m_HighestEver, m_Highest);
    vbUnLock(m_pVB);
    for (s32 b = last; b >= first; --b)
        for (Item* it = m_Buckets[b]; it; it = it->next) {
            if (it->callback) it->callback(it->a1, it->a2);
            else inlineRenderCachedAlphaFaces(it->a1, it->a2);
        }
    if (gpME) {
        // Waits until the GPU has passed this token, so that Clear cannot hand out vertex memory
        // still being read.
        GXSetDrawSync(gpME->m_Token);
        while (GXReadDrawSync() != gpME->m_Token) {
        }
        ++gpME->m_Token;
    }
    if (clearFlag < 0) Clear();
}

void CAlphaSorter::FreeMemory(int keep) {
    Clear();
    if (m_pHeap1 && m_pHeap2) {
        Block* b = m_pFirst;
        bool first = true;
        while (b) {
            Block* next = b->next;
            void* p = b;
            if (first) {
                // The first block belongs to heap 1 and the others to heap 2; keep spares just the
                // first.
                if (!keep) memxFree(p, m_pHeap1);
            } else {
                memxFree(p, m_pHeap2);
            }
            first = false;
            b = next;
        }
    }
    if (!keep) {
        m_pFirst = nullptr;
        m_pHeap1 = m_pHeap2 = nullptr;
    } else if (m_pFirst) {
        m_pFirst->next = nullptr;
    }
    m_pCurrent = nullptr;
}
