#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/sdk/gx/gx_test_util.h"

using namespace gxtest;

namespace {

struct Rect {
    int left, top, w, h;
    bool holds(int x, int y) const { return x >= left && x < left + w && y >= top && y < top + h; }
};

// Colour and depth of the whole frame buffer.
struct Frame {
    std::vector<u32> colour, depth;
    bool operator==(const Frame&) const = default;
};

Frame wholeFrame() {
    Frame f{std::vector<u32>(size_t(kGxEfbWidth) * kGxEfbHeight), std::vector<u32>(size_t(kGxEfbWidth) * kGxEfbHeight)};
    gxHostReadEfb(0, 0, kGxEfbWidth, kGxEfbHeight, f.colour.data(), f.depth.data());
    return f;
}

void scene(int from, f32 z0) {
    for (int i = from; i < from + 40; ++i)
        quad(f32((i * 37) % 600), f32((i * 53) % 450), f32((i * 37) % 600 + 60), f32((i * 53) % 450 + 35),
             rgba((i * 67) & 255, 255 - ((i * 29) & 255), (i * 13 + 90) & 255, 200), z0 - f32(i % 7));
}

}  // namespace

// A save, a clear and a restore of a rectangle with nothing queued (as a
// render to a texture through the frame buffer does them): a large one runs
// on the workers, each over its own rows, a small one on the caller; either
// way the save reads exactly the pixels there, leaving what lies outside the
// frame buffer as it was, the clear sets exactly the rectangle and the
// restore puts back exactly what it is given, with depth tests after it
// right, for any number of workers.
TEST(GxHostEfb, SaveClearRestoreWithNothingQueuedSameForAnyWorkers) {
    struct Case {
        Rect r;
        bool clear;
    };
    const Case cases[] = {
        {{0, 0, 256, 256}, true},      // a shadow's: the top left corner
        {{0, 0, 640, 528}, false},     // the whole frame buffer, saved without a clear
        {{-20, -9, 100, 80}, true},    // off the left and the top
        {{590, 500, 90, 60}, true},    // off the right and the bottom
        {{300, 200, 63, 64}, false},   // just under the size the workers take
        {{301, 199, 64, 64}, true},    // just at it, across band edges
        {{17, 33, 5, 7}, true},        // a few pixels
        {{-50, 10, 40, 10}, true},     // wholly outside: nothing changes
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.r.left << "," << k.r.top << " " << k.r.w << "x" << k.r.h);
        Frame firstBefore, firstAfter;
        for (int threads : {0, 4, 3, 2, 8}) {
            gxHostSetRasterThreads(threads);
            setup2D();
            GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
            scene(0, -1.0f);
            gxHostEfbPixel(0, 0);  // every triangle in: nothing queued from here on
            const Frame before = wholeFrame();
            const size_t n = size_t(k.r.w) * k.r.h;
            std::vector<u32> colour(n, 0xEEEEEEEE), depth(n, 0xEEEEEEEE);
            gxHostReadEfb(k.r.left, k.r.top, k.r.w, k.r.h, colour.data(), depth.data());
            int wrong = 0;
            for (int y = 0; y < k.r.h; ++y)
                for (int x = 0; x < k.r.w; ++x) {
                    const int fx = k.r.left + x, fy = k.r.top + y;
                    const bool inFrame = fx >= 0 && fx < kGxEfbWidth && fy >= 0 && fy < kGxEfbHeight;
                    const size_t f = size_t(fy) * kGxEfbWidth + fx, i = size_t(y) * k.r.w + x;
                    const u32 wantColour = inFrame ? before.colour[f] : 0xEEEEEEEEu;
                    const u32 wantDepth = inFrame ? before.depth[f] : 0xEEEEEEEEu;
                    if (colour[i] != wantColour || depth[i] != wantDepth) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << threads << " workers: the save";
            if (k.clear) {
                gxHostClearEfb(k.r.left, k.r.top, k.r.w, k.r.h, GXColor{255, 255, 255, 0}, 0xFFFFFF, true, true);
                const Frame cleared = wholeFrame();
                wrong = 0;
                for (int y = 0; y < kGxEfbHeight; ++y)
                    for (int x = 0; x < kGxEfbWidth; ++x) {
                        const size_t f = size_t(y) * kGxEfbWidth + x;
                        const bool in = k.r.holds(x, y);
                        if (cleared.colour[f] != (in ? 0x00FFFFFFu : before.colour[f]) ||
                            cleared.depth[f] != (in ? 0xFFFFFFu : before.depth[f]))
                            ++wrong;
                    }
                EXPECT_EQ(wrong, 0) << threads << " workers: the clear";
            }
            // Put back something else than was there, so each pixel shows whether it landed.
            std::vector<u32> put(n), putDepth(n);
            for (size_t i = 0; i < n; ++i) put[i] = colour[i] ^ 0x00A5C3E1u, putDepth[i] = (i * 2654435761u) & 0xFFFFFF;
            gxHostWriteEfb(k.r.left, k.r.top, k.r.w, k.r.h, put.data(), putDepth.data());
            const Frame restored = wholeFrame();
            wrong = 0;
            for (int y = 0; y < kGxEfbHeight; ++y)
                for (int x = 0; x < kGxEfbWidth; ++x) {
                    const size_t f = size_t(y) * kGxEfbWidth + x;
                    const size_t i = size_t(y - k.r.top) * k.r.w + size_t(x - k.r.left);
                    const bool in = k.r.holds(x, y);
                    if (restored.colour[f] != (in ? put[i] : before.colour[f]) ||
                        restored.depth[f] != (in ? putDepth[i] : before.depth[f]))
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0) << threads << " workers: the restore";
            scene(40, -300.0f);  // tested against the depths put back
            const Frame after = wholeFrame();
            if (threads == 0) {
                firstBefore = before, firstAfter = after;
                continue;
            }
            // The frames read back are the plain copy's (one thread's) too.
            EXPECT_TRUE(before == firstBefore) << threads << " workers";
            EXPECT_TRUE(after == firstAfter) << threads << " workers";
        }
    }
    gxHostSetRasterThreads(4);
}
