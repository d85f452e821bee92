// Triangle set-up and vertex transform: the rows each triangle covers, the
// unlit transform against the general one, and quads against their triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "sdk/gx/gx_raster_quad.h"
#include "sdk/gx/gx_span_vector.h"
#include "tests/sdk/gx/gx_test_util.h"

using namespace gxtest;

namespace {

// Vertex positions in sixteenths of a pixel (the rasterizer's own grid).
struct Tri {
    s64 x[3], y[3];
};

bool covers(const Tri& t, int px, int py) { return centreCovered(t.x, t.y, px, py); }

// Slivers, edges through pixel centres (along rows and columns), boxes wider
// than a screen, corners off the screen.
const Tri kShapes[] = {
    {{10 * 16 + 8, 30 * 16 + 8, 10 * 16 + 8}, {5 * 16 + 8, 5 * 16 + 8, 25 * 16 + 8}},
    {{100 * 16, 140 * 16 + 3, 101 * 16 + 5}, {20 * 16 + 1, 21 * 16 + 9, 90 * 16 + 15}},
    {{-500 * 16, 900 * 16, 200 * 16 + 7}, {-40 * 16 + 3, 100 * 16 + 11, 600 * 16 + 5}},
    {{300 * 16 + 8, 300 * 16 + 8, 420 * 16 + 1}, {12 * 16 + 8, 300 * 16 + 8, 150 * 16 + 8}},
    {{50 * 16 + 1, 51 * 16 + 15, 50 * 16 + 9}, {400 * 16 + 2, 400 * 16 + 3, 470 * 16 + 13}},
    {{0, 639 * 16 + 15, 320 * 16}, {479 * 16 + 8, 479 * 16 + 8, 1 * 16 + 8}},
    {{600 * 16 + 5, 20 * 16 + 9, 610 * 16 + 14}, {200 * 16 + 7, 201 * 16 + 2, 203 * 16 + 12}},
    {{200 * 16 + 4, 233 * 16 + 12, 216 * 16 + 8}, {100 * 16 + 8, 100 * 16 + 8, 140 * 16 + 3}},
};

void drawTri(const Tri& t, u32 colour) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    for (int i = 0; i < 3; ++i) {
        GXPosition3f32(static_cast<f32>(t.x[i]) / 16.0f, static_cast<f32>(t.y[i]) / 16.0f, -1);
        GXColor1u32(__builtin_bswap32(colour));
    }
    GXEnd();
}

// Pixels of the box around t (and a margin) drawn where, and only where, covers() says.
int wrongPixels(const Tri& t, int* inside) {
    const s64 x0 = std::min({t.x[0], t.x[1], t.x[2]}) / 16 - 2, x1 = std::max({t.x[0], t.x[1], t.x[2]}) / 16 + 2;
    const s64 y0 = std::min({t.y[0], t.y[1], t.y[2]}) / 16 - 2, y1 = std::max({t.y[0], t.y[1], t.y[2]}) / 16 + 2;
    int wrong = 0;
    for (int py = static_cast<int>(std::max<s64>(y0, 0)); py <= std::min<s64>(y1, 479); ++py)
        for (int px = static_cast<int>(std::max<s64>(x0, 0)); px <= std::min<s64>(x1, 639); ++px) {
            const bool want = covers(t, px, py);
            *inside += want;
            wrong += want != (gxHostEfbPixel(px, py) == rgba(255, 255, 255));
        }
    return wrong;
}

