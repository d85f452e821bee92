// Saving and restoring rectangles of the frame buffer. Each worker copies the
// rows of its own bands once it has drawn them, in parallel and without
// waiting for the other bands; a small rectangle with nothing queued is
// copied by the caller (gx_efb_rows.h).
//
// A restore may be held back (gx_efb_held.h): a render to a texture through
// the frame buffer puts back what it saved, and the next one saves the same
// rectangle into the same buffers and clears it, with nothing else drawn
// there in between, so neither copy need happen.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>

#include "sdk/gx/gx_depth_tiles.h"
#include "sdk/gx/gx_efb_held.h"
#include "sdk/gx/gx_efb_rows.h"
#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_state.h"

namespace {

using Rows = std::bitset<gxi::kEfbHeight>;

// Rows [y0, y1) of the frame buffer, inside it.
Rows rowRange(int y0, int y1) {
    y0 = std::max(y0, 0), y1 = std::min(y1, gxi::kEfbHeight);
    if (y0 >= y1) return Rows();
    return (~Rows() >> (gxi::kEfbHeight - (y1 - y0))) << y0;
}

struct EfbRows {
    int left, top, width, height;
    u32* color;
    u32* depth;
    bool write;
    const Rows* only;  // the rows copied, or all of them
};

void copyEfbRows(void* ctx, int worker, int workers) {
    const EfbRows& c = *static_cast<const EfbRows*>(ctx);
    const int x0 = std::max(c.left, 0), x1 = std::min(c.left + c.width, gxi::kEfbWidth);
    if (x0 >= x1) return;
    const size_t n = size_t(x1 - x0) * sizeof(u32);
    for (int y = std::max(c.top, 0); y < std::min(c.top + c.height, gxi::kEfbHeight); ++y) {
        if (!gxi::ownsRow(y, worker, workers) || (c.only && !c.only->test(size_t(y)))) continue;
        const size_t efb = size_t(y) * gxi::kEfbWidth + size_t(x0);
        const size_t buf = size_t(y - c.top) * size_t(c.width) + size_t(x0 - c.left);
        if (c.write) {
            if (c.color) std::memcpy(gxi::efbColor() + efb, c.color + buf, n);
            if (c.depth) {
                std::memcpy(gxi::efbDepth() + efb, c.depth + buf, n);
                gxi::staleDepthTiles(y, x0, x1);  // this worker's row: its tile row is too
            }
        } else {
            if (c.color) std::memcpy(c.color + buf, gxi::efbColor() + efb, n);
            if (c.depth) std::memcpy(c.depth + buf, gxi::efbDepth() + efb, n);
        }
    }
}

void copyRows(EfbRows& c) {
    const int columns = std::min(c.left + c.width, gxi::kEfbWidth) - std::max(c.left, 0);
    const int rows = c.only ? int(c.only->count()) : std::min(c.top + c.height, gxi::kEfbHeight) - std::max(c.top, 0);
    if (c.only && rows == 0) return;
    if (!gxi::efbRowsOnWorkers(columns, rows)) return copyEfbRows(&c, 0, 1);
    gxi::runOnRows(copyEfbRows, &c);
}

// The held write: its rectangle and buffers, its columns inside the frame
// buffer and the rows not yet written.
struct Held {
    int left = 0, top = 0, width = 0, height = 0;
    const u32* color = nullptr;
    const u32* depth = nullptr;
    int x0 = 0, x1 = 0;
    Rows rows;
};
Held gHeld;

bool heldFrom(int left, int top, int width, int height, const u32* color, const u32* depth) {
    return gxi::gEfbHeld && gHeld.left == left && gHeld.top == top && gHeld.width == width && gHeld.height == height &&
           gHeld.color == color && gHeld.depth == depth;
}

}  // namespace

