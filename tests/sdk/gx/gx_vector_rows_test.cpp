// Textured rows shaded eight pixels at a time give exactly the pixels and
// depths of the scalar loop, for every kind of row they take.
#include <gtest/gtest.h>

#include <vector>

#include "sdk/gx/gx_span_vector.h"
#include "tests/sdk/gx/gx_test_util.h"

namespace {

using namespace gxtest;

struct RowCase {
    const char* name;
    GXTevMode mode;
    bool blend;
    bool linear;
    GXTexWrapMode wrap;
    u32 size;  // texture width and height
    bool perspective;
    GXCompare zFunc;
    GXFogType fog = GX_FOG_NONE;
    bool add = false;  // blended with both factors one (else by the source alpha, where blend)
    bool inverse = false;  // the colour scaled by the inverse of the frame buffer's pixel
    bool projected = false;  // q from a projector's matrix: its plane is not 1/w's
    bool white = false;  // every quad white (modulating gives the texel itself), else each its own colour
};

const RowCase kCases[] = {
    {"modulate linear repeat", GX_MODULATE, false, true, GX_REPEAT, 16, false, GX_LEQUAL},
    {"modulate linear clamp blended", GX_MODULATE, true, true, GX_CLAMP, 16, false, GX_LESS},
    {"modulate nearest repeat blended", GX_MODULATE, true, false, GX_REPEAT, 8, false, GX_GEQUAL},
    {"modulate nearest clamp odd size", GX_MODULATE, false, false, GX_CLAMP, 12, false, GX_ALWAYS},
    {"replace linear clamp odd size blended", GX_REPLACE, true, true, GX_CLAMP, 12, false, GX_GREATER},
    {"replace nearest repeat", GX_REPLACE, false, false, GX_REPEAT, 16, false, GX_EQUAL},
    {"modulate linear repeat in perspective", GX_MODULATE, false, true, GX_REPEAT, 16, true, GX_LEQUAL},
    {"modulate linear clamp blended in perspective", GX_MODULATE, true, true, GX_CLAMP, 16, true, GX_NEQUAL},
    {"replace nearest clamp in perspective", GX_REPLACE, false, false, GX_CLAMP, 16, true, GX_LEQUAL},
    {"modulate linear repeat four wide", GX_MODULATE, false, true, GX_REPEAT, 4, false, GX_LEQUAL},
    {"modulate linear clamp blended 64 wide", GX_MODULATE, true, true, GX_CLAMP, 64, false, GX_LEQUAL},
    {"modulate white linear repeat", GX_MODULATE, false, true, GX_REPEAT, 16, false, GX_LEQUAL, GX_FOG_NONE, false,
     false, false, true},
    {"modulate white nearest clamp blended in perspective", GX_MODULATE, true, false, GX_CLAMP, 12, true, GX_LESS,
     GX_FOG_NONE, false, false, false, true},
};

// Under fog: each kind, blend, sampling and fog curve, in an orthographic
// view (the eye distance from the depth) and in perspective (from 1/w).
const RowCase kFogCases[] = {
    {"fogged modulate linear repeat", GX_MODULATE, false, true, GX_REPEAT, 16, false, GX_LEQUAL, GX_FOG_LIN},
    {"fogged modulate nearest clamp blended", GX_MODULATE, true, false, GX_CLAMP, 12, false, GX_LESS, GX_FOG_EXP},
    {"fogged modulate linear clamp added", GX_MODULATE, true, true, GX_CLAMP, 16, false, GX_ALWAYS, GX_FOG_EXP2, true},
    {"fogged replace nearest repeat", GX_REPLACE, false, false, GX_REPEAT, 8, false, GX_LEQUAL, GX_FOG_REVEXP},
    {"fogged replace linear clamp blended", GX_REPLACE, true, true, GX_CLAMP, 12, false, GX_LEQUAL, GX_FOG_REVEXP2},
    {"fogged colour alone", GX_PASSCLR, false, false, GX_REPEAT, 16, false, GX_LEQUAL, GX_FOG_LIN},
    {"fogged colour alone blended", GX_PASSCLR, true, false, GX_REPEAT, 16, false, GX_NEQUAL, GX_FOG_EXP},
    {"fogged modulate linear repeat in perspective", GX_MODULATE, false, true, GX_REPEAT, 16, true, GX_LEQUAL, GX_FOG_LIN},
    {"fogged modulate linear clamp blended in perspective", GX_MODULATE, true, true, GX_CLAMP, 16, true, GX_LESS,
     GX_FOG_EXP2},
    {"fogged replace nearest clamp added in perspective", GX_REPLACE, true, false, GX_CLAMP, 16, true, GX_LEQUAL,
     GX_FOG_REVEXP, true},
    {"fogged modulate linear repeat wide in perspective", GX_MODULATE, false, true, GX_REPEAT, 64, true, GX_LEQUAL,
     GX_FOG_LIN},
    {"fogged colour alone in perspective", GX_PASSCLR, false, false, GX_REPEAT, 16, true, GX_ALWAYS, GX_FOG_REVEXP2},
    {"fogged modulate linear repeat over the inverse in perspective", GX_MODULATE, false, true, GX_REPEAT, 16, true,
     GX_LEQUAL, GX_FOG_LIN, false, true},
    {"fogged colour alone over the inverse", GX_PASSCLR, false, false, GX_REPEAT, 16, false, GX_LESS, GX_FOG_EXP, false,
     true},
    {"fogged modulate linear repeat projected in perspective", GX_MODULATE, false, true, GX_REPEAT, 16, true, GX_LEQUAL,
     GX_FOG_LIN, false, false, true},
    {"fogged replace nearest clamp blended projected in perspective", GX_REPLACE, true, false, GX_CLAMP, 12, true,
     GX_LESS, GX_FOG_EXP, false, false, true},
};

// Colour and depth of the whole frame after one case's drawing: by the scalar
// loop, the vector rows the machine has, or the plain 256-bit ones. Square:
// s runs along x and t along y, t the same along each row. Gouraud: each
// corner its own colour. Level (in perspective): each quad's top corners
// share y, depth and t, and so do its bottom ones, so each row lies at one
// depth and t is the same along it (a floor seen square on).
enum class Rows { kScalar, kBest, kPlain };
std::vector<u32> render(const RowCase& c, Rows rows, bool square = false, bool gouraud = false, bool level = false) {
    gxi::setVectorRows(rows != Rows::kScalar, rows != Rows::kPlain);
    gxHostSetRasterThreads(0);
    setup2D();
    if (c.perspective) {
        Mtx44 proj;
        C_MTXPerspective(proj, 60.0f, 640.0f / 480.0f, 1.0f, 1000.0f);
        GXSetProjection(proj, GX_PERSPECTIVE);
    }
    std::vector<u8> store;
    GXTexObj obj;
    patternTexture(&obj, store, c.size, c.wrap, c.linear);
    GXSetZMode(GX_TRUE, c.zFunc, GX_TRUE);
    if (c.blend) GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    if (c.add) GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    if (c.inverse) GXSetBlendMode(GX_BM_BLEND, GX_BL_INVDSTCLR, GX_BL_ZERO, GX_LO_CLEAR);
    // The quads lie 1 to 900 deep (15 to 55 in perspective): the fog starts and ends within.
    if (c.perspective) GXSetFog(c.fog, 20.0f, 50.0f, 1.0f, 1000.0f, GXColor{40, 90, 200, 255});
    else GXSetFog(c.fog, 100.0f, 800.0f, 0.0f, 1000.0f, GXColor{40, 90, 200, 255});
    oneTextureStage(&obj, c.mode);
    if (c.projected) {
        // q = 1.5 + s / 4 at each corner (s within +-3 mostly): the texture's division is not the eye distance's.
        const Mtx m = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f, 1.5f}};
        GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX3x4);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0);
    }
    u32 seed = 99;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 60; ++i) {
        // Texture coordinates now and then far outside the texture, where they are held at 2^20 texels.
        const f32 reach = i % 13 == 0 ? 1.0e6f : 3.0f;
        const u32 colour = c.white ? 0xFFFFFFFFu : rgba(rnd() & 255, rnd() & 255, rnd() & 255, i % 4 == 0 ? 255 : rnd() & 255);
        // Square quads: rectangles on whole pixels, s from st[0] to st[1] across
        // and t from st[2] to st[3] down; every fourth a texel a pixel (texel
        // centres on pixel centres), every fourth two pixels a texel.
        f32 st[4] = {0, 0, 0, 0}, rect[4] = {0, 0, 0, 0};
        if (square) {
            const u32 size = c.size * (i % 4 == 3 ? 2 : 1);
            const bool texelPixel = i % 4 == 1 || i % 4 == 3;
            rect[0] = f32(rnd() % 480), rect[1] = f32(rnd() % 380);
            rect[2] = texelPixel ? f32(size) : f32(rnd() % 150 + 1), rect[3] = texelPixel ? f32(size) : f32(rnd() % 90 + 1);
            const f32 s0 = texelPixel ? f32(rnd() % 4) : f32(rnd() % 64) / 16.0f - 2.0f;
            const f32 t0 = texelPixel ? f32(rnd() % 4) : f32(rnd() % 64) / 16.0f - 2.0f;
            const f32 span = texelPixel ? 1.0f : f32(rnd() % 400) / 100.0f;
            st[0] = s0, st[1] = s0 + span, st[2] = t0, st[3] = t0 + (texelPixel ? span : span * 0.5f);
        }
        f32 lx[2] = {0, 0}, ly[2] = {0, 0}, lz[2] = {0, 0}, lt[2] = {0, 0};
        if (level) {
            lx[0] = f32(int(rnd() % 400) - 200) * 0.1f, lx[1] = lx[0] + f32(rnd() % 100 + 1) * 0.1f;
            ly[0] = f32(int(rnd() % 300) - 150) * 0.1f, ly[1] = ly[0] + f32(rnd() % 60 + 1) * 0.1f;
            lz[0] = -f32(rnd() % 40 + 15), lz[1] = -f32(rnd() % 40 + 15);
            for (f32& t : lt) t = (f32(rnd() % 2001) / 1000.0f - 1.0f) * reach;
        }
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (int k = 0; k < 4; ++k) {
            f32 x, y, z;
            if (level) {
                x = lx[k == 1 || k == 2], y = ly[k >= 2], z = lz[k >= 2];
            } else if (square) {
                x = k == 0 || k == 3 ? rect[0] : rect[0] + rect[2];
                y = k < 2 ? rect[1] : rect[1] + rect[3];
                z = -f32(rnd() % 900 + 1);
            } else if (c.perspective) {
                // Tilted quads: 1/w changes along every row.
                x = f32(int(rnd() % 400) - 200) * 0.1f, y = f32(int(rnd() % 300) - 150) * 0.1f;
                z = -f32(rnd() % 40 + 15);
            } else {
                const f32 x0 = f32(rnd() % 500), y0 = f32(rnd() % 400);
                x = k == 0 || k == 3 ? x0 : x0 + f32(rnd() % 140 + 1);
                y = k < 2 ? y0 : y0 + f32(rnd() % 80 + 1);
                z = -f32(rnd() % 900 + 1);
            }
            GXPosition3f32(x, y, z);
            GXColor1u32(__builtin_bswap32(gouraud ? rgba(rnd() & 255, rnd() & 255, rnd() & 255, rnd() & 255) : colour));
            if (level)
                GXTexCoord2f32((f32(rnd() % 2001) / 1000.0f - 1.0f) * reach, lt[k >= 2]);
            else if (square)
                GXTexCoord2f32(k == 1 || k == 2 ? st[1] : st[0], k < 2 ? st[2] : st[3]);
            else
                GXTexCoord2f32((f32(rnd() % 2001) / 1000.0f - 1.0f) * reach, (f32(rnd() % 2001) / 1000.0f - 1.0f) * reach);
        }
        GXEnd();
    }
    return frameColourAndDepth();
}