TEST(GxSetup, RowsCoverExactlyThePixelCentresInside) {
    std::vector<Tri> shapes(std::begin(kShapes), std::end(kShapes));
    // Small triangles on the sub-pixel grid: edges often pass exactly through pixel centres.
    u32 seed = 99;
    auto rnd = [&](u32 n) { return static_cast<s64>((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    for (int i = 0; i < 150; ++i) {
        Tri t;
        const s64 cx = 40 * 16 + rnd(560 * 16), cy = 40 * 16 + rnd(400 * 16), r = 16 + rnd(i % 3 ? 12 * 16 : 60 * 16);
        for (int k = 0; k < 3; ++k) t.x[k] = cx + rnd(2 * r) - r, t.y[k] = cy + rnd(2 * r) - r;
        if (i % 4 == 0) t.y[1] = t.y[0];  // an edge along a row
        shapes.push_back(t);
    }
    // Vector rows off: the rows are walked in 128-bit lanes even where wider ones exist.
    for (bool vector : {true, false})
        for (int threads : {0, 4}) {
            gxi::setVectorRows(vector);
            gxHostSetRasterThreads(threads);
            setup2D();
            int inside = 0;
            for (size_t n = 0; n < shapes.size(); ++n) {
                drawTri(shapes[n], rgba(255, 255, 255));
                EXPECT_EQ(wrongPixels(shapes[n], &inside), 0)
                    << "shape " << n << ", " << threads << " workers, vector rows " << vector;
                gxHostClearEfb(0, 0, 640, 480, GXColor{0, 0, 0, 255}, 0xFFFFFF, true, true);
            }
            EXPECT_GT(inside, 200000);
        }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// Slivers narrower than a pixel: their covered rows come with uncovered ones
// between them (the walk leaves those out of every group of four rows,
// wherever they lie in it), and rows that cross the workers' bands.
TEST(GxSetup, SliverRowsBetweenUncoveredOnesCoverExactlyThePixelCentresInside) {
    // A tip, then a far corner with a neighbour 1 to 15 sixteenths along the row or the column.
    struct Sliver {
        s64 x, y, dx, dy, along, across;
    };
    const Sliver slivers[] = {
        {20 * 16 + 3, 10 * 16 + 5, 37 * 16 + 5, 60 * 16, 3, 0},    {300 * 16, 50 * 16 + 8, -90 * 16 - 7, 41 * 16 + 3, 7, 0},
        {100 * 16 + 9, 15 * 16, 5 * 16 + 11, 130 * 16 + 1, 1, 0},  {400 * 16 + 1, 70 * 16, 150 * 16 + 3, 33 * 16 + 9, 0, 5},
        {600 * 16 + 15, 5 * 16, -13 * 16 - 9, 300 * 16 + 4, 15, 0}, {200 * 16, 250 * 16 + 2, 61 * 16 + 1, -27 * 16 - 11, 0, 9},
    };
    for (bool vector : {true, false})
        for (int threads : {0, 4}) {
            gxi::setVectorRows(vector);
            gxHostSetRasterThreads(threads);
            setup2D();
            for (size_t n = 0; n < std::size(slivers); ++n) {
                const Sliver& v = slivers[n];
                const Tri t = {{v.x, v.x + v.dx, v.x + v.dx + v.along}, {v.y, v.y + v.dy, v.y + v.dy + v.across}};
                // The fixture's own check: some row between two covered ones covers nothing.
                int first = -1, last = -1, covered = 0;
                for (int py = 0; py < 480; ++py) {
                    bool any = false;
                    for (int px = 0; px < 640 && !any; ++px) any = covers(t, px, py);
                    if (any) first = first < 0 ? py : first, last = py, ++covered;
                }
                ASSERT_GE(first, 0) << "sliver " << n;
                ASSERT_LT(covered, last - first + 1) << "sliver " << n << " has no uncovered row";
                drawTri(t, rgba(255, 255, 255));
                int inside = 0;
                EXPECT_EQ(wrongPixels(t, &inside), 0) << "sliver " << n << ", " << threads << " workers, vector rows " << vector;
                gxHostClearEfb(0, 0, 640, 480, GXColor{0, 0, 0, 255}, 0xFFFFFF, true, true);
            }
        }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// A perspective view of a textured, partly register-coloured strip through a
// texture matrix; drawn with the current matrix, or with the same matrix named
// by every vertex (which takes the general transform).
u64 drawStrip(bool perVertexIndex) {
    gxHostReset();
    Mtx44 proj;
    C_MTXPerspective(proj, 55.0f, 640.0f / 480.0f, 1.0f, 500.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    fullFrameView();
    Mtx model, rot;
    PSMTXIdentity(rot);
    rot[0][0] = rot[2][2] = 0.7648f, rot[0][2] = 0.6442f, rot[2][0] = -0.6442f;  // turned about y
    PSMTXTrans(model, 0.3f, -0.2f, -6.0f);
    PSMTXConcat(model, rot, model);
    GXLoadPosMtxImm(model, GX_PNMTX1);
    GXSetCurrentMtx(GX_PNMTX1);
    Mtx texMtx;
    PSMTXScale(texMtx, 1.5f, 0.75f, 1.0f);
    texMtx[0][3] = 0.125f, texMtx[1][3] = -0.3f, texMtx[0][1] = 0.2f, texMtx[2][0] = 0.05f, texMtx[2][3] = 0.2f;
    GXLoadTexMtxImm(texMtx, GX_TEXMTX2, GX_MTX3x4);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXClearVtxDesc();
    if (perVertexIndex) GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    // Colour from the register, alpha from the vertex.
    GXSetChanCtrl(GX_COLOR0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{200, 120, 60, 255});
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX1, GX_TEXMTX2);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    std::vector<u32> img(8 * 8);
    for (u32 i = 0; i < img.size(); ++i) img[i] = rgba((i * 37) & 255, (i * 11) & 255, (i * 5) & 255);
    std::vector<u8> store;
    GXTexObj tex;
    makeTexture(&tex, store, img.data(), 8, 8, GX_REPEAT);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE1, GX_BLEND);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    const int n = 24;
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 2 * n);
    for (int i = 0; i < 2 * n; ++i) {
        const f32 x = -2.5f + 5.0f * static_cast<f32>(i / 2) / (n - 1), y = i % 2 ? 1.3f : -1.1f;
        if (perVertexIndex) GXMatrixIndex1u8(GX_PNMTX1);
        GXPosition3f32(x, y, 0.4f * x * y);
        GXColor4u8(255, 255, 255, static_cast<u8>(120 + 5 * i));
        GXTexCoord2f32(x * 0.37f, y * 0.61f);
        GXTexCoord2f32(y * 1.7f, x * 0.9f + 0.05f);
    }
    GXEnd();
    u64 sum = 0;
    int drawn = 0;
    for (int py = 0; py < 480; ++py)
        for (int px = 0; px < 640; ++px) {
            const u32 p = gxHostEfbPixel(px, py);
            drawn += p != gxHostEfbPixel(0, 0);
            sum = sum * 1000003u + p + gxHostEfbDepth(px, py);
        }
    EXPECT_GT(drawn, 20000);
    return sum;
}

// Quads and triangles of every height, over and across the workers' bands,
// blended so the order of writes to each pixel shows.
u64 drawBands(int threads) {
    gxHostSetRasterThreads(threads);
    setup2D();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    u32 seed = 7;
    auto rnd = [&](u32 n) { return static_cast<f32>(((seed = seed * 1103515245u + 12345u) >> 8) % n); };
    for (int i = 0; i < 400; ++i) {
        const f32 x = rnd(600), y = rnd(470), h = i % 5 == 0 ? rnd(480) : rnd(30) + 0.5f;
        const u32 colour = rgba(40 + i % 200, (i * 7) & 255, (i * 13) & 255, 60 + i % 190);
        if (i % 2) {
            quad(x, y, x + rnd(40) + 1.25f, y + h, colour, -1.0f - rnd(500));
        } else {
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            GXPosition3f32(x, y, -1.0f - rnd(500));
            GXColor1u32(__builtin_bswap32(colour));
            GXPosition3f32(x + rnd(60) - 30.0f, y + h, -1.0f - rnd(500));
            GXColor1u32(__builtin_bswap32(colour));
            GXPosition3f32(x + rnd(60), y + rnd(20), -1.0f - rnd(500));
            GXColor1u32(__builtin_bswap32(colour ^ 0x00300000u));
            GXEnd();
        }
    }
    u64 sum = 0;
    for (int py = 0; py < 480; ++py)
        for (int px = 0; px < 640; ++px) sum = sum * 1000003u + gxHostEfbPixel(px, py) + gxHostEfbDepth(px, py);
    return sum;
}

TEST(GxSetup, SamePictureForEveryWorkerCount) {
    const u64 single = drawBands(0);
    for (int threads : {2, 5, 6, 8}) EXPECT_EQ(drawBands(threads), single) << threads << " workers";
    gxHostSetRasterThreads(4);
}

// Triangles of one colour alone (in runs, broken by other colours and by
// zeros), short rows and long, at slanted depths over each other, under each
// blend and depth mode the specialised rows take: the specialised set-up
// (which forms no coordinate or 1/w planes for them and keeps a thread's last
// colour's bytes) and rows (four pixels at a time where they write over the
// pixel) give the pixels and depths of the table-driven ones, on one thread
// and with workers, with vector rows and without. (Interpolated colours step
// in fixed point along the specialised rows, the table-driven ones do not:
// those are compared elsewhere.)
TEST(GxSetup, TrianglesOfTheColourAloneDrawAsTheGeneralPathDrawsThem) {
    struct Case {
        GXBlendMode mode;
        GXBlendFactor src, dst;
        GXBool test;
        GXCompare func;
        GXBool write;
    };
    const Case cases[] = {
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_TRUE, GX_LEQUAL, GX_TRUE},
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_TRUE, GX_LESS, GX_TRUE},
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_TRUE, GX_GREATER, GX_FALSE},
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_TRUE, GX_EQUAL, GX_TRUE},
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_TRUE, GX_GEQUAL, GX_TRUE},
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_TRUE, GX_NEQUAL, GX_FALSE},
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_FALSE, GX_NEVER, GX_TRUE},
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_FALSE, GX_ALWAYS, GX_FALSE},
        {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_TRUE, GX_LEQUAL, GX_TRUE},
        {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_TRUE, GX_LEQUAL, GX_TRUE},
        {GX_BM_BLEND, GX_BL_INVDSTCLR, GX_BL_ZERO, GX_TRUE, GX_LEQUAL, GX_TRUE},
    };
    auto render = [](const Case& c, bool general, int threads) {
        gxHostSetRasterThreads(threads);
        setup2D();
        for (int i = 0; i < 8; ++i) quad(f32(i * 80), 0, f32(i * 80 + 90), 480, rgba(i * 30, 200 - i * 20, 90, 40 * i));
        GXSetZMode(c.test, c.func, c.write);
        GXSetBlendMode(c.mode, c.src, c.dst, GX_LO_CLEAR);
        // A second stage passing the colour on takes the table-driven path, the same picture.
        GXSetNumTevStages(general ? 2 : 1);
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE1, GX_PASSCLR);
        u32 seed = 41;
        auto rnd = [&](u32 n) { return static_cast<f32>(((seed = seed * 1103515245u + 12345u) >> 8) % n); };
        constexpr int kTriangles = 400;
        f32 last[3][3] = {};
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * kTriangles);
        for (int n = 0; n < kTriangles; ++n) {
            const int run = n / 5;
            // Each run's colour a channel or two away from the run before.
            const u32 one = run % 7 == 0 ? 0u
                                         : rgba(100 + (run & 1), 60 + (run >> 1 & 1), 200 + (run >> 2 & 1),
                                                255 - 60 * (run >> 3 & 3));
            const f32 cx = 40 + rnd(560), cy = 40 + rnd(400), r = n % 4 == 0 ? 40.0f : 7.0f;
            for (int k = 0; k < 3; ++k) {
                // Every sixth triangle again over the one before: depths equal to those stored.
                if (n % 6 != 5) last[k][0] = cx + rnd(u32(2 * r)) - r, last[k][1] = cy + rnd(u32(2 * r)) - r, last[k][2] = -1.0f - rnd(900);
                GXPosition3f32(last[k][0], last[k][1], last[k][2]);
                GXColor1u32(__builtin_bswap32(one));
            }
        }
        GXEnd();
        return frameColourAndDepth();
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<u32> want = render(cases[i], true, 0);
        for (bool vector : {true, false})
            for (int threads : {0, 4}) {
                gxi::setVectorRows(vector);
                EXPECT_EQ(render(cases[i], false, threads), want)
                    << "case " << i << ", " << threads << " workers, vector rows " << vector;
            }
        gxi::setVectorRows(true);
    }
    gxHostSetRasterThreads(4);
}