namespace gxi {

bool gEfbHeld = false;

void settleHeldEfbIn(int x0, int y0, int x1, int y1) {
    if (!gEfbHeld || x0 >= x1 || x1 <= gHeld.x0 || x0 >= gHeld.x1) return;
    const Rows rows = gHeld.rows & rowRange(y0, y1);
    if (rows.none()) return;
    gHeld.rows &= ~rows;
    gEfbHeld = gHeld.rows.any();
    EfbRows c{gHeld.left, gHeld.top, gHeld.width, gHeld.height, const_cast<u32*>(gHeld.color),
              const_cast<u32*>(gHeld.depth), true, &rows};
    copyRows(c);
}

void settleHeldEfbUnder(const f32 x[4], const f32 y[4]) {
    f32 lo[2] = {x[0], y[0]}, hi[2] = {x[0], y[0]};
    for (int i = 1; i < 4; ++i) {
        lo[0] = std::min(lo[0], x[i]), hi[0] = std::max(hi[0], x[i]);
        lo[1] = std::min(lo[1], y[i]), hi[1] = std::max(hi[1], y[i]);
    }
    // A pixel is drawn only where its centre lies between the corners (snapped
    // to the grid, less than a pixel away): two pixels more each way cover it.
    // A corner off any sensible range (or not a number) may reach anything.
    int box[4];
    const f32 ends[4] = {lo[0] - 2.0f, lo[1] - 2.0f, hi[0] + 3.0f, hi[1] + 3.0f};
    for (int i = 0; i < 4; ++i) {
        if (!(ends[i] > -4096.0f && ends[i] < 4096.0f)) return settleEfb();
        box[i] = static_cast<int>(std::floor(ends[i]));
    }
    settleHeldEfbIn(box[0], box[1], box[2], box[3]);
}

void settleEfbForClear(int x0, int y0, int x1, int y1, bool clearColor, bool clearDepth) {
    if (!gEfbHeld) return;
    // A clear of every plane the held write has, over all of its rows still held, makes it needless.
    const bool planes = (clearColor || !gHeld.color) && (clearDepth || !gHeld.depth);
    if (planes && x0 <= gHeld.x0 && x1 >= gHeld.x1 && (gHeld.rows & ~rowRange(y0, y1)).none()) return dropHeldEfb();
    settleHeldEfbIn(x0, y0, x1, y1);
}

void dropHeldEfb() {
    gEfbHeld = false;
    gHeld.rows.reset();
}

}  // namespace gxi

void gxHostReadEfb(int left, int top, int width, int height, u32* color, u32* depth) {
    if (heldFrom(left, top, width, height, color, depth)) {
        // The rows still held are the buffers' own values: only those written since are read.
        const Rows rows = rowRange(top, top + height) & ~gHeld.rows;
        EfbRows c{left, top, width, height, color, depth, false, &rows};
        copyRows(c);
        return;
    }
    // All of it: the buffers read into may be those it is held from.
    gxi::settleEfb();
    EfbRows c{left, top, width, height, color, depth, false, nullptr};
    copyRows(c);
}

void gxHostWriteEfb(int left, int top, int width, int height, const u32* color, const u32* depth) {
    gxi::settleEfbIn(left, top, left + width, top + height);
    EfbRows c{left, top, width, height, const_cast<u32*>(color), const_cast<u32*>(depth), true, nullptr};
    copyRows(c);
}

void gxHostWriteEfbLater(int left, int top, int width, int height, const u32* color, const u32* depth) {
    // One held from the same buffers to the same place holds their values still: it is only widened.
    if (!heldFrom(left, top, width, height, color, depth)) gxi::settleEfb();
    const int x0 = std::max(left, 0), x1 = std::min(left + width, gxi::kEfbWidth);
    const Rows rows = rowRange(top, top + height);
    if (x0 >= x1 || rows.none() || (!color && !depth)) return;
    gHeld.left = left, gHeld.top = top, gHeld.width = width, gHeld.height = height;
    gHeld.color = color, gHeld.depth = depth;
    gHeld.x0 = x0, gHeld.x1 = x1;
    gHeld.rows = rows;
    gxi::gEfbHeld = true;
    // Quads readied for the draw state before are readied again, where the held write is asked about.
    ++gxi::gStateVersion;
}

void gxHostSettleEfb() { gxi::settleEfb(); }
