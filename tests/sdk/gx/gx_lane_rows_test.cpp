// Short rows of small textured triangles shaded side by side, a row to a
// lane, give exactly the pixels and depths of the scalar loop, for every
// kind they take and any number of workers.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "sdk/gx/gx_span_vector.h"
#include "tests/sdk/gx/gx_test_util.h"

namespace {

using namespace gxtest;

struct LaneCase {
    const char* name;
    GXTevMode mode;
    GXBlendFactor src, dst;  // GX_BL_ONE, GX_BL_ZERO: no blending
    bool linear;
    GXTexWrapMode wrap;
    u32 size;  // texture width and height
    bool perspective;
    bool gouraud;  // each corner its own colour
    GXCompare zFunc;
    bool zWrite;
};

const LaneCase kCases[] = {
    {"modulate linear repeat", GX_MODULATE, GX_BL_ONE, GX_BL_ZERO, true, GX_REPEAT, 64, false, false, GX_LEQUAL, true},
    {"modulate linear repeat interpolated", GX_MODULATE, GX_BL_ONE, GX_BL_ZERO, true, GX_REPEAT, 16, false, true, GX_LESS, true},
    {"modulate linear clamp blended", GX_MODULATE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, true, GX_CLAMP, 16, false, false, GX_LESS, false},
    {"modulate linear clamp odd size blended interpolated", GX_MODULATE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, true, GX_CLAMP, 12, false, true, GX_LEQUAL, true},
    {"modulate nearest repeat added", GX_MODULATE, GX_BL_ONE, GX_BL_ONE, false, GX_REPEAT, 8, false, false, GX_GEQUAL, true},
    {"modulate nearest clamp odd size", GX_MODULATE, GX_BL_ONE, GX_BL_ZERO, false, GX_CLAMP, 12, false, false, GX_ALWAYS, true},
    {"modulate nearest repeat added interpolated", GX_MODULATE, GX_BL_ONE, GX_BL_ONE, false, GX_REPEAT, 16, false, true, GX_NEQUAL, true},
    {"replace linear clamp odd size blended", GX_REPLACE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, true, GX_CLAMP, 12, false, false, GX_GREATER, true},
    {"replace nearest repeat", GX_REPLACE, GX_BL_ONE, GX_BL_ZERO, false, GX_REPEAT, 16, false, false, GX_ALWAYS, false},
    {"replace linear repeat added", GX_REPLACE, GX_BL_ONE, GX_BL_ONE, true, GX_REPEAT, 32, false, true, GX_LEQUAL, false},
    {"modulate linear repeat in perspective", GX_MODULATE, GX_BL_ONE, GX_BL_ZERO, true, GX_REPEAT, 16, true, false, GX_LEQUAL, true},
    {"modulate linear clamp blended in perspective", GX_MODULATE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, true, GX_CLAMP, 16, true, true, GX_NEQUAL, true},
    {"modulate nearest repeat added in perspective", GX_MODULATE, GX_BL_ONE, GX_BL_ONE, false, GX_REPEAT, 8, true, true, GX_LESS, true},
    {"replace nearest clamp in perspective", GX_REPLACE, GX_BL_ONE, GX_BL_ZERO, false, GX_CLAMP, 16, true, false, GX_LEQUAL, true},
    {"modulate linear repeat one texel wide", GX_MODULATE, GX_BL_ONE, GX_BL_ZERO, true, GX_REPEAT, 1, false, false, GX_LEQUAL, true},
    {"modulate linear clamp two texels wide", GX_MODULATE, GX_BL_ONE, GX_BL_ZERO, true, GX_CLAMP, 2, false, false, GX_LEQUAL, true},
};

// A pattern of colours and depths under the triangles, for the blends and depth tests to meet.
void drawPattern() {
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    for (int i = 0; i < 8; ++i)
        quad(f32(i * 80), 0, f32(i * 80 + 100), 480, rgba(i * 30, 200 - i * 20, 90, 30 * i + 10), -f32(i * 120 + 5));
}

// One case's draw state over the pattern: its projection, texture (kept in
// store), depth test, blend and stage.
void prepareCase(const LaneCase& c, bool vector, int workers, std::vector<u8>& store, GXTexObj& obj) {
    gxi::setVectorRows(vector);
    gxHostSetRasterThreads(workers);
    setup2D();
    if (c.perspective) {
        Mtx44 proj;
        C_MTXPerspective(proj, 60.0f, 640.0f / 480.0f, 1.0f, 1.0e30f);
        GXSetProjection(proj, GX_PERSPECTIVE);
    }
    patternTexture(&obj, store, c.size, c.wrap, c.linear);
    drawPattern();
    GXSetZMode(GX_TRUE, c.zFunc, c.zWrite ? GX_TRUE : GX_FALSE);
    if (c.src != GX_BL_ONE || c.dst != GX_BL_ZERO) GXSetBlendMode(GX_BM_BLEND, c.src, c.dst, GX_LO_CLEAR);
    oneTextureStage(&obj, c.mode);
}

// Colour and depth of the whole frame after one case's drawing: small
// triangles (slivers with rows of no pixel or one, triangles up to a few
// dozen rows), some cut by the scissor, at depths near both ends of the
// range; in perspective some so far away that 1/w is all but zero.
std::vector<u32> render(const LaneCase& c, bool vector, int workers) {
    std::vector<u8> store;
    GXTexObj obj;
    prepareCase(c, vector, workers, store, obj);
    u32 seed = 77;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 900; ++i) {
        if (i % 300 == 0) GXSetScissor(0, 0, 640, 480);
        if (i % 300 == 150) GXSetScissor(101, 57, 333, 250);
        const u32 colour = rgba(rnd() & 255, rnd() & 255, rnd() & 255, i % 4 == 0 ? 255 : rnd() & 255);
        // Depths: near either end of the range now and then, else anywhere.
        const int band = i % 7;
        f32 x[3], y[3], z[3], s[3], t[3];
        const f32 x0 = f32(rnd() % 6300) / 10.0f, y0 = f32(rnd() % 4700) / 10.0f;
        const bool sliver = i % 5 == 0;
        const f32 w = sliver ? f32(rnd() % 20) / 10.0f : f32(rnd() % 160) / 10.0f;
        const f32 h = sliver ? f32(rnd() % 300) / 10.0f : f32(rnd() % 350) / 10.0f + 0.5f;
        x[0] = x0, y[0] = y0;
        x[1] = x0 + w, y[1] = y0 + f32(rnd() % 40) / 10.0f;
        x[2] = x0 + f32(int(rnd() % 200) - 100) / 10.0f, y[2] = y0 + h;
        for (int k = 0; k < 3; ++k) {
            z[k] = band == 0 ? -0.0001f * f32(rnd() % 4 + 1) : band == 1 ? -999.999f + 0.0001f * f32(rnd() % 4)
                                                                         : -f32(rnd() % 990 + 5);
            const f32 reach = i % 13 == 0 ? 1.0e6f : 3.0f;
            s[k] = (f32(rnd() % 2001) / 1000.0f - 1.0f) * reach;
            t[k] = (f32(rnd() % 2001) / 1000.0f - 1.0f) * reach;
        }
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        for (int k = 0; k < 3; ++k) {
            if (c.perspective) {
                // Eye space of the same screen place: x and y scaled with the distance.
                const f32 d = band == 2 ? 1.0e28f * f32(k + 1) : f32(rnd() % 60 + 2);
                const f32 sx = (x[k] / 320.0f - 1.0f) * 0.7698f, sy = (1.0f - y[k] / 240.0f) * 0.5774f;
                GXPosition3f32(sx * d, sy * d, -d);
            } else {
                GXPosition3f32(x[k], y[k], z[k]);
            }
            GXColor1u32(__builtin_bswap32(c.gouraud ? rgba(rnd() & 255, rnd() & 255, rnd() & 255, rnd() & 255) : colour));
            GXTexCoord2f32(s[k], t[k]);
        }
        GXEnd();
    }
    // Slivers a ten-thousandth of a pixel wide about the pixel centres, their
    // depth rising across them by most of the range: starting depths far
    // outside the range, some no longer exactly held in double lanes.
    if (!c.perspective) {
        GXSetScissor(0, 0, 640, 480);
        for (int i = 0; i < 40; ++i) {
            const f32 x = f32(20 + i * 15) + 0.49995f, y = f32(10 + i * 11);
            const f32 xs[3] = {x, x + 0.0001f, x + 0.00005f}, ys[3] = {y, y + 0.3f, y + f32(i % 7 + 2)};
            const f32 zs[3] = {-1.0f - f32(i), -990.0f + f32(i), -500.0f};
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            for (int k = 0; k < 3; ++k) {
                GXPosition3f32(xs[k], ys[k], zs[k]);
                GXColor1u32(__builtin_bswap32(rgba(200, 100 + k * 50, 50, 255)));
                GXTexCoord2f32(f32(k) * 0.3f, f32(i) * 0.1f);
            }
            GXEnd();
        }
    }
    return frameColourAndDepth();
}

