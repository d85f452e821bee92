// Saving and restoring rectangles of the frame buffer. Each worker copies the
// rows of its own bands once it has drawn them, in parallel and without
// waiting for the other bands; a small rectangle with nothing queued is
// copied by the caller (gx_efb_rows.h).
#include <algorithm>
#include <cstring>

#include "sdk/gx/gx_depth_tiles.h"
#include "sdk/gx/gx_efb_rows.h"
#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_state.h"

namespace {

struct EfbRows {
    int left, top, width, height;
    u32* color;
    u32* depth;
    bool write;
};

void copyEfbRows(void* ctx, int worker, int workers) {
    const EfbRows& c = *static_cast<const EfbRows*>(ctx);
    const int x0 = std::max(c.left, 0), x1 = std::min(c.left + c.width, gxi::kEfbWidth);
    if (x0 >= x1) return;
    const size_t n = size_t(x1 - x0) * sizeof(u32);
    for (int y = std::max(c.top, 0); y < std::min(c.top + c.height, gxi::kEfbHeight); ++y) {
        if (!gxi::ownsRow(y, worker, workers)) continue;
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
    const int rows = std::min(c.top + c.height, gxi::kEfbHeight) - std::max(c.top, 0);
    if (!gxi::efbRowsOnWorkers(columns, rows)) return copyEfbRows(&c, 0, 1);
    gxi::runOnRows(copyEfbRows, &c);
}

}  // namespace

void gxHostReadEfb(int left, int top, int width, int height, u32* color, u32* depth) {
    EfbRows c{left, top, width, height, color, depth, false};
    copyRows(c);
}

void gxHostWriteEfb(int left, int top, int width, int height, const u32* color, const u32* depth) {
    EfbRows c{left, top, width, height, const_cast<u32*>(color), const_cast<u32*>(depth), true};
    copyRows(c);
}
