#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/sdk/gx/gx_test_util.h"

using namespace gxtest;

namespace {

struct Rect {
    int left, top, w, h;
    size_t size() const { return size_t(w) * size_t(h); }
};
// Across band edges and neither edge of the frame buffer.
constexpr Rect kKept = {40, 60, 256, 200};
constexpr f32 kRight = 40 + 256, kBottom = 60 + 200;

struct Kept {
    std::vector<u32> colour = std::vector<u32>(kKept.size()), depth = std::vector<u32>(kKept.size());
};

void triangle(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, u32 color, f32 z = -2.0f) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    const f32 xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    for (int i = 0; i < 3; ++i) {
        GXPosition3f32(xs[i], ys[i], z);
        GXColor1u32(__builtin_bswap32(color));
    }
    GXEnd();
}

// Depth-tested quads over the whole frame, their depths and colours varied.
void scene(int from, f32 z0) {
    for (int i = from; i < from + 40; ++i)
        quad(f32((i * 37) % 600), f32((i * 53) % 450), f32((i * 37) % 600 + 60), f32((i * 53) % 450 + 35),
             rgba((i * 67) & 255, 255 - ((i * 29) & 255), (i * 13 + 90) & 255, 200), z0 - f32(i % 7));
}

// What a render to a texture through the frame buffer does: the rectangle
// saved, cleared, drawn into and put back, at once or held.
void renderThrough(Kept& k, bool later, u32 seed) {
    gxHostReadEfb(kKept.left, kKept.top, kKept.w, kKept.h, k.colour.data(), k.depth.data());
    gxHostClearEfb(kKept.left, kKept.top, kKept.w, kKept.h, GXColor{255, 255, 255, 0}, 0xFFFFFF, true, true);
    triangle(60, 70 + f32(seed % 9), 250, 90, 120, 240, rgba(0, 0, 0), -5.0f - f32(seed % 4));
    if (later) gxHostWriteEfbLater(kKept.left, kKept.top, kKept.w, kKept.h, k.colour.data(), k.depth.data());
    else gxHostWriteEfb(kKept.left, kKept.top, kKept.w, kKept.h, k.colour.data(), k.depth.data());
}

// What comes after the put back: it may write into out what it reads.
using Step = std::function<void(Kept& k, bool later, std::vector<u32>& out)>;

void copyTexture(int left, int top, int w, int h, bool clear, std::vector<u32>& out) {
    std::vector<u8> tex(size_t(w) * h * 2);
    GXSetTexCopySrc(u16(left), u16(top), u16(w), u16(h));
    GXSetTexCopyDst(u16(w), u16(h), GX_TF_RGB565, GX_FALSE);
    GXCopyTex(tex.data(), clear ? GX_TRUE : GX_FALSE);
    for (size_t i = 0; i + 1 < tex.size(); i += 2) out.push_back(u32(tex[i]) | u32(tex[i + 1]) << 8);
}

struct Result {
    std::vector<u32> colour, depth, out;
    bool operator==(const Result&) const = default;
};

Result run(const Step& step, bool later) {
    setup2D();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    scene(0, -1.0f);
    Kept k;
    Result r;
    renderThrough(k, later, 1);
    step(k, later, r.out);
    scene(40, -300.0f);  // tested against the depths put back
    r.colour.resize(size_t(kGxEfbWidth) * kGxEfbHeight), r.depth.resize(r.colour.size());
    gxHostReadEfb(0, 0, kGxEfbWidth, kGxEfbHeight, r.colour.data(), r.depth.data());
    return r;
}

}  // namespace

