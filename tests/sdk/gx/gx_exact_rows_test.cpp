// Rows that form each pixel's texture coordinates from the planes (the
// blends the stepped rows lack: a shadow laid on by the inverse of its
// colour, a colour added by its own alpha) give exactly the pixels and depths
// of the table-driven loop, scalar and eight pixels at a time.
#include <gtest/gtest.h>

#include <vector>

#include "sdk/gx/gx_span_vector.h"
#include "tests/sdk/gx/gx_test_util.h"

namespace {

using namespace gxtest;

struct ExactCase {
    const char* name;
    GXBlendFactor src, dst;
    GXTevMode mode;
    bool gouraud;
    bool linear;
    GXTexWrapMode wrap;
    u32 size;  // texture width and height
    bool projected;  // coordinates from a 3x4 matrix of the position, else the vertex's own
    GXCompare zFunc;
    bool zWrite;
    bool masks;  // alpha not written and a constant destination alpha
    // Every quad white (the texel itself) or black (all four channels 0: the
    // pixel kept), else each quad its own colour.
    enum { kOwn, kWhite, kBlack } one = kOwn;
    // Quads level across: each row at one depth, t (and, projected, q) the
    // same along it, as on a floor seen square on.
    bool level = false;
};

const ExactCase kCases[] = {
    {"shadow linear clamp", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, true, GX_CLAMP, 16, false, GX_LEQUAL,
     false, false},
    {"shadow linear repeat", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, true, GX_REPEAT, 16, false, GX_LESS,
     true, false},
    {"shadow nearest clamp odd size", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, false, GX_CLAMP, 12, false,
     GX_LESS, true, false},
    {"shadow nearest repeat", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, false, GX_REPEAT, 8, false, GX_ALWAYS,
     true, false},
    {"shadow linear mirror odd size", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, true, GX_MIRROR, 12, false,
     GX_LEQUAL, false, false},
    {"shadow projected", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, true, GX_CLAMP, 16, true, GX_LEQUAL, false,
     false},
    {"shadow with write masks", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, true, GX_CLAMP, 16, false,
     GX_LEQUAL, false, true},
    {"shadow gouraud", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, true, true, GX_CLAMP, 16, false, GX_LEQUAL, false,
     false},
    {"shadow replace", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_REPLACE, false, false, GX_REPEAT, 16, true, GX_LEQUAL, false,
     false},
    {"shadow white linear repeat", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, true, GX_REPEAT, 16, false,
     GX_LEQUAL, true, false, ExactCase::kWhite},
    {"shadow white nearest clamp projected", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, false, GX_CLAMP, 16,
     true, GX_LESS, false, false, ExactCase::kWhite},
    {"shadow black linear clamp", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, true, GX_CLAMP, 16, false,
     GX_LEQUAL, true, false, ExactCase::kBlack},
    {"shadow white level linear clamp", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, true, GX_CLAMP, 64, false,
     GX_LEQUAL, true, false, ExactCase::kWhite, true},
    {"shadow level linear repeat projected", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, true, GX_REPEAT, 64,
     true, GX_LESS, false, false, ExactCase::kOwn, true},
    {"shadow level nearest clamp", GX_BL_ZERO, GX_BL_INVSRCCLR, GX_MODULATE, false, false, GX_CLAMP, 16, false,
     GX_LEQUAL, false, false, ExactCase::kOwn, true},
    {"alpha added linear clamp", GX_BL_SRCALPHA, GX_BL_ONE, GX_MODULATE, false, true, GX_CLAMP, 16, false, GX_LEQUAL,
     false, false},
    {"alpha added gouraud projected", GX_BL_SRCALPHA, GX_BL_ONE, GX_MODULATE, true, false, GX_REPEAT, 16, true,
     GX_NEQUAL, true, true},
    {"alpha added replace mirror", GX_BL_SRCALPHA, GX_BL_ONE, GX_REPLACE, false, true, GX_MIRROR, 12, false,
     GX_ALWAYS, false, false},
};

// How the case's triangles are drawn: by the table-driven loop (the same
// combiner set by hand), by the exact rows one pixel at a time, or with the
// vector rows the machine has.
enum class Path { kGeneral, kScalar, kVector };

// Colour and depth of the whole frame after one case's drawing in perspective
// over a patterned frame buffer (draw false: the pattern alone).
std::vector<u32> render(const ExactCase& c, Path path, bool draw = true) {
    gxi::setVectorRows(path == Path::kVector);
    gxHostSetRasterThreads(0);
    setup2D();
    for (int i = 0; i < 8; ++i) quad(f32(i * 80), 0, f32(i * 80 + 100), 480, rgba(i * 30, 200 - i * 20, 90, 30 * i + 10));
    Mtx44 proj;
    C_MTXPerspective(proj, 60.0f, 640.0f / 480.0f, 1.0f, 1000.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    std::vector<u8> store;
    GXTexObj obj;
    patternTexture(&obj, store, c.size, c.wrap, c.linear);
    GXSetZMode(GX_TRUE, c.zFunc, c.zWrite);
    GXSetBlendMode(GX_BM_BLEND, c.src, c.dst, GX_LO_CLEAR);
    if (c.masks) {
        GXSetAlphaUpdate(GX_FALSE);
        GXSetDstAlpha(GX_TRUE, 77);
    }
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    if (c.projected) {
        // A projector's matrix: s and t over q grow across the view.
        const Mtx m = {{0.05f, 0.01f, 0.02f, 0.3f}, {-0.01f, 0.04f, 0.03f, 0.2f}, {0.002f, 0.001f, -0.03f, 0.4f}};
        // Level: t and q without a term in x.
        const Mtx flat = {{0.05f, 0.01f, 0.02f, 0.3f}, {0.0f, 0.04f, 0.03f, 0.2f}, {0.0f, 0.001f, -0.03f, 0.4f}};
        GXLoadTexMtxImm(c.level ? flat : m, GX_TEXMTX0, GX_MTX3x4);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0);
    } else {
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    }
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, c.mode);
    if (path == Path::kGeneral) GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    u32 seed = 7;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < (draw ? 60 : 0); ++i) {
        // Texture coordinates now and then far outside the texture, where they are held at 2^20 texels.
        const f32 reach = i % 13 == 0 ? 1.0e6f : 3.0f;
        u32 colour = rgba(rnd() & 255, rnd() & 255, rnd() & 255, i % 4 == 0 ? 255 : rnd() & 255);
        if (c.one != ExactCase::kOwn) colour = c.one == ExactCase::kWhite ? 0xFFFFFFFFu : 0u;
        if (c.level) {
            // The top corners share y, depth and t, and so do the bottom ones.
            const f32 x0 = f32(int(rnd() % 400) - 200) * 0.1f, x1 = x0 + f32(rnd() % 100 + 1) * 0.1f;
            const f32 y0 = f32(int(rnd() % 300) - 150) * 0.1f, y1 = y0 + f32(rnd() % 60 + 1) * 0.1f;
            const f32 z0 = -f32(rnd() % 40 + 15), z1 = -f32(rnd() % 40 + 15);
            const f32 t0 = (f32(rnd() % 2001) / 1000.0f - 1.0f) * reach, t1 = (f32(rnd() % 2001) / 1000.0f - 1.0f) * reach;
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            for (int k = 0; k < 4; ++k) {
                GXPosition3f32(k == 1 || k == 2 ? x1 : x0, k < 2 ? y0 : y1, k < 2 ? z0 : z1);
                GXColor1u32(__builtin_bswap32(colour));
                GXTexCoord2f32((f32(rnd() % 2001) / 1000.0f - 1.0f) * reach, k < 2 ? t0 : t1);
            }
            GXEnd();
            continue;
        }
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (int k = 0; k < 4; ++k) {
            // Tilted quads, some a few pixels wide: 1/w changes along every row, rows long and short.
            const f32 spread = i % 3 == 0 ? 0.4f : 10.0f;
            const f32 x = f32(int(rnd() % 400) - 200) * 0.1f, y = f32(int(rnd() % 300) - 150) * 0.1f;
            const f32 z = -f32(rnd() % 40 + 15);
            GXPosition3f32(k == 1 || k == 2 ? x + spread : x, y, z);
            GXColor1u32(__builtin_bswap32(c.gouraud ? rgba(rnd() & 255, rnd() & 255, rnd() & 255, rnd() & 255) : colour));
            GXTexCoord2f32((f32(rnd() % 2001) / 1000.0f - 1.0f) * reach, (f32(rnd() % 2001) / 1000.0f - 1.0f) * reach);
        }
        GXEnd();
    }
    return frameColourAndDepth();
}

TEST(GxExactRows, SamePixelsAsTheTableDrivenLoop) {
    for (const ExactCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<u32> general = render(c, Path::kGeneral);
        for (Path path : {Path::kScalar, Path::kVector}) {
            SCOPED_TRACE(path == Path::kScalar ? "one pixel at a time" : "vector rows");
            const std::vector<u32> exact = render(c, path);
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < general.size(); ++i)
                if (general[i] != exact[i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << "first at " << (first % (640 * 480)) % 640 << "," << (first % (640 * 480)) / 640
                                  << (first >= 640 * 480 ? " (depth)" : " (colour)");
        }
        // The triangles cover much of the frame: the comparison saw the rows at work.
        const std::vector<u32> pattern = render(c, Path::kGeneral, false);
        // (Black keeps every colour: its depths show the rows at work.)
        const size_t from = c.one == ExactCase::kBlack ? 640 * 480 : 0;
        size_t changed = 0;
        for (size_t i = from; i < from + 640 * 480; ++i) changed += general[i] != pattern[i];
        EXPECT_GT(changed, 20000u);
    }
    gxi::setVectorRows(true);
    gxHostSetRasterThreads(4);
}

}  // namespace
