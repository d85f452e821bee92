#pragma once
// A host write of a rectangle of the frame buffer held back
// (gxHostWriteEfbLater) until something else uses the pixels under it.
// Every way into the frame buffer asks here first: each triangle or quad
// queued (settleEfbUnder its corners), every copy, clear, read, write and
// reset (settleEfbIn, settleEfb or dropHeldEfb). Only rows of the held
// rectangle that the asker may touch are written, so a save of the same
// rectangle into the same buffers later reads only those, and a clear of all
// of it drops the rest. The producer's thread alone holds and settles.
#include "sdk/gx/gx_types.h"

namespace gxi {

extern bool gEfbHeld;

// The held rows under the pixels [x0, x1) x [y0, y1) written now (queued
// after everything queued so far, as the write itself would have been).
void settleHeldEfbIn(int x0, int y0, int x1, int y1);
void settleHeldEfbUnder(const f32 x[4], const f32 y[4]);

inline void settleEfbIn(int x0, int y0, int x1, int y1) {
    if (gEfbHeld) [[unlikely]]
        settleHeldEfbIn(x0, y0, x1, y1);
}
inline void settleEfb() { settleEfbIn(-(1 << 20), -(1 << 20), 1 << 20, 1 << 20); }
// Out of line, so a queue that asks costs a test and a branch while nothing is held.
template <class Corner>
[[gnu::noinline, gnu::cold]] void settleEfbUnderCorners(const Corner* a, const Corner* b, const Corner* c,
                                                       const Corner* d) {
    if (!d) d = c;
    const f32 x[4] = {a->x, b->x, c->x, d->x}, y[4] = {a->y, b->y, c->y, d->y};
    settleHeldEfbUnder(x, y);
}
// Before a triangle (d null) or a quad at these screen corners is queued:
// the held rows it may draw on.
template <class Corner>
inline void settleEfbUnder(const Corner* a, const Corner* b, const Corner* c, const Corner* d) {
    if (gEfbHeld) [[unlikely]]
        settleEfbUnderCorners(a, b, c, d);
}
// Before a clear of the pixels [x0, x1) x [y0, y1): the held rows under it
// written, or none if it clears every plane of all those still held.
void settleEfbForClear(int x0, int y0, int x1, int y1, bool clearColor, bool clearDepth);
// Forgets a held write that what comes next overwrites all of.
void dropHeldEfb();

}  // namespace gxi
