#include "engine/anim/xAnimAlloc.h"

#include <cstdint>

#include "engine/anim/xAnim.h"
#include "engine/memory/xMemMgr.h"

uint32_t gxAnimUseGrowAlloc = 0;

void* xAnimAlloc(uint32_t size) {
    if (gxAnimUseGrowAlloc) {
        // The grown tail may sit anywhere a previous record ended: ask for
        // room to align it.
        constexpr uintptr_t kAlign = alignof(void*);
        if (void* tail = xMemGrowAlloc(gActiveHeap, size + uint32_t(kAlign - 1))) {
            const uintptr_t p = (reinterpret_cast<uintptr_t>(tail) + kAlign - 1) & ~(kAlign - 1);
            return reinterpret_cast<void*>(p);
        }
    }
    return xMemAlloc(gActiveHeap, size, 0);
}
