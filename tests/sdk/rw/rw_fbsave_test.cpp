#include <gtest/gtest.h>

#include <vector>

#include "sdk/gx/gx_host.h"
#include "sdk/rw/rw_camera.h"

namespace {

struct Op {
    enum Kind { Fill, Save, Restore, Resize, Forget } kind;
    int x = 0, y = 0;
    u32 seed = 0;
};

// A rectangle of the frame buffer written with values of its own.
void fill(int x, int y, int w, int h, u32 seed) {
    std::vector<u32> c(size_t(w) * h), z(c.size());
    for (size_t i = 0; i < c.size(); ++i) c[i] = u32(i * 2654435761u) ^ seed, z[i] = u32(i * 40503u + seed) & 0xFFFFFF;
    gxHostWriteEfb(x, y, w, h, c.data(), z.data());
}

// Colour and depth of the whole frame buffer.
std::vector<u32> frame() {
    std::vector<u32> f(size_t(kGxEfbWidth) * kGxEfbHeight * 2);
    gxHostReadEfb(0, 0, kGxEfbWidth, kGxEfbHeight, f.data(), f.data() + f.size() / 2);
    return f;
}

// The ops through the kept raster, or (reference) as plain reads and writes
// done at once, the parts outside the frame buffer kept as a save keeps them.
std::vector<u32> run(const std::vector<Op>& ops, bool reference) {
    gxHostReset();
    fill(0, 0, kGxEfbWidth, kGxEfbHeight, 3);
    RwRaster keep{};
    keep.width = 40, keep.height = 30;
    std::vector<u32> colour, depth;  // what the reference kept, as the raster's save keeps it
    for (const Op& o : ops) {
        const int w = keep.width, h = keep.height;
        switch (o.kind) {
            case Op::Fill: fill(o.x, o.y, w, h, o.seed); break;
            case Op::Save:
                colour.assign(size_t(w) * h, 0), depth.assign(colour.size(), 0xFFFFFF);
                if (!reference) EXPECT_TRUE(RwConsoleFrameBufferSave(&keep, o.x, o.y));
                else gxHostReadEfb(o.x, o.y, w, h, colour.data(), depth.data());
                break;
            case Op::Restore: {
                const bool kept = colour.size() == size_t(w) * h;  // a raster resized since has nothing to put back
                if (!reference) EXPECT_EQ(RwConsoleFrameBufferRestore(&keep, o.x, o.y), kept ? 1 : 0);
                else if (kept) gxHostWriteEfb(o.x, o.y, w, h, colour.data(), depth.data());
                break;
            }
            case Op::Resize: keep.width = o.x, keep.height = o.y; break;
            case Op::Forget:
                if (!reference) RwConsoleFrameBufferForget(&keep);
                break;
        }
    }
    std::vector<u32> f = frame();
    RwConsoleFrameBufferForget(&keep);
    return f;
}

}  // namespace

// Each restore waits until something else uses the frame buffer, and the
// frame buffer ends as plain saves and restores done at once leave it:
// through saves at another place, of a raster resized, at the buffer's edge,
// and a forget while a restore still waits. A raster resized since its save
// puts nothing back (nothing of its size was kept).
TEST(RwFrameBufferSave, RestoresThatWaitLeaveThePixelsOfRestoresAtOnce) {
    using K = Op::Kind;
    const int ex = kGxEfbWidth - 25, ey = kGxEfbHeight - 10;  // past the bottom right corner
    struct Case {
        const char* what;
        std::vector<Op> ops;
    };
    const Case cases[] = {
        {"again at the same place",
         {{K::Save, 30, 40}, {K::Fill, 30, 40, 5}, {K::Restore, 30, 40}, {K::Save, 30, 40}, {K::Fill, 30, 40, 6},
          {K::Restore, 30, 40}}},
        {"then at another place over it",
         {{K::Save, 30, 40}, {K::Fill, 30, 40, 5}, {K::Restore, 30, 40}, {K::Save, 47, 52}, {K::Fill, 47, 52, 6},
          {K::Restore, 47, 52}}},
        {"restored elsewhere than saved",
         {{K::Save, 30, 40}, {K::Fill, 30, 40, 5}, {K::Restore, 200, 100}, {K::Save, 30, 40}, {K::Fill, 30, 40, 6},
          {K::Restore, 30, 40}}},
        {"the raster resized",
         {{K::Save, 30, 40}, {K::Fill, 30, 40, 5}, {K::Restore, 30, 40}, {K::Resize, 64, 48}, {K::Save, 30, 40},
          {K::Fill, 30, 40, 6}, {K::Restore, 30, 40}}},
        {"at the buffer's edge",
         {{K::Save, ex, ey}, {K::Fill, ex, ey, 5}, {K::Restore, ex, ey}, {K::Save, ex, ey}, {K::Fill, ex, ey, 6},
          {K::Restore, ex, ey}}},
        {"resized since its save: nothing put back",
         {{K::Save, 30, 40}, {K::Fill, 30, 40, 5}, {K::Restore, 30, 40}, {K::Save, 30, 40}, {K::Resize, 64, 48},
          {K::Fill, 30, 40, 6}, {K::Restore, 30, 40}}},
        {"forgotten while it waits",
         {{K::Save, 30, 40}, {K::Fill, 30, 40, 5}, {K::Restore, 30, 40}, {K::Forget}, {K::Fill, 0, 0, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<u32> atOnce = run(c.ops, true);
        EXPECT_TRUE(run(c.ops, false) == atOnce);
    }
}