TEST(GxVectorRows, SamePixelsAsTheScalarLoop) {
    for (const RowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<u32> scalar = render(c, Rows::kScalar);
        for (Rows rows : {Rows::kBest, Rows::kPlain}) {
            SCOPED_TRACE(rows == Rows::kBest ? "best lanes" : "plain lanes");
            const std::vector<u32> vector = render(c, rows);
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < scalar.size(); ++i)
                if (scalar[i] != vector[i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << "first at " << (first % (640 * 480)) % 640 << "," << (first % (640 * 480)) / 640
                                  << (first >= 640 * 480 ? " (depth)" : " (colour)");
        }
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// Fogged rows, eight pixels at a time, give the scalar fogged rows' pixels
// and depths, of one colour and interpolated.
TEST(GxVectorRows, FoggedRowsAsTheScalarLoop) {
    for (const RowCase& c : kFogCases)
        for (bool gouraud : {false, true})
            for (bool flatRows : {false, true}) {
                // Flat rows: t (and in perspective q and 1/w) the same along each row, square to the screen or level.
                const bool square = flatRows && !c.perspective, level = flatRows && c.perspective;
                SCOPED_TRACE(testing::Message() << c.name << (gouraud ? " interpolated" : " one colour")
                                                << (square ? " square" : "") << (level ? " level" : ""));
                const std::vector<u32> scalar = render(c, Rows::kScalar, square, gouraud, level);
                const std::vector<u32> vector = render(c, Rows::kBest, square, gouraud, level);
                size_t differ = 0, first = 0;
                for (size_t i = 0; i < scalar.size(); ++i)
                    if (scalar[i] != vector[i] && differ++ == 0) first = i;
                EXPECT_EQ(differ, 0u) << "first at " << (first % (640 * 480)) % 640 << "," << (first % (640 * 480)) / 640
                                      << (first >= 640 * 480 ? " (depth)" : " (colour)");
            }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// Textures drawn square to the screen (t the same along each row, the rows'
// texels and weights along t formed once) give the scalar loop's pixels.
TEST(GxVectorRows, SquareTexturesAsTheScalarLoop) {
    for (const RowCase& c : kCases) {
        if (c.perspective) continue;
        SCOPED_TRACE(c.name);
        const std::vector<u32> scalar = render(c, Rows::kScalar, true);
        for (Rows rows : {Rows::kBest, Rows::kPlain}) {
            SCOPED_TRACE(rows == Rows::kBest ? "best lanes" : "plain lanes");
            const std::vector<u32> vector = render(c, rows, true);
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < scalar.size(); ++i)
                if (scalar[i] != vector[i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << "first at " << (first % (640 * 480)) % 640 << "," << (first % (640 * 480)) / 640
                                  << (first >= 640 * 480 ? " (depth)" : " (colour)");
        }
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// Textures modulated by the interpolated colour give the scalar loop's
// pixels, in perspective and affine, square to the screen or not.
TEST(GxVectorRows, InterpolatedColoursAsTheScalarLoop) {
    for (const RowCase& c : kCases) {
        if (c.mode != GX_MODULATE) continue;
        for (bool square : {false, true}) {
            if (square && c.perspective) continue;
            SCOPED_TRACE(testing::Message() << c.name << (square ? " square" : ""));
            const std::vector<u32> scalar = render(c, Rows::kScalar, square, true);
            const std::vector<u32> vector = render(c, Rows::kBest, square, true);
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < scalar.size(); ++i)
                if (scalar[i] != vector[i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << "first at " << (first % (640 * 480)) % 640 << "," << (first % (640 * 480)) / 640
                                  << (first >= 640 * 480 ? " (depth)" : " (colour)");
        }
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

// Rows of the rasterized colour alone, eight pixels at a time, give the
// scalar loop's pixels and depths for each blend they take, one colour or
// interpolated, long rows and short.
TEST(GxVectorRows, ColourRowsAsTheScalarLoop) {
    struct Case {
        GXBlendFactor src, dst;
        bool gouraud;
        GXCompare zFunc;
        bool zWrite;
        GXBlendMode mode = GX_BM_BLEND;  // GX_BM_NONE: written over the pixel
        bool zEnable = true;
        bool opaque = false;  // every colour's alpha 255
        bool down = false;    // quads whose colour changes down them only: each row of one colour
    } cases[] = {
        {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, false, GX_LEQUAL, false},
        {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, true, GX_LESS, true},
        {GX_BL_ONE, GX_BL_ONE, false, GX_ALWAYS, false},
        {GX_BL_ONE, GX_BL_ONE, true, GX_NEQUAL, true},
        {GX_BL_INVDSTCLR, GX_BL_ZERO, false, GX_LEQUAL, true},
        {GX_BL_INVDSTCLR, GX_BL_ZERO, true, GX_ALWAYS, false},
        {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, false, GX_LESS, true},
        {GX_BL_ONE, GX_BL_ZERO, false, GX_LEQUAL, true, GX_BM_NONE},
        {GX_BL_ONE, GX_BL_ZERO, false, GX_NEQUAL, false, GX_BM_NONE},
        {GX_BL_ONE, GX_BL_ZERO, true, GX_LESS, true, GX_BM_NONE},
        {GX_BL_ONE, GX_BL_ZERO, false, GX_ALWAYS, false, GX_BM_NONE, false},
        {GX_BL_ONE, GX_BL_ZERO, true, GX_ALWAYS, false, GX_BM_NONE, false},
        {GX_BL_INVDSTCLR, GX_BL_ZERO, false, GX_ALWAYS, false, GX_BM_BLEND, false},
        {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, false, GX_ALWAYS, false, GX_BM_BLEND, false},
        {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, true, GX_ALWAYS, false, GX_BM_BLEND, false, true},
        {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, true, GX_LESS, true, GX_BM_BLEND, true, true},
        {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, true, GX_ALWAYS, false, GX_BM_BLEND, false, true, true},
        {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, true, GX_LEQUAL, true, GX_BM_BLEND, true, false, true},
        {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, true, GX_ALWAYS, true, GX_BM_BLEND, false, false, true},
        {GX_BL_ONE, GX_BL_ZERO, true, GX_ALWAYS, false, GX_BM_NONE, false, false, true},
        {GX_BL_ONE, GX_BL_ONE, true, GX_LESS, false, GX_BM_BLEND, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << ": " << c.src << "/" << c.dst << (c.gouraud ? " interpolated" : " one colour")
                                        << " depth " << c.zEnable << " " << c.zFunc << " " << c.zWrite
                                        << (c.opaque ? " opaque" : "") << (c.down ? " down" : ""));
        auto render = [&](bool vector, bool draw) {
            gxi::setVectorRows(vector);
            gxHostSetRasterThreads(0);
            setup2D();
            for (int i = 0; i < 8; ++i)
                quad(f32(i * 80), 0, f32(i * 80 + 100), 480, rgba(i * 30, 200 - i * 20, 90, 30 * i + 10));
            GXSetZMode(c.zEnable, c.zFunc, c.zWrite);
            GXSetBlendMode(c.mode, c.src, c.dst, GX_LO_CLEAR);
            u32 seed = 5;
            auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
            auto corner = [&] { return rgba(rnd() & 255, rnd() & 255, rnd() & 255, c.opaque ? 255 : rnd() & 255); };
            for (int i = 0; i < (draw ? 80 : 0); ++i) {
                const u32 alpha = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : rnd() & 255;
                const u32 colour = rgba(rnd() & 255, rnd() & 255, rnd() & 255, alpha);
                const f32 x0 = f32(rnd() % 560), y0 = f32(rnd() % 440);
                const f32 w = i % 3 == 0 ? f32(rnd() % 20 + 1) : f32(rnd() % 300 + 20), h = f32(rnd() % 60 + 1);
                if (c.down) {
                    // Top corners of one colour, bottom ones of another: the colour's planes have no step along x.
                    const u32 top = corner(), bottom = corner();
                    const f32 xs[4] = {x0, x0 + w, x0 + w, x0}, ys[4] = {y0, y0, y0 + h, y0 + h};
                    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
                    for (int k = 0; k < 4; ++k) {
                        GXPosition3f32(xs[k], ys[k], -f32(rnd() % 900 + 1));
                        GXColor1u32(__builtin_bswap32(k < 2 ? top : bottom));
                    }
                    GXEnd();
                    continue;
                }
                const f32 xs[3] = {x0, x0 + w, x0 + f32(rnd() % 40)}, ys[3] = {y0, y0 + f32(rnd() % 10), y0 + h};
                GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
                for (int k = 0; k < 3; ++k) {
                    GXPosition3f32(xs[k], ys[k], -f32(rnd() % 900 + 1));
                    GXColor1u32(__builtin_bswap32(c.gouraud ? corner() : colour));
                }
                GXEnd();
            }
            return frameColourAndDepth();
        };
        const std::vector<u32> scalar = render(false, true), vector = render(true, true);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < scalar.size(); ++i)
            if (scalar[i] != vector[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "first at " << (first % (640 * 480)) % 640 << "," << (first % (640 * 480)) / 640
                              << (first >= 640 * 480 ? " (depth)" : " (colour)");
        const std::vector<u32> pattern = render(false, false);
        size_t changed = 0;
        for (size_t i = 0; i < 640 * 480; ++i) changed += scalar[i] != pattern[i];
        EXPECT_GT(changed, 50000u);
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

}  // namespace