TEST(GxSetup, UnlitTransformMatchesTheGeneralOne) {
    const u64 general = drawStrip(true);
    EXPECT_EQ(drawStrip(false), general);
}

// How a table of perspective quads is set up: which vertex path their corners take.
enum QuadSetup {
    kQuadOneColourOneCoord,  // one vertex colour, one coordinate set passed as it is
    kQuadWideViewport,       // the same through a viewport so wide that screen positions are held in bounds
    kQuadTableDriven,        // as the first, drawn by the table-driven rows (two stages)
    kQuadTwoColours,         // a second colour channel and a texture matrix
    kQuadSwitchMidway,       // the coordinates take a texture matrix from each quad's third corner on
    kQuadMoveMidway,         // as the first, its position matrix moved from each quad's third corner on
    kQuadOtherCalls,         // as the first, corners 1, 2 and 3 sending one attribute each by another call
    kQuadOtherCallsBlended,  // the same blended by the colours' alpha
};

struct QuadCorner {
    f32 x, y, z, s, t;
    u8 shade;
};

void quadState(QuadSetup setup) {
    Mtx44 proj;
    C_MTXPerspective(proj, 60.0f, 640.0f / 480.0f, 1.0f, 300.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    fullFrameView();
    if (setup == kQuadWideViewport) GXSetViewport(-200000.0f, -150000.0f, 400640.0f, 300480.0f, 0, 1);
    Mtx texMtx;
    PSMTXScale(texMtx, 1.25f, 0.5f, 1.0f);
    texMtx[0][3] = 0.3f, texMtx[1][0] = 0.1f;
    GXLoadTexMtxImm(texMtx, GX_TEXMTX1, GX_MTX2x4);
    GXSetCullMode(GX_CULL_BACK);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    directPositionColour();
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    const bool two = setup == kQuadTwoColours;
    GXSetNumChans(two ? 2 : 1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR1A1, GXColor{90, 160, 30, 200});
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, two ? GX_TEXMTX1 : GX_IDENTITY);
    GXSetNumTevStages(setup == kQuadOneColourOneCoord || setup == kQuadWideViewport || setup == kQuadMoveMidway ||
                              setup == kQuadOtherCalls || setup == kQuadOtherCallsBlended
                          ? 1
                          : 2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    if (two) {
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1);
        GXSetTevOp(GX_TEVSTAGE1, GX_PASSCLR);
    } else {
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE1, GX_MODULATE);
    }
    if (setup == kQuadOtherCallsBlended) GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    else GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
}