// A put back held until something else uses the pixels under it leaves
// exactly the frame buffer (and what was read or copied out of it) that one
// written at once leaves, for any number of workers: whatever comes next
// draws over part of it or just beside it (triangles whose corners lie a
// fraction of a pixel off its edges), copies, clears, reads or writes part or
// all of it, resets, or renders through it again, reading back the rows drawn
// over since.
TEST(GxEfbHeld, SamePixelsAsAWriteAtOnce) {
    const u32 red = rgba(230, 20, 10), blue = rgba(10, 40, 220, 128);
    struct Case {
        const char* what;
        Step step;
    };
    const Case cases[] = {
        {"nothing", [](Kept&, bool, std::vector<u32>&) {}},
        {"a triangle over some of its rows",
         [&](Kept&, bool, std::vector<u32>&) { triangle(10, 100, 300, 120, 20, 140, red); }},
        {"triangles beside it in its rows",
         [&](Kept&, bool, std::vector<u32>&) {
             triangle(0, 70, kKept.left - 0.6f, 80, 2, 250, red);
             triangle(kRight + 0.6f, 70, 600, 80, 590, 250, red);
             triangle(0, 70, kKept.left - 9.0f, 80, 2, 250, red);
             triangle(kRight + 9.0f, 70, 600, 80, 590, 250, red);
         }},
        {"triangles just reaching its edges",
         [&](Kept&, bool, std::vector<u32>&) {
             triangle(0, 70, kKept.left + 0.6f, 80, 2, 250, red);
             triangle(kRight - 0.4f, 70, 600, 80, 590, 250, red);
             triangle(100, 0, 200, 0, 150, kKept.top + 0.55f, red);
             triangle(100, kBottom - 0.45f, 200, 470, 90, 470, red);
         }},
        {"triangles above and below it",
         [&](Kept&, bool, std::vector<u32>&) {
             triangle(100, 0, 200, 0, 150, kKept.top - 0.55f, red);
             triangle(100, kBottom + 0.55f, 200, 470, 90, 470, red);
         }},
        {"a quad over a corner", [&](Kept&, bool, std::vector<u32>&) { quad(10, 40, 50, 68, blue, -2.0f); }},
        {"quads beside it", [&](Kept&, bool, std::vector<u32>&) { quad(kRight + 1, 60, 400, 300, blue, -2.0f); }},
        {"a read of part of it into other buffers",
         [](Kept&, bool, std::vector<u32>& out) {
             out.resize(2 * 30 * 20);
             gxHostReadEfb(kKept.left + 10, kKept.top + 190, 30, 20, out.data(), out.data() + 600);
         }},
        {"pixel reads inside it",
         [](Kept&, bool, std::vector<u32>& out) {
             out.push_back(gxHostEfbPixel(kKept.left + 5, kKept.top + 7));
             out.push_back(gxHostEfbDepth(kKept.left + 200, kKept.top + 150));
         }},
        {"a write over part of it",
         [](Kept&, bool, std::vector<u32>&) {
             std::vector<u32> c(50 * 40), z(50 * 40);
             for (size_t i = 0; i < c.size(); ++i) c[i] = u32(i * 2654435761u), z[i] = u32(i * 40503u) & 0xFFFFFF;
             gxHostWriteEfb(kKept.left - 20, kKept.top + 100, 50, 40, c.data(), z.data());
         }},
        {"a clear of part of it",
         [](Kept&, bool, std::vector<u32>&) {
             gxHostClearEfb(kKept.left + 100, kKept.top - 10, 400, 30, GXColor{9, 8, 7, 6}, 0x123456, true, true);
         }},
        {"a colour clear of all of it",
         [](Kept&, bool, std::vector<u32>&) {
             gxHostClearEfb(0, 0, 640, 480, GXColor{9, 8, 7, 6}, 0x123456, true, false);
         }},
        {"a depth clear of all of it",
         [](Kept&, bool, std::vector<u32>&) {
             gxHostClearEfb(0, 0, 640, 480, GXColor{9, 8, 7, 6}, 0x800000, false, true);
         }},
        {"a clear of all of it",
         [](Kept&, bool, std::vector<u32>&) {
             gxHostClearEfb(kKept.left, kKept.top, kKept.w, kKept.h, GXColor{9, 8, 7, 6}, 0x800000, true, true);
         }},
        {"a clear beside it",
         [](Kept&, bool, std::vector<u32>&) {
             gxHostClearEfb(kRight, 0, 100, 300, GXColor{9, 8, 7, 6}, 0x800000, true, true);
         }},
        {"a texture copy of part of it", [](Kept&, bool, std::vector<u32>& out) { copyTexture(0, 0, 64, 64, false, out); }},
        {"a texture copy beside it, cleared",
         [](Kept&, bool, std::vector<u32>& out) { copyTexture(320, 100, 64, 32, true, out); }},
        {"a display copy",
         [](Kept&, bool, std::vector<u32>& out) {
             std::vector<u16> xfb(640 * 480);
             GXSetDispCopySrc(0, 0, 640, 480);
             GXSetDispCopyDst(640, 480);
             GXSetDispCopyYScale(1.0f);
             GXCopyDisp(xfb.data(), GX_FALSE);
             out.assign(xfb.begin(), xfb.end());
         }},
        {"a reset", [](Kept&, bool, std::vector<u32>&) { gxHostReset(); }},
        {"renders through it again, drawn over between",
         [&](Kept& k, bool later, std::vector<u32>& out) {
             renderThrough(k, later, 2);
             triangle(10, 100, 300, 120, 20, 140, red);  // some of its rows
             renderThrough(k, later, 3);
             quad(kRight - 3, kBottom - 5, 400, 300, blue, -2.0f);  // a corner
             triangle(0, 0, 30, 0, 0, 470, red);                      // beside it
             renderThrough(k, later, 4);
             copyTexture(kKept.left, kKept.top, 64, 64, false, out);
         }},
        {"held again from other buffers",
         [](Kept&, bool later, std::vector<u32>&) {
             Kept other;
             renderThrough(other, later, 5);
             gxHostSettleEfb();  // before the buffers go
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result first;
        for (int threads : {0, 4, 3}) {
            gxHostSetRasterThreads(threads);
            const Result atOnce = run(c.step, false);
            const Result held = run(c.step, true);
            EXPECT_TRUE(held == atOnce) << threads << " workers";
            if (threads == 0) first = atOnce;
            else EXPECT_TRUE(atOnce == first) << threads << " workers";
        }
    }
    gxHostSetRasterThreads(4);
}
