// The frame buffer's coarse depth bound (gx_depth_tiles.h).
#include "sdk/gx/gx_depth_tiles.h"

namespace gxi {

// Storage for the depth bound and its skip counters; the counters are summed and the switch is
// flipped only after a flush, when queued drawing is done.
u32 gDepthTiles[kDepthTilesY * kDepthTilesX + kDepthTilesSpare] = {};
std::atomic<bool> gDepthBound{true};

DepthSkips gDepthSkips[8];

u64 depthBoundSkips() {
    flushRaster();
    u64 sum = 0;
    for (const DepthSkips& s : gDepthSkips) sum += s.n;
    return sum;
}

u64 depthBoundRowsLeft() {
    flushRaster();
    u64 sum = 0;
    for (const DepthSkips& s : gDepthSkips) sum += s.rows;
    return sum;
}

void setDepthBound(bool on) {
    flushRaster();
    gDepthBound.store(on, std::memory_order_relaxed);
}

// Zero bytes are the stale mark; nothing flushes here, so no worker may be drawing.
void staleAllDepthTiles() { std::memset(gDepthTiles, 0, sizeof(gDepthTiles)); }

}  // namespace gxi