void sendCorner(const QuadCorner& c, QuadSetup setup, int corner) {
    if (setup == kQuadSwitchMidway && (corner == 0 || corner == 2))
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, corner == 2 ? GX_TEXMTX1 : GX_IDENTITY);
    if (setup == kQuadMoveMidway && (corner == 0 || corner == 2)) {
        Mtx m;
        PSMTXTrans(m, corner == 2 ? 0.4f : 0.0f, corner == 2 ? -0.3f : 0.0f, corner == 2 ? 0.25f : 0.0f);
        GXLoadPosMtxImm(m, GX_PNMTX0);
    }
    static const u8 kColours[4][4] = {{200, 40, 90, 255}, {10, 250, 120, 255}, {255, 255, 0, 255}, {60, 60, 200, 255}};
    const bool other = setup == kQuadOtherCalls || setup == kQuadOtherCallsBlended;
    if (other) GXSetArray(GX_VA_CLR0, kColours, 4);
    if (other && corner == 1) GXPosition3s16(s16(c.x), s16(c.y), s16(c.z));
    else GXPosition3f32(c.x, c.y, c.z);
    if (other && corner == 2) GXColor1x8(c.shade & 3);
    else if (setup == kQuadOtherCallsBlended)  // every byte its own, so none can stand in for another
        GXColor4u8(c.shade, static_cast<u8>(c.shade * 5 + 17), static_cast<u8>(255 - c.shade), static_cast<u8>(c.shade | 0x40));
    else GXColor4u8(c.shade, 255, static_cast<u8>(255 - c.shade), 255);
    if (other && corner == 3) GXTexCoord2s16(s16(c.s * 4.0f), s16(c.t * 4.0f));
    else GXTexCoord2f32(c.s, c.t);
}

