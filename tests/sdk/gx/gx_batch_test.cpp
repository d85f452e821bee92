// Batches of quads and triangles draw exactly what the same corners sent one
// call an attribute draw: same pixels and depths, for any number of workers,
// whether corners need clipping or not, culled or blended, and when the draw
// state is one the batches cannot hold. Indexed batches likewise draw what
// their indices sent one call an attribute draw.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sdk/gx/gx_batch.h"
#include "tests/sdk/gx/gx_test_util.h"

namespace {

using namespace gxtest;

enum BatchState {
    kPlain,        // one colour, one coordinate set: the batches' own path
    kCulledBack,   // the same with back faces culled
    kBlended,      // blended by the colours' alpha, no depth writes
    kTexMatrix,    // coordinates through a texture matrix: sent a call at a time
    kTwoColours,   // a second colour channel: likewise
};

struct Case {
    BatchState state;
    bool triangles;  // three corners a shape, else four
    int threads;
};

void batchState(BatchState st) {
    Mtx44 proj;
    C_MTXPerspective(proj, 60.0f, 640.0f / 480.0f, 1.0f, 300.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    fullFrameView();
    GXSetCullMode(st == kCulledBack ? GX_CULL_BACK : GX_CULL_NONE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, st == kBlended ? GX_FALSE : GX_TRUE);
    directPositionColour();
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(st == kTwoColours ? 2 : 1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR1A1, GXColor{90, 160, 30, 200});
    Mtx texMtx;
    PSMTXScale(texMtx, 1.25f, 0.5f, 1.0f);
    texMtx[0][3] = 0.3f;
    GXLoadTexMtxImm(texMtx, GX_TEXMTX1, GX_MTX2x4);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, st == kTexMatrix ? GX_TEXMTX1 : GX_IDENTITY);
    GXSetNumTevStages(st == kTwoColours ? 2 : 1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1);
    GXSetTevOp(GX_TEVSTAGE1, GX_PASSCLR);
    if (st == kBlended) GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    else GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
}

// Shapes of many sizes and depths, some crossing the near plane, some far past
// the screen's edges, some turned away; each with its own colours.
std::vector<GXQuadCorner> shapes(int corners) {
    std::vector<GXQuadCorner> out;
    u32 seed = 7;
    auto rnd = [&](f32 lo, f32 hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<f32>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < 160; ++i) {
        const bool nearCut = i % 9 == 4, wide = i % 31 == 6;
        const f32 z = nearCut ? rnd(-4.0f, -1.5f) : rnd(-60.0f, -4.0f);
        const f32 cx = rnd(0.6f * z, -0.6f * z), cy = rnd(0.45f * z, -0.45f * z);
        const f32 r = nearCut ? rnd(0.2f, 1.0f) : wide ? -z * rnd(3.0f, 12.0f) : -z * rnd(0.005f, 0.1f);
        // Every other one wound the other way round.
        const f32 turn = i % 2 ? -1.0f : 1.0f;
        const f32 dx[4] = {-1, 1, 1, -1}, dy[4] = {1, 1, -1, -1};
        for (int k = 0; k < corners; ++k) {
            GXQuadCorner c;
            c.x = cx + turn * dx[k] * r, c.y = cy + dy[k] * r + rnd(-0.2f, 0.2f) * r;
            c.z = nearCut ? z + rnd(-1.5f, 1.5f) : z + rnd(-0.2f, 0.2f) * r;
            c.r = static_cast<u8>(i * 37 + k * 50), c.g = static_cast<u8>(255 - i), c.b = static_cast<u8>(i * 11);
            c.a = static_cast<u8>(64 + (i * 13 + k * 40) % 192);
            c.s = c.x * 0.3f + rnd(-1, 1), c.t = c.y * 0.3f;
            out.push_back(c);
        }
    }
    return out;
}

// Draws the shapes by batches or one call an attribute; the frame's sum.
u64 draw(const Case& c, bool batched) {
    gxHostSetRasterThreads(c.threads);
    gxHostReset();
    batchState(c.state);
    std::vector<u32> img(16 * 16);
    for (u32 i = 0; i < img.size(); ++i) img[i] = rgba((i * 29) & 255, (i * 7) & 255, 255 - (i & 255));
    std::vector<u8> store;
    GXTexObj tex;
    makeTexture(&tex, store, img.data(), 16, 16, GX_REPEAT);
    GXInitTexObjLOD(&tex, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    const int k = c.triangles ? 3 : 4;
    const std::vector<GXQuadCorner> v = shapes(k);
    const u32 n = static_cast<u32>(v.size()) / static_cast<u32>(k);
    if (batched) {
        // In two batches, the second started mid-way.
        const u32 first = n / 3;
        if (c.triangles) {
            gxDrawTriangleBatch(GX_VTXFMT0, v.data(), first);
            gxDrawTriangleBatch(GX_VTXFMT0, v.data() + first * 3, n - first);
        } else {
            gxDrawQuadBatch(GX_VTXFMT0, v.data(), first);
            gxDrawQuadBatch(GX_VTXFMT0, v.data() + first * 4, n - first);
        }
    } else {
        GXBegin(c.triangles ? GX_TRIANGLES : GX_QUADS, GX_VTXFMT0, static_cast<u16>(v.size()));
        for (const GXQuadCorner& q : v) {
            GXPosition3f32(q.x, q.y, q.z);
            GXColor4u8(q.r, q.g, q.b, q.a);
            GXTexCoord2f32(q.s, q.t);
        }
        GXEnd();
    }
    std::vector<u32> color(640 * 480), depth(640 * 480);
    gxHostReadEfb(0, 0, 640, 480, color.data(), depth.data());
    u64 sum = 0;
    int drawn = 0;
    for (size_t i = 0; i < color.size(); ++i) {
        drawn += color[i] != rgba(0, 0, 0, 0) || depth[i] != 0xFFFFFF;
        sum = sum * 1000003u + color[i] + depth[i];
    }
    EXPECT_GT(drawn, 10000);
    return sum;
}

TEST(GxBatch, DrawsWhatTheCallsDraw) {
    std::vector<Case> cases;
    for (BatchState st : {kPlain, kCulledBack, kBlended, kTexMatrix, kTwoColours})
        for (bool triangles : {false, true})
            for (int threads : {0, 4}) cases.push_back({st, triangles, threads});
    for (const Case& c : cases)
        EXPECT_EQ(draw(c, true), draw(c, false)) << c.state << " " << c.triangles << " " << c.threads;
    gxHostSetRasterThreads(4);
}

TEST(GxBatch, NoShapesDrawNothing) {
    gxHostSetRasterThreads(0);
    gxHostReset();
    batchState(kPlain);
    gxDrawQuadBatch(GX_VTXFMT0, nullptr, 0);
    gxDrawTriangleBatch(GX_VTXFMT0, nullptr, 0);
    for (int py = 0; py < 480; py += 7)
        for (int px = 0; px < 640; px += 7) ASSERT_EQ(gxHostEfbDepth(px, py), 0xFFFFFFu);
    gxHostSetRasterThreads(4);
}

// A wavy grid of shared vertices in front of the camera, lit by a coloured
// attenuated light and a directional one, drawn by indexed batches or by the
// same indices one call an attribute; the frame's sum. The batches are split
// with a triangle left short, and the positions move between them.
struct MeshCase {
    bool lit;
    bool normals;  // else the normal array is missing
    int threads;
    // How colour 0 is lit (the alpha lit by the directional light alone, or not at all).
    bool alphaLit = true;
    u8 diffFn = GX_DF_CLAMP, attnFn = GX_AF_SPOT;
    u8 ambSrc = GX_SRC_REG, matSrc = GX_SRC_VTX, alphaSrc = GX_SRC_VTX;
    bool cone = false;         // the warm light a spot light, its angle attenuating
    bool atAVertex = false;    // a third light exactly at a vertex of the first batch
    bool texMatrix = false;    // the coordinates through a texture matrix
    u8 texGenType = GX_TG_MTX2x4;
    f32 dx = 0.0f, dz = 0.0f;  // the grid moved right and toward the camera
};

u64 drawMesh(const MeshCase& c, bool batched) {
    gxHostSetRasterThreads(c.threads);
    gxHostReset();
    Mtx44 proj;
    C_MTXPerspective(proj, 60.0f, 640.0f / 480.0f, 1.0f, 300.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    fullFrameView();
    Mtx nrmMtx;
    PSMTXIdentity(nrmMtx);
    GXLoadNrmMtxImm(nrmMtx, GX_PNMTX0);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    constexpr int kSide = 14;
    std::vector<f32> pos, nrm, st;
    std::vector<u8> col;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const f32 px = -6.0f + x, py = -5.0f + y * 0.8f;
            pos.insert(pos.end(), {px + c.dx, py, -14.0f + c.dz + 2.0f * std::sin(px * 0.7f) * std::cos(py * 0.5f)});
            const f32 n[3] = {0.4f * std::cos(px), 0.3f * std::sin(py), 1.0f};
            const f32 l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            nrm.insert(nrm.end(), {n[0] / l, n[1] / l, n[2] / l});
            col.insert(col.end(), {u8(x * 18), u8(255 - y * 17), u8((x * y * 5) & 255), u8(120 + x * 9)});
            st.insert(st.end(), {x * 0.21f, y * 0.17f});
        }
    std::vector<u16> indices;
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x) {
            const u16 a = u16(y * kSide + x), b = u16(a + 1), d = u16(a + kSide), e = u16(d + 1);
            indices.insert(indices.end(), {a, b, e, a, e, d});
        }
    GXClearVtxDesc();
    for (GXAttr a : {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0}) GXSetVtxDesc(a, GX_INDEX16);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetArray(GX_VA_POS, pos.data(), 12);
    GXSetArray(GX_VA_NRM, c.normals ? nrm.data() : nullptr, 12);
    GXSetArray(GX_VA_CLR0, col.data(), 4);
    GXSetArray(GX_VA_TEX0, st.data(), 8);
    GXSetNumChans(1);
    GXLightObj warm = {}, sun = {};
    GXInitLightPos(&warm, 2.0f, 1.0f, -9.0f);
    GXInitLightDir(&warm, 0.0f, 0.0f, -1.0f);
    GXInitLightColor(&warm, GXColor{255, 180, 60, 255});
    if (c.cone) GXInitLightAttn(&warm, -1.5f, 2.5f, 0.3f, 1.0f, 0.05f, 0.02f);
    else GXInitLightAttn(&warm, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.02f);
    GXLoadLightObjImm(&warm, GX_LIGHT0);
    GXLightObj on = {};
    GXInitLightPos(&on, 0.0f, -5.0f, -14.0f);  // the seventh vertex's position
    GXInitLightDir(&on, 0.0f, 0.6f, -0.8f);
    GXInitLightColor(&on, GXColor{120, 255, 90, 255});
    GXInitLightAttn(&on, 0.2f, 0.9f, 0.0f, 0.5f, 0.1f, 0.01f);
    GXLoadLightObjImm(&on, GX_LIGHT2);
    GXInitLightPos(&sun, -1e4f, 1e4f, 1e4f);
    GXInitLightColor(&sun, GXColor{40, 90, 200, 255});
    GXLoadLightObjImm(&sun, GX_LIGHT1);
    GXSetChanCtrl(GX_COLOR0, c.lit, GXColorSrc(c.ambSrc), GXColorSrc(c.matSrc),
                  GX_LIGHT0 | GX_LIGHT1 | (c.atAVertex ? GX_LIGHT2 : 0), GXDiffuseFn(c.diffFn), GXAttnFn(c.attnFn));
    GXSetChanCtrl(GX_ALPHA0, c.lit && c.alphaLit, GX_SRC_VTX, GXColorSrc(c.alphaSrc), GX_LIGHT1, GX_DF_SIGN, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{30, 20, 40, 60});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{250, 140, 200, 170});
    std::vector<u32> img(16 * 16);
    for (u32 i = 0; i < img.size(); ++i) img[i] = rgba((i * 29) & 255, (i * 7) & 255, 255 - (i & 255));
    std::vector<u8> store;
    GXTexObj tex;
    makeTexture(&tex, store, img.data(), 16, 16, GX_REPEAT);
    GXInitTexObjLOD(&tex, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXSetNumTexGens(1);
    Mtx texMtx;
    PSMTXScale(texMtx, 1.25f, -0.5f, 1.0f);
    texMtx[0][1] = 0.2f, texMtx[0][2] = 0.1f, texMtx[0][3] = 0.3f, texMtx[1][3] = -0.7f;
    GXLoadTexMtxImm(texMtx, GX_TEXMTX2, GXTexMtxType(c.texGenType == GX_TG_MTX3x4 ? GX_MTX3x4 : GX_MTX2x4));
    GXSetTexCoordGen(GX_TEXCOORD0, GXTexGenType(c.texGenType), GX_TG_TEX0, c.texMatrix ? GX_TEXMTX2 : GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    auto send = [&](size_t from, size_t to) {
        if (batched) return gxDrawIndexedTriangles(GX_VTXFMT1, indices.data() + from, u32(to - from));
        GXBegin(GX_TRIANGLES, GX_VTXFMT1, u16(to - from));
        for (size_t k = from; k < to; ++k) {
            GXPosition1x16(indices[k]);
            GXNormal1x16(indices[k]);
            GXColor1x16(indices[k]);
            GXTexCoord1x16(indices[k]);
        }
        GXEnd();
    };
    const size_t half = indices.size() / 2 / 3 * 3;
    send(0, half + 2);
    for (size_t i = 0; i < pos.size(); i += 3) pos[i] += 0.37f, pos[i + 2] -= 0.5f;
    send(half, indices.size());
    std::vector<u32> color(640 * 480), depth(640 * 480);
    gxHostReadEfb(0, 0, 640, 480, color.data(), depth.data());
    u64 sum = 0;
    int drawn = 0;
    for (size_t i = 0; i < color.size(); ++i) {
        drawn += depth[i] != 0xFFFFFF;
        sum = sum * 1000003u + color[i] + depth[i];
    }
    EXPECT_GT(drawn, 60000);
    return sum;
}

TEST(GxBatch, IndexedTrianglesDrawWhatTheirIndicesDraw) {
    for (bool lit : {true, false})
        for (bool normals : {true, false})
            for (int threads : {0, 4}) {
                const MeshCase c{lit, normals, threads};
                EXPECT_EQ(drawMesh(c, true), drawMesh(c, false)) << lit << " " << normals << " " << threads;
            }
    gxHostSetRasterThreads(4);
}

// Lit colour with an unlit alpha, as models are drawn: every way of lighting
// the colour, its sources, a light standing on a vertex, attenuation by angle
// and coordinates through a matrix draw what the calls draw; unlit, colours
// partly from the register, likewise.
TEST(GxBatch, IndexedLitColourDrawsWhatTheIndicesDraw) {
    struct Row {
        const char* what;
        MeshCase c;
    };
    auto lit = [](int threads) {
        MeshCase c{true, true, threads};
        c.alphaLit = false;
        return c;
    };
    std::vector<Row> rows;
    for (int threads : {0, 4}) {
        rows.push_back({"as models", lit(threads)});
        MeshCase c = lit(threads);
        c.cone = true, c.atAVertex = true;
        rows.push_back({"spot and a light on a vertex", c});
        c = lit(threads);
        c.diffFn = GX_DF_SIGN, c.ambSrc = GX_SRC_VTX, c.matSrc = GX_SRC_REG, c.alphaSrc = GX_SRC_REG;
        rows.push_back({"signed, ambient from the vertex, material and alpha from registers", c});
        c = lit(threads);
        c.diffFn = GX_DF_NONE, c.attnFn = GX_AF_NONE, c.atAVertex = true;
        rows.push_back({"no diffuse term, no attenuation", c});
        c = lit(threads);
        c.texMatrix = true, c.cone = true;
        rows.push_back({"coordinates through a 2x4 matrix", c});
        c.texGenType = GX_TG_MTX3x4;
        rows.push_back({"coordinates through a 3x4 matrix", c});
        c = MeshCase{false, true, threads};
        c.texMatrix = true;
        rows.push_back({"unlit, coordinates through a 2x4 matrix", c});
        c.matSrc = GX_SRC_REG, c.texGenType = GX_TG_MTX3x4;
        rows.push_back({"unlit, colour from the register and alpha from the vertex", c});
    }
    for (const Row& r : rows) EXPECT_EQ(drawMesh(r.c, true), drawMesh(r.c, false)) << r.what << " " << r.c.threads;
    gxHostSetRasterThreads(4);
}

// A grid through the near plane and behind the camera, or past the guard
// band's side: triangles wholly outside a plane left out, those across one
// clipped, the rest drawn whole, as the calls draw them.
TEST(GxBatch, IndexedTrianglesOutsideAndAcrossTheClipPlanesDrawWhatTheIndicesDraw) {
    struct Row {
        const char* what;
        f32 dx, dz;
    };
    const Row rows[] = {
        {"through the near plane, part behind the camera", 0.0f, 13.2f},
        {"past the guard band's right side", 4.0f, 11.5f},
    };
    for (const Row& r : rows)
        for (bool lit : {true, false})
            for (int threads : {0, 4}) {
                MeshCase c{lit, true, threads};
                c.alphaLit = false;
                c.dx = r.dx, c.dz = r.dz;
                EXPECT_EQ(drawMesh(c, true), drawMesh(c, false)) << r.what << " " << lit << " " << threads;
            }
    gxHostSetRasterThreads(4);
}

TEST(GxBatch, NoIndicesDrawNothing) {
    gxHostSetRasterThreads(0);
    gxHostReset();
    batchState(kPlain);
    gxDrawIndexedTriangles(GX_VTXFMT0, nullptr, 0);
    const u16 two[2] = {0, 0};
    gxDrawIndexedTriangles(GX_VTXFMT0, two, 2);
    for (int py = 0; py < 480; py += 7)
        for (int px = 0; px < 640; px += 7) ASSERT_EQ(gxHostEfbDepth(px, py), 0xFFFFFFu);
    gxHostSetRasterThreads(4);
}

}  // namespace
