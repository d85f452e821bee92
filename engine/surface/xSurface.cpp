/*
 * Builds one heap array of surfaces, hands out pointers by checked index, and on exit just forgets
 * the array, whose memory is not freed here.
 */
#include "engine/surface/xSurface.h"

#include "engine/memory/xMemMgr.h"

#include <new>

namespace {
xSurface* sSurfaces = nullptr;
uint16_t sCount = 0;
}  // namespace

void xSurfaceInit(uint16_t count) {
    sSurfaces = nullptr;
    sCount = 0;
    if (count == 0) return;
    void* mem = xMemAlloc(gActiveHeap, uint32_t(count) * sizeof(xSurface), 0);
    if (!mem) return;
    sSurfaces = static_cast<xSurface*>(mem);
    // The count is stored after the allocation succeeds, so with no memory the count reads 0 and
    // lookups return null.
    sCount = count;
    for (uint16_t i = 0; i < count; ++i) {
        new (&sSurfaces[i]) xSurface{};
        sSurfaces[i].idx = i;
    }
}

uint16_t xSurfaceGetNumSurfaces() { return sCount; }

xSurface* xSurfaceGetByIdx(uint16_t n) { return sSurfaces && n < sCount ? &sSurfaces[n] : nullptr; }

void xSurfaceSave(xSurface* s, xSerial* serial) { xBaseSave(&s->base, serial); }
void xSurfaceLoad(xSurface* s, xSerial* serial) { xBaseLoad(&s->base, serial); }
void xSurfaceReset(xSurface*) {}

void xSurfaceExit() {
    sSurfaces = nullptr;
    sCount = 0;
}