// Both frames' colour and depth equal, else where they first differ.
void expectSameFrame(const std::vector<u32>& scalar, const std::vector<u32>& lanes) {
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < scalar.size(); ++i)
        if (scalar[i] != lanes[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at " << (first % (640 * 480)) % 640 << "," << (first % (640 * 480)) / 640
                          << (first >= 640 * 480 ? " (depth)" : " (colour)");
}

// How many of the frame's colours differ from the pattern drawn alone.
size_t pixelsOffThePattern(const std::vector<u32>& frame) {
    gxi::setVectorRows(false);
    gxHostSetRasterThreads(0);
    setup2D();
    drawPattern();
    std::vector<u32> pattern(640 * 480);
    gxHostReadEfb(0, 0, 640, 480, pattern.data(), nullptr);
    size_t changed = 0;
    for (size_t i = 0; i < pattern.size(); ++i) changed += frame[i] != pattern[i];
    return changed;
}

TEST(GxLaneRows, SamePixelsAsTheScalarLoop) {
    for (const LaneCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<u32> scalar = render(c, false, 0);
        for (int workers : {0, 4}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            const std::vector<u32> lanes = render(c, true, workers);
            expectSameFrame(scalar, lanes);
        }
        // The triangles drew: the frame is not the pattern alone.
        EXPECT_GT(pixelsOffThePattern(scalar), 3000u);
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// Colour and depth of the frame after one case's quads, drawn as quads or
// as their two triangles each: small quads (mostly narrower than a vector
// row, so their rows are all short; some wider, some bent in or crossed
// over, some of a half of no area), of one colour, four, or three equal and
// a fourth apart, some of alpha 0 over a half, some cut by the scissor.
std::vector<u32> renderQuads(const LaneCase& c, bool asTriangles, bool vector, int workers) {
    std::vector<u8> store;
    GXTexObj obj;
    prepareCase(c, vector, workers, store, obj);
    u32 seed = 91;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 700; ++i) {
        if (i % 350 == 0) GXSetScissor(0, 0, 640, 480);
        if (i % 350 == 175) GXSetScissor(93, 61, 377, 291);
        const f32 x0 = f32(rnd() % 6200) / 10.0f, y0 = f32(rnd() % 4600) / 10.0f;
        const f32 w = i % 9 == 0 ? f32(rnd() % 300) / 10.0f + 16.0f : f32(rnd() % 150) / 10.0f + 0.2f;
        const f32 h = f32(rnd() % 300) / 10.0f + 0.3f;
        f32 x[4] = {x0, x0 + w, x0 + w, x0}, y[4] = {y0, y0, y0 + h, y0 + h};
        for (int k = 0; k < 4; ++k) x[k] += f32(int(rnd() % 41) - 20) / 10.0f, y[k] += f32(int(rnd() % 41) - 20) / 10.0f;
        if (i % 17 == 4) std::swap(x[1], x[2]);                     // crossed over
        if (i % 19 == 6) x[3] = x[0], y[3] = y[0] + (y[2] - y[0]);  // bent in
        if (i % 23 == 8) x[3] = x[2], y[3] = y[2];                   // the second half of no area
        const u32 colour = rgba(rnd() & 255, rnd() & 255, rnd() & 255, i % 4 == 0 ? 0 : rnd() & 255);
        const u32 fourth = rgba(rnd() & 255, rnd() & 255, rnd() & 255, rnd() & 255);
        u32 colours[4];
        for (int k = 0; k < 4; ++k)
            colours[k] = !c.gouraud ? colour
                         : i % 3 == 0 ? (k == 3 ? fourth : colour)
                                      : rgba(rnd() & 255, rnd() & 255, rnd() & 255, rnd() & 255);
        f32 z[4], s[4], t[4], d[4];
        for (int k = 0; k < 4; ++k) {
            z[k] = -f32(rnd() % 990 + 5);
            d[k] = f32(rnd() % 60 + 2);
            s[k] = f32(rnd() % 2001) / 1000.0f - 1.0f;
            t[k] = f32(rnd() % 2001) / 1000.0f - 1.0f;
        }
        auto corner = [&](int k) {
            if (c.perspective) {
                const f32 sx = (x[k] / 320.0f - 1.0f) * 0.7698f, sy = (1.0f - y[k] / 240.0f) * 0.5774f;
                GXPosition3f32(sx * d[k], sy * d[k], -d[k]);
            } else {
                GXPosition3f32(x[k], y[k], z[k]);
            }
            GXColor1u32(__builtin_bswap32(colours[k]));
            GXTexCoord2f32(s[k], t[k]);
        };
        quadOrTriangles(asTriangles, corner);
    }
    return frameColourAndDepth();
}

// Colour and depth of the frame after one case's triangles whose texture
// coordinates are not numbers, infinite or all but the largest float at a
// corner (their samples' coordinates then not numbers or held at the
// bounds, for some pixels or all): small ones of short rows and wider ones.
std::vector<u32> renderOddCoordinates(const LaneCase& c, bool vector) {
    std::vector<u8> store;
    GXTexObj obj;
    prepareCase(c, vector, 0, store, obj);
    const f32 odd[] = {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                       -std::numeric_limits<f32>::infinity(), 3.0e38f};
    for (int i = 0; i < 64; ++i) {
        const f32 x0 = f32(12 + (i % 8) * 78) + 0.3f, y0 = f32(10 + (i / 8) * 58) + 0.6f;
        const f32 w = i % 2 ? 9.5f : 44.0f, h = i % 4 < 2 ? 11.0f : 40.0f;
        const f32 x[3] = {x0, x0 + w, x0 + w * 0.3f}, y[3] = {y0, y0 + 3.0f, y0 + h};
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        for (int k = 0; k < 3; ++k) {
            GXPosition3f32(x[k], y[k], -f32(10 + i));
            GXColor1u32(__builtin_bswap32(rgba(40 + k * 70, 200 - i, 90 + i, 255)));
            f32 s = 0.1f + 0.3f * f32(k), t = 0.7f - 0.2f * f32(k);
            if (k == i % 3) (i / 3 % 2 ? t : s) = odd[i / 6 % 4];
            GXTexCoord2f32(s, t);
        }
        GXEnd();
    }
    return frameColourAndDepth();
}

TEST(GxLaneRows, TextureCoordinatesNotNumbersOrInfiniteAsTheScalarLoop) {
    for (size_t k : {0u, 2u, 4u, 5u}) {
        const LaneCase& c = kCases[k];
        SCOPED_TRACE(c.name);
        const std::vector<u32> scalar = renderOddCoordinates(c, false);
        expectSameFrame(scalar, renderOddCoordinates(c, true));
        EXPECT_GT(pixelsOffThePattern(scalar), 1000u);
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// A quad's halves of short rows are set up straight for the lane routine:
// the same pixels and depths as its two triangles drawn by the scalar loop.
TEST(GxLaneRows, QuadsOfShortRowsAsTheirTrianglesByTheScalarLoop) {
    for (const LaneCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<u32> scalar = renderQuads(c, true, false, 0);
        for (int workers : {0, 4})
            for (bool asTriangles : {false, true}) {
                SCOPED_TRACE(testing::Message() << workers << " workers, as triangles " << asTriangles);
                const std::vector<u32> lanes = renderQuads(c, asTriangles, true, workers);
                expectSameFrame(scalar, lanes);
            }
        // The quads drew: the frame is not the pattern alone.
        EXPECT_GT(pixelsOffThePattern(scalar), 3000u);
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// The rows handed to the lane routine, n of them (py, xa and xb each an
// array at the very end of its buffer, a page no read may touch after it), shade exactly as
// each row handed over alone: whatever their number (one to sixteen, paired
// in lanes from nine on), their shorter end at the top or the bottom, or all
// of one length (every lane's pixel passing at each step, none held over),
// and rows not one after another (a worker's bands skipping the others');
// with 1/w stepped or of one value, and depths inside the range or running
// past either end of it.
TEST(GxLaneRows, RowsAtTheEndOfTheirBufferAsEachRowAlone) {
    using gxi::LanePlanes, gxi::LaneRowArrays, gxi::LaneRowsFn, gxi::RowBlend, gxi::RowSample, gxi::TexturedRows, gxi::laneRowsFn;
    struct Kind {
        bool replace;
        RowSample sample;
        bool affine, interpolated;
    };
    const Kind kinds[] = {{true, RowSample::kNearestPow2, true, false},
                          {false, RowSample::kLinearPow2, false, true},
                          {false, RowSample::kNearestClamp, true, false}};
    std::vector<u32> texels(8 * 8);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | u32(i * 0x0305C7u);
    TexturedRows r{};
    r.dz = s64(0.0007 * 16777215.0 * 65536.0);
    r.zTest = true, r.zWrite = true, r.zFunc = GX_LEQUAL;
    r.diw = 0.0001f, r.ds = 0.07f, r.dt = 0.011f;
    for (int k = 0; k < 4; ++k) r.mod[k] = u32(40 + 50 * k);
    r.texels = texels.data(), r.texW = r.texH = 8, r.texMaxX = r.texMaxY = 7, r.fw = r.fh = 8.0f;
    for (int k = 0; k < 4; ++k) r.dc[k] = s64(3000 + 1000 * k);
    struct Planes {
        f64 zBase;
        f32 iwDx, iwDy;
    };
    const Planes planes[] = {{0.3, 0.0001f, 0.0002f}, {0.995, 0.0f, 0.0f}, {-0.004, 0.0f, -0.0f}, {0.9999, 0.0001f, 0.0f}};
    // A page for each field of the rows, with nothing readable after it.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 6 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    s32* pageEnd[3];
    for (int f = 0; f < 3; ++f) {
        char* guard = static_cast<char*>(map) + (2 * f + 1) * page;
        ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
        pageEnd[f] = reinterpret_cast<s32*>(guard);
    }
    std::vector<u32> color(640 * 480), depth(640 * 480), colorAlone(640 * 480), depthAlone(640 * 480);
    for (const Planes& planesOf : planes) {
        for (const Kind& kind : kinds) {
            LanePlanes P{};
            P.zBase = planesOf.zBase, P.zDx = 0.0007, P.zDy = 0.0003, P.x0 = 100.0f, P.y0 = 30.0f;
            const f32 iw[3] = {1.0f, planesOf.iwDx, planesOf.iwDy}, s[3] = {0.1f, 0.07f, 0.03f}, t[3] = {0.2f, 0.011f, 0.05f};
            std::memcpy(P.iw, iw, sizeof(iw)), std::memcpy(P.s, s, sizeof(s)), std::memcpy(P.t, t, sizeof(t));
            for (int k = 0; k < 4; ++k) P.c[k][0] = f32(60 + 40 * k), P.c[k][1] = 0.5f, P.c[k][2] = -0.25f;
            const LaneRowsFn lanes = laneRowsFn(kind.replace, RowBlend::kNone, kind.sample, kind.affine, kind.interpolated);
            if (!lanes) GTEST_SKIP() << "no lane routine on this machine";
            for (int n = 1; n <= 16; ++n)
                for (int shape = 0; shape < 4; ++shape) {
                    SCOPED_TRACE(testing::Message() << "planes " << (&planesOf - planes) << ", kind " << (&kind - kinds) << ", "
                                                    << n << " rows, shape " << shape);
                    s32 *py = pageEnd[0] - n, *xa = pageEnd[1] - n, *xb = pageEnd[2] - n;
                    for (int i = 0; i < n; ++i) {
                        // Lengths 0-14 rising, falling, highest in the middle, or 1-7 all alike; a gap of 37 rows after the fifth.
                        const int len = shape == 0   ? i % 15
                                        : shape == 1 ? (n - 1 - i) % 15
                                        : shape == 2 ? std::min(i, n - 1 - i) * 3 % 15
                                                     : n % 7 + 1;
                        py[i] = 20 + i + (i >= 5 ? 37 : 0);
                        xa[i] = 90 + (i * 7) % 11;
                        xb[i] = xa[i] + len;
                    }
                    std::fill(color.begin(), color.end(), 0x11223344u), std::fill(depth.begin(), depth.end(), 0xFFFFFFu);
                    colorAlone = color, depthAlone = depth;
                    lanes(r, P, LaneRowArrays{py, xa, xb}, n, color.data(), depth.data());
                    for (int i = 0; i < n; ++i) {
                        const s32 one[3] = {py[i], xa[i], xb[i]};
                        lanes(r, P, LaneRowArrays{one, one + 1, one + 2}, 1, colorAlone.data(), depthAlone.data());
                    }
                    EXPECT_EQ(color, colorAlone);
                    EXPECT_EQ(depth, depthAlone);
                    size_t drawn = 0;
                    for (u32 c : color) drawn += c != 0x11223344u;
                    int want = 0;
                    for (int i = 0; i < n; ++i) want += xb[i] - xa[i];
                    EXPECT_EQ(drawn, size_t(want));
                }
        }
    }
    munmap(map, 6 * page);
}

// Nine rows, the tenth lane's worth taken by the row after the shorter end
// (the second at the top, or the second last): shaded as each row alone where
// that row alone starts far from the others, its depths past the top or the
// bottom of the range while theirs lie inside it, or all of them inside.
TEST(GxLaneRows, NineRowsWhosePairedRowAloneLeavesTheRange) {
    using gxi::LanePlanes, gxi::LaneRowArrays, gxi::LaneRowsFn, gxi::RowBlend, gxi::RowSample, gxi::TexturedRows, gxi::laneRowsFn;
    const LaneRowsFn lanes = laneRowsFn(false, RowBlend::kNone, RowSample::kLinearPow2, true, false);
    if (!lanes) GTEST_SKIP() << "no lane routine on this machine";
    std::vector<u32> texels(8 * 8);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | u32(i * 0x0305C7u);
    TexturedRows r{};
    r.dz = s64(0.0007 * 16777215.0 * 65536.0);
    r.zTest = true, r.zWrite = true, r.zFunc = GX_LEQUAL;
    r.ds = 0.07f, r.dt = 0.011f;
    for (int k = 0; k < 4; ++k) r.mod[k] = u32(40 + 50 * k);
    r.texels = texels.data(), r.texW = r.texH = 8, r.texMaxX = r.texMaxY = 7, r.fw = r.fh = 8.0f;
    struct Case {
        bool reversed;  // the shorter end at the bottom: the second last row paired
        f64 zDy;        // depth down the rows: the paired row's, 170 rows below, past the top, the bottom, or inside
        f32 iw, iwDy;   // 1/w (0: w taken as 0) and its step down the rows (+-0: of one value)
    };
    const Case cases[] = {{false, 0.004, 1.0f, 0.0f},   {true, 0.004, 1.0f, 0.0f},      {false, -0.004, 1.0f, -0.0f},
                          {true, -0.004, 1.0f, 0.0f},   {false, 0.0004, 1.0f, 0.0002f}, {true, -0.004, 1.0f, 0.0002f},
                          {false, 0.0004, 0.0f, 0.0f},  {true, 0.0004, 0.0f, -0.0f}};
    std::vector<u32> color(640 * 480), depth(640 * 480), colorAlone(640 * 480), depthAlone(640 * 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        LanePlanes P{};
        P.zBase = 0.5, P.zDx = 0.0007, P.zDy = c.zDy, P.x0 = 100.0f, P.y0 = 30.0f;
        const f32 iw[3] = {c.iw, 0.0f, c.iwDy}, s[3] = {0.1f, 0.07f, 0.03f}, t[3] = {0.2f, 0.011f, 0.05f};
        std::memcpy(P.iw, iw, sizeof(iw)), std::memcpy(P.s, s, sizeof(s)), std::memcpy(P.t, t, sizeof(t));
        s32 py[9], xa[9], xb[9];
        const int paired = c.reversed ? 7 : 1;
        for (int i = 0; i < 9; ++i) {
            py[i] = i == paired ? 200 : 20 + i;
            xa[i] = 90 + (i * 7) % 11;
            xb[i] = xa[i] + (c.reversed ? 11 - i : 2 + i);
        }
        std::fill(color.begin(), color.end(), 0x11223344u), std::fill(depth.begin(), depth.end(), 0xFFFFFFu);
        colorAlone = color, depthAlone = depth;
        lanes(r, P, LaneRowArrays{py, xa, xb}, 9, color.data(), depth.data());
        for (int i = 0; i < 9; ++i) {
            const s32 one[3] = {py[i], xa[i], xb[i]};
            lanes(r, P, LaneRowArrays{one, one + 1, one + 2}, 1, colorAlone.data(), depthAlone.data());
        }
        EXPECT_EQ(color, colorAlone);
        EXPECT_EQ(depth, depthAlone);
        // The paired row's depths: held at either end of the range where they leave it.
        const u32 first = depth[200 * 640 + xa[paired]];
        if (c.zDy == 0.004) {
            EXPECT_EQ(first, 0xFFFFFFu);
        } else if (c.zDy == -0.004) {
            EXPECT_EQ(first, 0u);
        }
    }
}

}  // namespace
