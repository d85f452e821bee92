#pragma once
// Inner state of the software graphics processor, shared by its source files.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/gx/gx.h"

namespace gxi {

constexpr int kEfbWidth = 640;
constexpr int kEfbHeight = 528;
constexpr u32 kMaxDepth = 0xFFFFFF;
constexpr int kMaxTexGens = 8;
constexpr int kMaxStages = 16;

struct AttrFormat {
    u8 cnt = 1;
    u8 type = GX_F32;
    u8 frac = 0;
};

struct ArrayDesc {
    const u8* base = nullptr;
    u8 stride = 0;
};

struct TexGen {
    u8 type = GX_TG_MTX2x4;
    u8 src = GX_TG_TEX0;
    u32 mtx = GX_IDENTITY;
};

struct TevStage {
    u8 coord = GX_TEXCOORD_NULL;
    u8 map = GX_TEXMAP_NULL;
    u8 chan = GX_COLOR_NULL;
    u8 colorIn[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC};
    u8 alphaIn[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA};
    u8 colorOp = GX_TEV_ADD, colorBias = GX_TB_ZERO, colorScale = GX_CS_SCALE_1, colorClamp = 1, colorOut = GX_TEVPREV;
    u8 alphaOp = GX_TEV_ADD, alphaBias = GX_TB_ZERO, alphaScale = GX_CS_SCALE_1, alphaClamp = 1, alphaOut = GX_TEVPREV;
    u8 kcsel = GX_TEV_KCSEL_1, kasel = GX_TEV_KASEL_1;
    s8 preset = -1;  // the GXSetTevOp mode this stage still equals, or -1
};

struct Channel {
    bool enable = false;
    u8 ambSrc = GX_SRC_REG, matSrc = GX_SRC_VTX;
    u32 lightMask = 0;
    u8 diffFn = GX_DF_NONE, attnFn = GX_AF_NONE;
    GXColor amb = {0, 0, 0, 0};
    GXColor mat = {255, 255, 255, 255};
};

// A decoded texture: RGBA texels packed r | g << 8 | b << 16 | a << 24.
constexpr int kMaxTexLevels = 11;
struct DecodedTexture {
    const void* image = nullptr;
    u16 width = 0, height = 0;
    u32 format = 0;
    u32 tlut = 0;
    u32 tlutVersion = 0;
    std::vector<u32> texels;  // the base level, then each smaller level
    // Levels of a mipmapped texture (1 for a plain one), where each starts in
    // texels and its size.
    u8 numLevels = 1;
    u32 levelOffset[kMaxTexLevels] = {};
    u16 levelWidth[kMaxTexLevels] = {};
    u16 levelHeight[kMaxTexLevels] = {};
    // What the texels were decoded from: an invalidated entry whose memory
    // (and palette) still hold the same bytes is used again, not decoded again.
    std::vector<u8> source;
    std::vector<u16> palette;
    u32 paletteFormat = 0;
    bool stale = false;
    bool unusedCopy = false;  // handed over by a copy and not loaded since
};

struct BoundTexture {
    const DecodedTexture* tex = nullptr;
    u8 wrapS = GX_CLAMP, wrapT = GX_CLAMP;
    bool linear = true;
    // Minification with a level choice: only when the texture has levels and
    // its minification filter picks among them.
    bool mip = false;
    u8 minFilter = GX_LINEAR;
    f32 minLod = 0.0f, maxLod = 0.0f, lodBias = 0.0f;
};

struct Tlut {
    const void* data = nullptr;
    u32 format = GX_TL_RGB5A3;
    u16 entries = 0;
    u32 version = 0;
};

struct State {
    // Vertex input.
    u8 desc[GX_VA_MAX_ATTR] = {};
    AttrFormat fmt[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    ArrayDesc arrays[GX_VA_MAX_ATTR];

    // Transformation.
    f32 proj[4][4] = {};
    bool ortho = false;
    f32 posMtx[10][3][4] = {};
    f32 nrmMtx[10][3][3] = {};
    f32 texMtx[10][3][4] = {};
    u32 currentMtx = 0;
    f32 vpX = 0, vpY = 0, vpW = 640, vpH = 480, vpNear = 0, vpFar = 1;
    int scLeft = 0, scTop = 0, scRight = 640, scBottom = 480;  // right/bottom exclusive
    u8 cull = GX_CULL_BACK;
    u8 lineWidth = 6, pointSize = 6;

    int numTexGens = 1;
    TexGen texGen[kMaxTexGens];

    int numChans = 0;
    Channel chan[4];  // colour 0, colour 1, alpha 0, alpha 1
    GXLightObj lights[8] = {};

    int numStages = 1;
    TevStage stage[kMaxStages];
    s16 tevReg[4][4] = {};  // prev, reg0..2 as r, g, b, a
    GXColor kcolor[4] = {};

    bool zEnable = true;
    u8 zFunc = GX_LEQUAL;
    bool zUpdate = true;
    bool zBeforeTex = true;
    bool colorUpdate = true;
    bool alphaUpdate = true;
    bool dstAlphaEnable = false;
    u8 dstAlpha = 0;
    u8 blendType = GX_BM_NONE, blendSrc = GX_BL_ONE, blendDst = GX_BL_ZERO, logicOp = GX_LO_COPY;
    u8 alphaComp0 = GX_ALWAYS, alphaRef0 = 0, alphaOp = GX_AOP_AND, alphaComp1 = GX_ALWAYS, alphaRef1 = 0;
    bool alphaAlways = true;  // the alpha test passes every value
    u8 fogType = GX_FOG_NONE;
    f32 fogStart = 0, fogEnd = 1, fogNear = 0.1f, fogFar = 1;
    GXColor fogColor = {0, 0, 0, 0};
    u8 pixelFmt = GX_PF_RGB8_Z24;

    // Textures.
    BoundTexture texmap[GX_MAX_TEXMAP];
    Tlut tluts[16];

    // Copies.
    GXColor clearColor = {0, 0, 0, 255};
    u32 clearZ = kMaxDepth;
    u8 vfilter[7] = {0, 0, 21, 22, 21, 0, 0};
    bool vfEnable = false;
    u16 dispSrcLeft = 0, dispSrcTop = 0, dispSrcW = 640, dispSrcH = 480;
    u16 dispDstW = 640, dispDstH = 480;
    f32 dispYScale = 1.0f;
    u16 texSrcLeft = 0, texSrcTop = 0, texSrcW = 0, texSrcH = 0;
    u16 texDstW = 0, texDstH = 0;
    u32 texDstFmt = GX_TF_RGBA8;
    bool texDstMip = false;

    u16 drawSyncToken = 0;
    GXFifoObj fifo = {};
};

// The one pipeline state (inline: the vertex and raster paths read it all the time).
extern State gState;
inline State& state() { return gState; }
// Counts changes of the pipeline state (set-up calls, texture loads, cache changes).
extern u32 gStateVersion;

// Embedded frame buffer: colour r | g << 8 | b << 16 | a << 24, depth 24-bit.
// Planes at fixed addresses for the program's life (inline: every quad's
// set-up takes them).
extern u32 gEfbColor[kEfbWidth * kEfbHeight];
extern u32 gEfbDepth[kEfbWidth * kEfbHeight];
inline u32* efbColor() { return gEfbColor; }
inline u32* efbDepth() { return gEfbDepth; }

// n pixels (or depths) set to v at the speed of memset: a byte pattern by
// memset itself, any other value 32 bytes a store.
inline void fillWords(u32* p, size_t n, u32 v) {
    if ((v & 0xFF) * 0x01010101u == v) {
        std::memset(p, static_cast<int>(v & 0xFF), n * sizeof(u32));
        return;
    }
    typedef u32 Lanes __attribute__((vector_size(32)));
    const Lanes lanes = {v, v, v, v, v, v, v, v};
    size_t i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(p + i, &lanes, sizeof(lanes));
    for (; i < n; ++i) p[i] = v;
}

// One vertex after transformation and lighting, in clip space.
struct ClipVertex {
    f32 pos[4];
    f32 color[2][4];  // 0..255
    f32 tex[kMaxTexGens][3];
};

void drawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, bool cullable);
void drawQuad(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& d);
typedef f32 ClipLanes __attribute__((vector_size(16)));
// The corners of a quad that each have one colour and one coordinate set, a
// corner to a lane: colour 1 is 0 and the coordinates' third value 1.
struct PlainQuad {
    ClipLanes x, y, z;  // the positions as sent (drawPlainQuad does not read them)
    ClipLanes s, t;
    f32 color[4][4];
    // The colours as the bytes sent, read by drawSentQuad alone: [component][corner], so a call's
    // four bytes are stored apart as they come and each component's four lie in one lane.
    u8 sentColor[4][4];
};
// Such a quad with its clip positions in lanes (clip holds x, y, z and w, lane
// i corner i's): drawn as drawQuad draws the completed corners.
void drawPlainQuad(const PlainQuad& q, const ClipLanes clip[4]);
// Two rows' lanes side by side, a row to a half.
typedef f32 ClipLanePairs __attribute__((vector_size(32)));
// A position matrix and a projection, each element in every lane: what takes
// the positions of four corners, a lane each, to their clip positions. Rows
// are paired (the position matrix's 0 and 1, the projection's 0 and 1, 2 and
// 3), so where vectors hold eight lanes one operation serves two rows.
struct CornerTransform {
    ClipLanePairs pos01[4];
    ClipLanes pos2[4];
    ClipLanePairs proj01[4], proj23[4];
};
// The clip positions (x, y, z and w) of the corners at x, y and z: each lane
// sums its products in the vertex path's order for one corner.
inline void clipCorners(const CornerTransform& m, ClipLanes x, ClipLanes y, ClipLanes z, ClipLanes out[4]) {
    const ClipLanePairs x2 = __builtin_shufflevector(x, x, 0, 1, 2, 3, 0, 1, 2, 3);
    const ClipLanePairs y2 = __builtin_shufflevector(y, y, 0, 1, 2, 3, 0, 1, 2, 3);
    const ClipLanePairs z2 = __builtin_shufflevector(z, z, 0, 1, 2, 3, 0, 1, 2, 3);
    const ClipLanes one = {1.0f, 1.0f, 1.0f, 1.0f};
    const ClipLanePairs one2 = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    ClipLanePairs view01 = m.pos01[0] * x2;
    view01 = view01 + m.pos01[1] * y2;
    view01 = view01 + m.pos01[2] * z2;
    view01 = view01 + m.pos01[3] * one2;
    ClipLanes view2 = m.pos2[0] * __builtin_shufflevector(x2, x2, 0, 1, 2, 3);
    view2 = view2 + m.pos2[1] * __builtin_shufflevector(y2, y2, 0, 1, 2, 3);
    view2 = view2 + m.pos2[2] * __builtin_shufflevector(z2, z2, 0, 1, 2, 3);
    view2 = view2 + m.pos2[3] * one;
    const ClipLanePairs v0 = __builtin_shufflevector(view01, view01, 0, 1, 2, 3, 0, 1, 2, 3);
    const ClipLanePairs v1 = __builtin_shufflevector(view01, view01, 4, 5, 6, 7, 4, 5, 6, 7);
    const ClipLanePairs v2 = __builtin_shufflevector(view2, view2, 0, 1, 2, 3, 0, 1, 2, 3);
    ClipLanePairs c01 = m.proj01[0] * v0;
    c01 = c01 + m.proj01[1] * v1;
    c01 = c01 + m.proj01[2] * v2;
    c01 = c01 + m.proj01[3];
    ClipLanePairs c23 = m.proj23[0] * v0;
    c23 = c23 + m.proj23[1] * v1;
    c23 = c23 + m.proj23[2] * v2;
    c23 = c23 + m.proj23[3];
    out[0] = __builtin_shufflevector(c01, c01, 0, 1, 2, 3), out[1] = __builtin_shufflevector(c01, c01, 4, 5, 6, 7);
    out[2] = __builtin_shufflevector(c23, c23, 0, 1, 2, 3), out[3] = __builtin_shufflevector(c23, c23, 4, 5, 6, 7);
}
// drawPlainQuad of the quad whose positions (as sent) m transforms.
void drawHeldQuad(const PlainQuad& q, const CornerTransform& m);
// drawHeldQuad of the quad whose colours are its sentColor bytes as floats.
void drawSentQuad(const PlainQuad& q, const CornerTransform& m);
// drawSentQuad of the quad whose clip positions are worked out already.
void drawSentQuad(const PlainQuad& q, const ClipLanes clip[4]);
inline void completePlainCorner(ClipVertex& v) {
    v.color[1][0] = v.color[1][1] = v.color[1][2] = v.color[1][3] = 0.0f;
    v.tex[0][2] = 1.0f;
}
// Triangles of count indices (three each, a short last one left out): make
// gives vertex i's clip position and values the first time the batch uses
// it, and each vertex goes to the screen once; drawn as drawTriangle draws
// those values.
using MakeVertex = void (*)(u32 index, ClipVertex& out);
void drawIndexedTriangles(const u16* indices, u32 count, MakeVertex make);
void drawLine(const ClipVertex& a, const ClipVertex& b);
void drawPoint(const ClipVertex& a);
bool alphaTest(u8 alpha);
// Waits until every submitted triangle is in the frame buffer.
void flushRaster();
// Runs task on every rasterizer worker (or once on this thread) after all
// triangles queued so far and waits for it; each call covers the rows that
// ownsRow gives that worker, and may start once those rows are drawn while
// the others' still are: it reads another worker's rows only after meeting it.
using RowTask = void (*)(void* ctx, int worker, int workers);
void runOnRows(RowTask task, void* ctx);
// A flush of at most kRasterAloneJobs queued jobs that reach
// kRasterAloneRows rows at most (each job's counted), no task among them,
// the workers asleep since the last flush, is drawn on this thread alone.
constexpr u32 kRasterAloneJobs = 64;
constexpr u32 kRasterAloneRows = 256;
bool ownsRow(int y, int worker, int workers);
// Whether jobs wait in the workers' queue (none: the workers sleep, or soon will).
bool rasterQueued();
void setRasterThreads(int n);

// Texture cache: the decoded form of a bound texture object.
const DecodedTexture* decodeTexture(const GXTexObj& obj);
void invalidateTextures();
void invalidateTexturesAt(const void* begin, size_t size);
void resetState();

}  // namespace gxi
