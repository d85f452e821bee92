#pragma once
// Shared set-up for the graphics processor tests and benchmark: a 640x480 view.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "sdk/gx/gx.h"
#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_texconv.h"

namespace gxtest {

inline u32 rgba(u32 r, u32 g, u32 b, u32 a = 255) { return r | g << 8 | b << 16 | a << 24; }
inline int chan(u32 p, int i) { return static_cast<int>((p >> (8 * i)) & 255); }

// Identity model-view, viewport and scissor over the whole 640x480 frame.
inline void fullFrameView() {
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
}

// Vertices of float positions and RGBA8 colours, both sent directly.
inline void directPositionColour() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
}

// Pixel-space 2D view, vertex colour only, no depth test, clear to black.
inline void setup2D() {
    gxHostReset();
    Mtx44 proj;
    C_MTXOrtho(proj, 0, 480, 0, 640, 0, 1000);
    GXSetProjection(proj, GX_ORTHOGRAPHIC);
    fullFrameView();
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    directPositionColour();
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
}

// Axis-aligned quad, corners clockwise on screen, at depth z (eye units 0..1000).
inline void quad(f32 x0, f32 y0, f32 x1, f32 y1, u32 color, f32 z = -1.0f) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], z);
        GXColor1u32(__builtin_bswap32(color));
    }
    GXEnd();
}

// One stage combining the texture on map 0 by mode, its coordinates sent with
// each vertex (after position and colour) through texMtx.
inline void oneTextureStage(const GXTexObj* obj, GXTevMode mode, u32 texMtx = GX_IDENTITY) {
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, texMtx);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, mode);
    GXLoadTexObj(obj, GX_TEXMAP0);
}

// Textured pixel-space quad through one stage of the given mode, white vertices.
inline void texturedQuad(const GXTexObj* obj, f32 x0, f32 y0, f32 x1, f32 y1, GXTevMode mode = GX_MODULATE, f32 s0 = 0,
                         f32 t0 = 0, f32 s1 = 1, f32 t1 = 1, u32 texMtx = GX_IDENTITY) {
    oneTextureStage(obj, mode, texMtx);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const f32 ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], -1);
        GXColor4u8(255, 255, 255, 255);
        GXTexCoord2f32(ss[i], ts[i]);
    }
    GXEnd();
}

// RGBA8 texture object over `store`, nearest filtering.
inline void makeTexture(GXTexObj* obj, std::vector<u8>& store, const u32* img, u32 w, u32 h,
                        GXTexWrapMode wrap = GX_CLAMP) {
    store.assign(GXGetTexBufferSize(static_cast<u16>(w), static_cast<u16>(h), GX_TF_RGBA8, GX_FALSE, 0), 0);
    if (img) gxtex::encode(img, w, h, GX_TF_RGBA8, store.data());
    GXInitTexObj(obj, store.data(), static_cast<u16>(w), static_cast<u16>(h), GX_TF_RGBA8, wrap, wrap, GX_FALSE);
    GXInitTexObjLOD(obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

// A size x size texture of varied colours, its alphas 0, 255 and between,
// filtered linearly or by nearest texel.
inline void patternTexture(GXTexObj* obj, std::vector<u8>& store, u32 size, GXTexWrapMode wrap, bool linear) {
    std::vector<u32> img(size * size);
    for (u32 i = 0; i < img.size(); ++i) {
        const u32 a = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : (i * 37) & 255;
        img[i] = rgba((i * 7) & 255, (i * 13) & 255, (i * 29) & 255, a);
    }
    makeTexture(obj, store, img.data(), size, size, wrap);
    if (linear) GXInitTexObjLOD(obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

// The state of the scenes of small textured quads: the 2D view, a 16 x 16
// repeating pattern filtered linearly modulating the vertex colour, depth
// tested less-or-equal and written, back faces culled. The texture's store
// lives as long as the scene.
struct TexturedQuadScene {
    std::vector<u8> tex;
    GXTexObj obj;
    TexturedQuadScene() {
        setup2D();
        patternTexture(&obj, tex, 16, GX_REPEAT, true);
        oneTextureStage(&obj, GX_MODULATE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetCullMode(GX_CULL_BACK);
    }
    TexturedQuadScene(const TexturedQuadScene&) = delete;
    TexturedQuadScene& operator=(const TexturedQuadScene&) = delete;
};

// Colours sent by index from a table of four, for queues that mix quads of
// bytes with quads whose colours arrive as floats.
inline void indexedColours() {
    static const u8 kIndexed[4 * 4] = {30, 200, 90, 160, 250, 10, 120, 70, 5, 99, 222, 140, 77, 150, 33, 210};
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetArray(GX_VA_CLR0, kIndexed, 4);
}

// Whether the centre of pixel (px, py) is inside the triangle of corners x,
// y in sixteenths of a pixel (the rasterizer's grid), each edge tested on its
// own with the top-left rule: what the row walk must reproduce.
inline bool centreCovered(const s64 (&x)[3], const s64 (&y)[3], int px, int py) {
    s64 tx[3] = {x[0], x[1], x[2]}, ty[3] = {y[0], y[1], y[2]};
    const s64 area = (tx[1] - tx[0]) * (ty[2] - ty[0]) - (tx[2] - tx[0]) * (ty[1] - ty[0]);
    if (area == 0) return false;
    if (area < 0) std::swap(tx[1], tx[2]), std::swap(ty[1], ty[2]);
    const s64 cx = s64(px) * 16 + 8, cy = s64(py) * 16 + 8;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const s64 dx = tx[j] - tx[i], dy = ty[j] - ty[i];
        const s64 e = dx * (cy - ty[i]) - dy * (cx - tx[i]);
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        if (e < (topLeft ? 0 : 1)) return false;
    }
    return true;
}

// The colour of every pixel of the 640 x 480 frame, then its depth.
inline std::vector<u32> frameColourAndDepth() {
    std::vector<u32> out(640 * 480 * 2);
    gxHostReadEfb(0, 0, 640, 480, out.data(), out.data() + 640 * 480);
    return out;
}

inline int countPixels(u32 value, int w = 640, int h = 480) {
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += gxHostEfbPixel(x, y) == value;
    return n;
}

// One quad sent by corner(k) for its corners k = 0..3: as a quad, or as the
// triangles 0 1 2 and 0 2 3 the quad is drawn as.
template <class Corner>
inline void quadOrTriangles(bool asTriangles, Corner&& corner) {
    if (asTriangles) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        for (int k : {0, 1, 2, 0, 2, 3}) corner(k);
    } else {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (int k = 0; k < 4; ++k) corner(k);
    }
    GXEnd();
}

}  // namespace gxtest
