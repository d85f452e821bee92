// Triangles that draw nothing or next to nothing (slivers between pixel
// centres, ones just outside the scissor, ones touching one centre on an
// edge), which the queue and the set-up leave out early: each drawn on one
// thread (with the 256-bit set-up and the plain one) and with workers, against
// the pixel centres the top-left rule puts inside it, under every cull mode,
// on the specialised path and the general one.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "sdk/gx/gx_span_vector.h"
#include "tests/sdk/gx/gx_test_util.h"

using namespace gxtest;

namespace {

// Corners in sixteenths of a pixel (the rasterizer's grid).
struct Tri {
    const char* name;
    s64 x[3], y[3];
};

constexpr s64 P(s64 px, s64 sub = 0) { return px * 16 + sub; }

// The scissor box: columns [100, 500), rows [100, 400).
constexpr int kScLeft = 100, kScTop = 100, kScRight = 500, kScBottom = 400;

const Tri kFixtures[] = {
    {"between two columns of centres", {P(150, 9), P(151, 7), P(150, 12)}, {P(120), P(140), P(160)}},
    {"between two rows of centres", {P(200), P(260), P(230)}, {P(150, 9), P(150, 10), P(151, 7)}},
    {"a diagonal sliver passing between centres", {P(300, 9), P(340, 9), P(340, 10)}, {P(120), P(160), P(160)}},
    {"a corner on a centre", {P(120, 8), P(120, 13), P(120, 8)}, {P(200, 8), P(200, 8), P(200, 13)}},
    {"a left edge through one centre", {P(130, 8), P(130, 8), P(130, 15)}, {P(210, 2), P(210, 14), P(210, 8)}},
    {"a right edge through one centre", {P(140, 8), P(140, 8), P(140, 1)}, {P(210, 2), P(210, 14), P(210, 8)}},
    {"a top edge through one centre", {P(150, 2), P(150, 14), P(150, 8)}, {P(220, 8), P(220, 8), P(220, 15)}},
    {"a bottom edge through one centre", {P(160, 2), P(160, 14), P(160, 8)}, {P(220, 8), P(220, 8), P(220, 1)}},
    {"just left of the scissor", {P(90), P(99, 15), P(95)}, {P(200), P(210), P(230)}},
    {"across the scissor's left side by a sliver", {P(95), P(100, 9), P(97)}, {P(240), P(250), P(270)}},
    {"just right of the scissor", {P(500), P(510), P(505)}, {P(200), P(210), P(230)}},
    {"just above the scissor", {P(200), P(230), P(215)}, {P(90), P(99, 15), P(95)}},
    {"just below the scissor", {P(200), P(230), P(215)}, {P(400), P(410), P(420)}},
    {"across the scissor's bottom by a sliver", {P(250), P(280), P(265)}, {P(399, 9), P(405), P(420)}},
    {"corners in a line", {P(300), P(310), P(320)}, {P(300), P(310), P(320)}},
    {"an ordinary triangle", {P(200), P(260, 5), P(220, 3)}, {P(250), P(270, 7), P(300, 1)}},
};

s64 area(const Tri& t) { return (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]); }

bool covers(const Tri& t, int px, int py) { return centreCovered(t.x, t.y, px, py); }

// Whether the cull mode leaves the triangle out (clockwise on screen, y down, is a positive area).
bool culledBy(GXCullMode cull, const Tri& t) {
    const s64 a = area(t);
    return cull == GX_CULL_ALL || (cull == GX_CULL_BACK && a < 0) || (cull == GX_CULL_FRONT && a > 0);
}

// The frame (colour, then depth) after t is drawn white over a cleared frame.
std::vector<u32> drawnFrame(const Tri& t, GXCullMode cull, bool general) {
    GXSetCullMode(cull);
    // A second stage passing the colour on takes the general path, the same picture.
    GXSetNumTevStages(general ? 2 : 1);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE1, GX_PASSCLR);
    gxHostClearEfb(0, 0, 640, 480, GXColor{0, 0, 0, 255}, 0xFFFFFF, true, true);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    for (int i = 0; i < 3; ++i) {
        GXPosition3f32(static_cast<f32>(t.x[i]) / 16.0f, static_cast<f32>(t.y[i]) / 16.0f, -1);
        GXColor1u32(__builtin_bswap32(rgba(255, 255, 255)));
    }
    GXEnd();
    return frameColourAndDepth();
}

u64 checksum(const std::vector<u32>& v) {
    u64 sum = 0;
    for (u32 x : v) sum = sum * 1000003u + x;
    return sum;
}

TEST(GxDrawingNothing, EveryPixelAsTheTopLeftRuleGivesForAnyWorkers) {
    constexpr GXCullMode kCulls[] = {GX_CULL_NONE, GX_CULL_BACK, GX_CULL_FRONT, GX_CULL_ALL};
    std::vector<Tri> cases;
    for (const Tri& t : kFixtures) {
        cases.push_back(t);
        Tri turned = t;  // the other way round
        std::swap(turned.x[1], turned.x[2]), std::swap(turned.y[1], turned.y[2]);
        cases.push_back(turned);
    }
    std::vector<u64> sums[3];
    int drawnCases = 0;
    // One thread, workers, and one thread with vector rows off (the plain set-up even where wider exists).
    for (int w = 0; w < 3; ++w) {
        const int threads = w == 1 ? 4 : 0;
        gxi::setVectorRows(w != 2);
        gxHostSetRasterThreads(threads);
        setup2D();
        GXSetScissor(kScLeft, kScTop, kScRight - kScLeft, kScBottom - kScTop);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        for (size_t n = 0; n < cases.size(); ++n)
            for (GXCullMode cull : kCulls)
                for (bool general : {false, true}) {
                    const Tri& t = cases[n];
                    const std::vector<u32> frame = drawnFrame(t, cull, general);
                    sums[w].push_back(checksum(frame));
                    // Centres outside the corners' box are outside the triangle.
                    const s64 x0 = *std::min_element(t.x, t.x + 3) / 16, x1 = *std::max_element(t.x, t.x + 3) / 16;
                    const s64 y0 = *std::min_element(t.y, t.y + 3) / 16, y1 = *std::max_element(t.y, t.y + 3) / 16;
                    int wrong = 0, want = 0;
                    for (int py = 0; py < 480; ++py)
                        for (int px = 0; px < 640; ++px) {
                            const bool in = !culledBy(cull, t) && px >= kScLeft && px < kScRight && py >= kScTop &&
                                            py < kScBottom && px >= x0 && px <= x1 && py >= y0 && py <= y1 &&
                                            covers(t, px, py);
                            const u32 colour = frame[py * 640 + px], depth = frame[640 * 480 + py * 640 + px];
                            want += in;
                            wrong += colour != (in ? rgba(255, 255, 255) : rgba(0, 0, 0)) || (depth != 0xFFFFFF) != in;
                        }
                    drawnCases += want > 0;
                    EXPECT_EQ(wrong, 0) << t.name << (n % 2 ? " (turned)" : "") << ", cull " << cull
                                        << (general ? ", general path" : "") << ", " << threads << " workers"
                                        << (w == 2 ? ", vector rows off" : "");
                }
    }
    gxi::setVectorRows(true);
    EXPECT_EQ(sums[0], sums[1]);
    EXPECT_EQ(sums[0], sums[2]);
    // The fixtures' own check: some draw a pixel or more (the others draw none).
    EXPECT_GT(drawnCases, 0);
    gxHostSetRasterThreads(4);
}

}  // namespace