// The quads drawn as quads, or each as its triangles (a, b, c) and (a, c, d)
// with every corner sent under the state it has in the quad; each on its own
// or all in one run.
u64 drawQuadTable(QuadSetup setup, bool asTriangles, int threads, bool oneRun = false) {
    gxHostSetRasterThreads(threads);
    gxHostReset();
    quadState(setup);
    std::vector<u32> img(16 * 16);
    for (u32 i = 0; i < img.size(); ++i) img[i] = rgba((i * 29) & 255, (i * 7) & 255, 255 - (i & 255));
    std::vector<u8> store;
    GXTexObj tex;
    makeTexture(&tex, store, img.data(), 16, 16, GX_REPEAT);
    GXInitTexObjLOD(&tex, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    u32 seed = 11;
    auto rnd = [&](f32 lo, f32 hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<f32>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < 120; ++i) {
        // Most lie in view; some cross the near plane, some reach far past the screen's edges.
        const bool nearCut = i % 9 == 4, wide = i % 13 == 6;
        const f32 z = nearCut ? rnd(-4.0f, -1.5f) : rnd(-60.0f, -4.0f);
        const f32 cx = rnd(0.6f * z, -0.6f * z), cy = rnd(0.45f * z, -0.45f * z);
        const f32 r = nearCut ? rnd(0.5f, 2.0f) : wide ? -z * rnd(3.0f, 12.0f) : -z * rnd(0.01f, 0.1f);
        QuadCorner q[4];
        const f32 dx[4] = {-1, 1, 1, -1}, dy[4] = {1, 1, -1, -1};
        for (int k = 0; k < 4; ++k) {
            q[k].x = cx + dx[k] * r + rnd(-0.3f, 0.3f) * r;
            q[k].y = cy + dy[k] * r + rnd(-0.3f, 0.3f) * r;
            q[k].z = nearCut ? z + rnd(-1.5f, 1.5f) : wide ? z - 5.0f : z + rnd(-0.2f, 0.2f) * r;
            q[k].s = q[k].x * 0.3f + rnd(-1, 1), q[k].t = q[k].y * 0.3f;
            q[k].shade = static_cast<u8>(i * 37 + k * (i % 3) * 50);
        }
        if (!oneRun || i == 0) GXBegin(asTriangles ? GX_TRIANGLES : GX_QUADS, GX_VTXFMT0, oneRun ? 720 : 6);
        if (!asTriangles) {
            for (int k = 0; k < 4; ++k) sendCorner(q[k], setup, k);
        } else {
            for (int k : {0, 1, 2, 0, 2, 3}) sendCorner(q[k], setup, k);
        }
        if (!oneRun || i == 119) GXEnd();
    }
    u64 sum = 0;
    int drawn = 0;
    for (int py = 0; py < 480; ++py)
        for (int px = 0; px < 640; ++px) {
            drawn += gxHostEfbDepth(px, py) != 0xFFFFFF;
            sum = sum * 1000003u + gxHostEfbPixel(px, py) + gxHostEfbDepth(px, py);
        }
    EXPECT_GT(drawn, 30000);
    return sum;
}

TEST(GxSetup, QuadsDrawAsTheirTwoTriangles) {
    for (QuadSetup setup :
         {kQuadOneColourOneCoord, kQuadWideViewport, kQuadTableDriven, kQuadTwoColours, kQuadSwitchMidway,
          kQuadMoveMidway, kQuadOtherCalls, kQuadOtherCallsBlended}) {
        const u64 triangles = drawQuadTable(setup, true, 0);
        for (int threads : {0, 4})
            for (bool oneRun : {false, true})
                EXPECT_EQ(drawQuadTable(setup, false, threads, oneRun), triangles) << setup << ", " << threads << ", " << oneRun;
    }
    gxHostSetRasterThreads(4);
}

// Quads of every shape on the sub-pixel grid: convex, bent in, crossed over,
// a half of no area or both, along the rows and columns, off the screen's
// edges, tall across the bands; textured, one colour or four (some of alpha 0
// where no depth is written), blended and depth-tested.
struct QuadShape {
    f32 x[4], y[4];
};

std::vector<QuadShape> quadShapes() {
    std::vector<QuadShape> shapes = {
        {{10.5f, 30.5f, 30.5f, 10.5f}, {5.5f, 5.5f, 25.5f, 25.5f}},                   // edges through pixel centres
        {{100.0f, 140.1875f, 120.5f, 101.3125f}, {20.0625f, 21.5625f, 70.0f, 90.9375f}},
        {{200.0f, 260.0f, 215.0f, 250.0f}, {100.0f, 100.0f, 120.0f, 160.0f}},          // crossed over
        {{300.0f, 340.0f, 310.0f, 300.0f}, {200.0f, 200.0f, 210.0f, 240.0f}},          // bent in at the third corner
        {{400.0f, 440.0f, 440.0f, 440.0f}, {50.0f, 50.0f, 80.0f, 80.0f}},              // the second half of no area
        {{50.0f, 50.0f, 50.0f, 90.0f}, {300.0f, 300.0f, 340.0f, 340.0f}},              // the first half of no area
        {{60.0f, 70.0f, 80.0f, 90.0f}, {400.0f, 400.0f, 400.0f, 400.0f}},              // a line
        {{-50.0f, 700.0f, 690.0f, -40.0f}, {-30.0f, -20.0f, 510.0f, 500.0f}},          // over the whole screen
        {{600.0f, 660.25f, 650.0f, 610.5f}, {450.0f, 452.0f, 495.0f, 470.0f}},         // off the bottom right
        {{320.0f, 321.0f, 321.0f, 320.0f}, {0.0f, 0.0f, 480.0f, 480.0f}},              // one column, every band
        {{500.0625f, 520.9375f, 520.9375f, 500.0625f}, {19.5f, 19.5f, 40.5f, 40.5f}},  // rows at a band's edges
        {{250.0f, 230.0f, 250.0f, 270.0f}, {300.0f, 330.0f, 360.0f, 330.0f}},          // a diamond
    };
    u32 seed = 5;
    auto rnd = [&](u32 n) { return static_cast<s32>(((seed = seed * 1103515245u + 12345u) >> 8) % n); };
    for (int i = 0; i < 300; ++i) {
        QuadShape q;
        const s32 cx = 16 * 20 + rnd(600 * 16), cy = 16 * 10 + rnd(460 * 16), r = 8 + rnd(i % 4 ? 12 * 16 : 80 * 16);
        const s32 dx[4] = {-1, 1, 1, -1}, dy[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            // Mostly near a rectangle's corners, some far off them.
            const s32 jitter = i % 5 == 0 ? 2 * r : r / 3 + 1;
            q.x[k] = static_cast<f32>(cx + dx[k] * r + rnd(2 * jitter) - jitter) / 16.0f;
            q.y[k] = static_cast<f32>(cy + dy[k] * r + rnd(2 * jitter) - jitter) / 16.0f;
        }
        if (i % 7 == 3) q.y[1] = q.y[0];  // an edge along the rows
        if (i % 11 == 5) q.x[3] = q.x[0];  // and along the columns
        shapes.push_back(q);
    }
    return shapes;
}

// exactView: a 512 x 256 view whose transform gives every position a
// multiple of 1/32 pixel exactly, so corners land halfway between grid steps.
// run: one-colour quads share their colour in runs of that many, each run's
// colour one channel away from the run before, and every fifth run (the
// first too) of zeros.
u64 drawQuadShapes(const std::vector<QuadShape>& shapes, bool asTriangles, GXCullMode cull, bool oneColour,
                   bool exactView = false, u32 run = 1) {
    setup2D();
    if (exactView) {
        Mtx44 proj;
        C_MTXOrtho(proj, 0, 256, 0, 512, 0, 1000);
        GXSetProjection(proj, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, 512, 256, 0, 1);
    }
    std::vector<u8> store;
    GXTexObj tex;
    patternTexture(&tex, store, 16, GX_REPEAT, true);
    oneTextureStage(&tex, GX_MODULATE);
    GXSetCullMode(cull);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const QuadShape& q = shapes[i];
        // Some with no depth written, so a colour of alpha 0 leaves nothing.
        GXSetZMode(GX_TRUE, GX_LEQUAL, i % 3 == 0 ? GX_FALSE : GX_TRUE);
        auto corner = [&](int k) {
            GXPosition3f32(q.x[k], q.y[k], -1.0f - static_cast<f32>((i * 37 + k * 11) % 400));
            const u32 n = static_cast<u32>(i) / run;
            u8 ch[4];
            for (u32 c = 0; c < 4; ++c) ch[c] = n % 5 == 0 ? 0 : static_cast<u8>(30 + 40 * c + 9 * ((n + 3 - c) / 4));
            if (oneColour && run > 1) GXColor4u8(ch[0], ch[1], ch[2], ch[3]);
            else if (oneColour) GXColor4u8(static_cast<u8>(40 + n % 200), static_cast<u8>(n * 7), 200, n % 4 == 0 ? 0 : 180);
            else GXColor4u8(static_cast<u8>(60 * k + n), static_cast<u8>(n * 5), static_cast<u8>(255 - 50 * k), 150 + 30 * k);
            GXTexCoord2f32(q.x[k] / 23.0f, q.y[k] / 17.0f);
        };
        quadOrTriangles(asTriangles, corner);
    }
    u64 sum = 0;
    for (int py = 0; py < 480; ++py)
        for (int px = 0; px < 640; ++px) sum = sum * 1000003u + gxHostEfbPixel(px, py) + gxHostEfbDepth(px, py);
    return sum;
}

