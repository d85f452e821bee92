// The part of the frame buffer that drawing into a camera-texture raster
// overwrites, kept beside a raster and put back. The putting back waits
// until something else uses those pixels (gxHostWriteEfbLater): the next
// render to the same raster saves the same rectangle into the same buffers,
// which then reads only what was drawn there since, and clears it all.
#include <map>
#include <vector>

#include "sdk/gx/gx_host.h"
#include "sdk/rw/rw_camera.h"

namespace {

struct Saved {
    std::vector<u32> color, depth;
};

std::map<const RwRaster*, Saved>& saves() {
    static auto* m = new std::map<const RwRaster*, Saved>;
    return *m;
}

}  // namespace

RwBool RwConsoleFrameBufferSave(const RwRaster* keep, RwInt32 x, RwInt32 y) {
    if (!keep || keep->width <= 0 || keep->height <= 0) return 0;
    Saved& s = saves()[keep];
    const size_t n = size_t(keep->width) * size_t(keep->height);
    rwCameraApplyPendingDepthClear();
    const bool inside = x >= 0 && y >= 0 && x + keep->width <= kGxEfbWidth && y + keep->height <= kGxEfbHeight;
    // All of it read from the frame buffer (the buffers are kept from save to save): buffers a
    // restore may still be held from stay untouched until the read.
    if (!inside || s.color.size() != n) {
        gxHostSettleEfb();
        if (inside) {
            s.color.resize(n);
            s.depth.resize(n);
        } else {
            s.color.assign(n, 0);
            s.depth.assign(n, 0xFFFFFF);
        }
    }
    gxHostReadEfb(x, y, keep->width, keep->height, s.color.data(), s.depth.data());
    return 1;
}

RwBool RwConsoleFrameBufferRestore(const RwRaster* keep, RwInt32 x, RwInt32 y) {
    auto it = saves().find(keep);
    if (!keep || it == saves().end()) return 0;
    // A raster resized since its save has nothing of its size kept.
    if (it->second.color.size() != size_t(keep->width) * size_t(keep->height)) return 0;
    rwCameraApplyPendingDepthClear();
    gxHostWriteEfbLater(x, y, keep->width, keep->height, it->second.color.data(), it->second.depth.data());
    return 1;
}

void RwConsoleFrameBufferForget(const RwRaster* keep) {
    auto it = saves().find(keep);
    if (it == saves().end()) return;
    gxHostSettleEfb();  // a restore still held reads these buffers
    saves().erase(it);
}
