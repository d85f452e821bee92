// The queue's test of a triangle that draws nothing, made without branches,
// against the set-up's own (each corner snapped alone, then the area's and
// the pixel centres' tests): the same answer for every triangle, cull mode
// and winding, for corners on and off the grid's points, far out and not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sdk/gx/gx_raster_pool.h"

namespace {

using gxi::raster::RasterParams;
using gxi::raster::RasterPool;
using gxi::raster::ScreenVertex;

struct Corners {
    f32 x[3], y[3];
};

// What rasterize finds of the triangle before its set-up.
bool setUpDrawsNothing(const Corners& c, const RasterParams& p) {
    using namespace gxi::raster;
    const F64x2 g0 = snapToGrid(c.x[0], c.y[0]), g1 = snapToGrid(c.x[1], c.y[1]), g2 = snapToGrid(c.x[2], c.y[2]);
    return areaDrawsNothing(gridArea(g0, g1, g2), p) || missesCentres(g0, g1, g2);
}

bool queueDrawsNothing(const Corners& c, const RasterParams& p) {
    ScreenVertex v[3] = {};
    for (int i = 0; i < 3; ++i) v[i].x = c.x[i], v[i].y = c.y[i];
    return RasterPool::drawsNothing(&v[0], &v[1], &v[2], p);
}

constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

const Corners kFixtures[] = {
    {{150.5625f, 151.4375f, 150.75f}, {120, 140, 160}},            // between two columns of centres
    {{200, 260, 230}, {150.5625f, 150.625f, 151.4375f}},           // between two rows of centres
    {{120.5f, 120.8125f, 120.5f}, {200.5f, 200.5f, 200.8125f}},    // a corner on a centre
    {{130.5f, 130.5f, 130.9375f}, {210.125f, 210.875f, 210.5f}},   // an edge through one centre
    {{300, 310, 320}, {300, 310, 320}},                            // corners in a line
    {{200, 260.3125f, 220.1875f}, {250, 270.4375f, 300.0625f}},    // an ordinary triangle
    {{10.03125f, 10.0f, 10.09375f}, {7.46875f, 7.53125f, 7.5f}},   // corners between grid points, rounding halves
    {{-0.03125f, 0.03125f, -0.5f}, {-0.5f, 0.46875f, 0.5f}},       // about zero, negative halves
    {{-1.0e6f, 1.0e6f, 0.0f}, {-1.0e6f, -1.0e6f, 1.0e6f}},         // held to a million pixels
    {{-1.0e8f, 3.0e7f, 5.0f}, {2.0e8f, -7.0e7f, 9.0f}},            // beyond where the lanes snap: one at a time
    {{kNaN, 100, 120}, {100, kNaN, 130}},                          // not numbers: on the grid's origin
    {{kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}},
    {{std::numeric_limits<f32>::infinity(), 4, 9}, {2, -std::numeric_limits<f32>::infinity(), 9}},
};

TEST(GxQueueNothing, AsTheSetUpFindsForEveryCullModeAndWinding) {
    // The fixtures, then small triangles about pixel centres from a fixed sequence: slivers of
    // every kind, on and off the grid's points.
    std::vector<Corners> cases(std::begin(kFixtures), std::end(kFixtures));
    u32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int n = 0; n < 4000; ++n) {
        Corners c;
        const f32 cx = static_cast<f32>(next() % 64), cy = static_cast<f32>(next() % 64);
        // A sixteenth of a pixel is a grid point; a sixty-fourth lies between them.
        const f32 step = (n & 1) ? 1.0f / 16.0f : 1.0f / 64.0f;
        for (int i = 0; i < 3; ++i) {
            c.x[i] = cx + static_cast<f32>(static_cast<int>(next() % 49) - 24) * step;
            c.y[i] = cy + static_cast<f32>(static_cast<int>(next() % 49) - 24) * step;
        }
        cases.push_back(c);
    }
    int drawn = 0, nothing = 0;
    for (const Corners& base : cases)
        for (bool turned : {false, true}) {
            Corners c = base;
            if (turned) std::swap(c.x[1], c.x[2]), std::swap(c.y[1], c.y[2]);
            for (bool cullable : {false, true})
                for (u8 cull : {GX_CULL_NONE, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_ALL}) {
                    RasterParams p{};
                    p.cullable = cullable, p.cull = cull;
                    const bool want = setUpDrawsNothing(c, p);
                    ASSERT_EQ(queueDrawsNothing(c, p), want)
                        << "corners (" << c.x[0] << ", " << c.y[0] << ") (" << c.x[1] << ", " << c.y[1] << ") ("
                        << c.x[2] << ", " << c.y[2] << "), cullable " << cullable << ", cull " << int(cull);
                    (want ? nothing : drawn) += 1;
                }
        }
    // The cases' own check: both answers are given many times.
    EXPECT_GT(drawn, 1000);
    EXPECT_GT(nothing, 1000);
}

}  // namespace
