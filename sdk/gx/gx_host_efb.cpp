// Saving and restoring rectangles of the frame buffer.
#include <algorithm>
#include <cstring>

#include "sdk/gx/gx_depth_tiles.h"
#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_state.h"

namespace {

template <typename F>
void forRows(int left, int top, int width, int height, F f) {
    gxi::flushRaster();
    const int x0 = std::max(left, 0), x1 = std::min(left + width, gxi::kEfbWidth);
    if (x0 >= x1) return;
    for (int y = std::max(top, 0); y < std::min(top + height, gxi::kEfbHeight); ++y)
        f(size_t(y) * gxi::kEfbWidth + size_t(x0), size_t(y - top) * size_t(width) + size_t(x0 - left), size_t(x1 - x0));
}

}  // namespace

void gxHostReadEfb(int left, int top, int width, int height, u32* color, u32* depth) {
    forRows(left, top, width, height, [&](size_t efb, size_t out, size_t n) {
        if (color) std::memcpy(color + out, gxi::efbColor() + efb, n * sizeof(u32));
        if (depth) std::memcpy(depth + out, gxi::efbDepth() + efb, n * sizeof(u32));
    });
}

void gxHostWriteEfb(int left, int top, int width, int height, const u32* color, const u32* depth) {
    forRows(left, top, width, height, [&](size_t efb, size_t in, size_t n) {
        if (color) std::memcpy(gxi::efbColor() + efb, color + in, n * sizeof(u32));
        if (depth) std::memcpy(gxi::efbDepth() + efb, depth + in, n * sizeof(u32));
    });
    if (depth) gxi::staleDepthRect(std::max(left, 0), std::max(top, 0), std::min(left + width, gxi::kEfbWidth),
                                   std::min(top + height, gxi::kEfbHeight));
}