// Corners halfway between grid steps (odd multiples of 1/32 pixel), either
// side of 0, are snapped away from zero as a triangle's corners are.
TEST(GxSetup, QuadsOfCornersBetweenGridStepsDrawAsTheirTwoTriangles) {
    std::vector<QuadShape> shapes = {
        {{10.03125f, 40.96875f, 41.03125f, 9.96875f}, {5.03125f, 4.96875f, 30.03125f, 29.96875f}},
        {{-0.03125f, 20.09375f, 19.90625f, -0.09375f}, {-0.03125f, 0.03125f, 19.96875f, 20.03125f}},
        {{-30.53125f, 60.46875f, 59.53125f, -29.46875f}, {100.03125f, 99.96875f, 140.53125f, 141.46875f}},
        {{400.5f, 511.96875f, 500.03125f, 380.15625f}, {-10.03125f, 100.5f, 255.96875f, 250.03125f}},
    };
    u32 seed = 9;
    auto rnd = [&](u32 n) { return static_cast<s32>(((seed = seed * 1103515245u + 12345u) >> 8) % n); };
    for (int i = 0; i < 200; ++i) {
        QuadShape q;
        const s32 cx = rnd(560 * 32) - 24 * 32, cy = rnd(300 * 32) - 22 * 32, r = 16 + rnd(i % 3 ? 20 * 32 : 90 * 32);
        const s32 dx[4] = {-1, 1, 1, -1}, dy[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            // Most corners an odd number of 1/32 steps: halfway between two grid positions.
            q.x[k] = static_cast<f32>((cx + dx[k] * r + rnd(r / 2 + 1)) | (k == 3 ? 0 : 1)) / 32.0f;
            q.y[k] = static_cast<f32>((cy + dy[k] * r + rnd(r / 2 + 1)) | (k == 1 ? 0 : 1)) / 32.0f;
        }
        shapes.push_back(q);
    }
    for (bool vector : {true, false}) {
        gxi::setVectorRows(vector);
        for (GXCullMode cull : {GX_CULL_NONE, GX_CULL_BACK}) {
            gxHostSetRasterThreads(0);
            const u64 triangles = drawQuadShapes(shapes, true, cull, false, true);
            for (int threads : {0, 4}) {
                gxHostSetRasterThreads(threads);
                EXPECT_EQ(drawQuadShapes(shapes, false, cull, false, true), triangles)
                    << "cull " << cull << ", " << threads << " workers, vector rows " << vector;
            }
        }
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// Corners snapped four at a time (as quads are, and triangles where they are
// queued and culled) land where each snapped alone lands, bit for bit:
// halfway between grid steps either side of 0, not a number, and far out.
TEST(GxSetup, CornersSnappedTogetherLandWhereEachAloneDoes) {
    struct Position {
        f32 x, y;
    };
    const f32 nan = __builtin_nanf("");
    const Position sets[][4] = {
        {{10.03125f, 5.03125f}, {40.96875f, 4.96875f}, {-0.03125f, -0.09375f}, {-30.53125f, 140.53125f}},
        {{0.0f, -0.0f}, {-0.03125f, 0.03125f}, {0.015625f, -0.015625f}, {0.046875f, -0.046875f}},
        {{nan, 3.0f}, {3.0f, nan}, {-nan, -nan}, {639.96875f, 479.96875f}},
        {{1.0e6f, -1.0e6f}, {67108860.0f, 2.5f}, {-67108870.0f, 1.0f}, {3.0e7f, -2.9999e7f}},
        {{1.0e9f, 1.0f}, {2.0f, 2.0f}, {3.03125f, 4.03125f}, {5.0f, 6.0f}},
    };
    for (const auto& set : sets) {
        gxi::raster::F64x2 together[4];
        gxi::raster::snapCorners(set, together);
        for (int i = 0; i < 4; ++i) {
            const gxi::raster::F64x2 alone = gxi::raster::snapToGrid(set[i].x, set[i].y);
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(std::bit_cast<u64>(together[i][k]), std::bit_cast<u64>(alone[k]))
                    << set[i].x << " " << set[i].y << " " << k << ": " << together[i][k] << " " << alone[k];
        }
    }
}

TEST(GxSetup, QuadsOfEveryShapeDrawAsTheirTwoTriangles) {
    const std::vector<QuadShape> shapes = quadShapes();
    for (bool vector : {true, false}) {
        gxi::setVectorRows(vector);
        for (GXCullMode cull : {GX_CULL_NONE, GX_CULL_BACK, GX_CULL_FRONT})
            for (bool oneColour : {true, false}) {
                gxHostSetRasterThreads(0);
                const u64 triangles = drawQuadShapes(shapes, true, cull, oneColour);
                for (int threads : {0, 4, 3}) {
                    gxHostSetRasterThreads(threads);
                    EXPECT_EQ(drawQuadShapes(shapes, false, cull, oneColour), triangles)
                        << "cull " << cull << ", one colour " << oneColour << ", " << threads << " workers, vector rows "
                        << vector;
                }
            }
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// Runs of quads of one colour (a thread keeps the bytes of its last quad's
// colour for the next), broken by other colours and by zeros: drawn as
// their two triangles are, for any workers.
TEST(GxSetup, RunsOfQuadsOfOneColourDrawAsTheirTwoTriangles) {
    const std::vector<QuadShape> shapes = quadShapes();
    for (bool vector : {true, false}) {
        gxi::setVectorRows(vector);
        for (u32 run : {3u, 17u}) {
            gxHostSetRasterThreads(0);
            const u64 triangles = drawQuadShapes(shapes, true, GX_CULL_NONE, true, false, run);
            for (int threads : {0, 4, 3}) {
                gxHostSetRasterThreads(threads);
                EXPECT_EQ(drawQuadShapes(shapes, false, GX_CULL_NONE, true, false, run), triangles)
                    << "runs of " << run << ", " << threads << " workers, vector rows " << vector;
            }
        }
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

}  // namespace

namespace {

// A corner whose position is not a number lies on the grid's origin row, as
// set-up snaps it: the triangles reaching up to row 0 from it are drawn the
// same whether or not that row's band is another worker's.
struct NanCorner {
    int corner;  // which corner's y is not a number (-1: x instead, of corner 0)
    bool asQuad;
    f32 x0, y0, x1, y1;  // the quad's box
};

u64 drawNanCorners(const NanCorner& c, int threads) {
    gxHostSetRasterThreads(threads);
    setup2D();
    const f32 nan = __builtin_nanf("");
    const f32 xs[4] = {c.x0, c.x1, c.x1, c.x0}, ys[4] = {c.y0, c.y0, c.y1, c.y1};
    auto corner = [&](int k) {
        const f32 x = c.corner == -1 && k == 0 ? nan : xs[k], y = k == c.corner ? nan : ys[k];
        GXPosition3f32(x, y, -1.0f);
        GXColor1u32(__builtin_bswap32(rgba(200, 40 + 50 * k, 90, 255)));
    };
    if (c.asQuad) {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (int k = 0; k < 4; ++k) corner(k);
    } else {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        for (int k : {0, 1, 2, 0, 2, 3}) corner(k);
    }
    GXEnd();
    u64 sum = 0;
    for (int py = 0; py < 480; ++py)
        for (int px = 0; px < 640; ++px) sum = sum * 1000003u + gxHostEfbPixel(px, py);
    return sum;
}

TEST(GxSetup, CornersNotANumberDrawTheSameForAnyWorkers) {
    const NanCorner cases[] = {
        {0, true, 100.0f, 300.0f, 160.0f, 330.0f},  {1, true, 100.0f, 300.0f, 160.0f, 330.0f},
        {2, true, 100.0f, 300.0f, 160.0f, 330.0f},  {3, true, 100.0f, 300.0f, 160.0f, 330.0f},
        {1, false, 100.0f, 300.0f, 160.0f, 330.0f}, {2, false, 100.0f, 300.0f, 160.0f, 330.0f},
        {3, false, 100.0f, 300.0f, 160.0f, 330.0f}, {-1, true, 100.0f, 300.0f, 160.0f, 330.0f},
        {1, true, 200.0f, 45.0f, 260.0f, 70.0f},
    };
    for (const NanCorner& c : cases) {
        const u64 alone = drawNanCorners(c, 0);
        for (int threads : {4, 3}) EXPECT_EQ(drawNanCorners(c, threads), alone) << c.corner << " " << c.asQuad << " " << threads;
    }
    gxHostSetRasterThreads(4);
}

}  // namespace
