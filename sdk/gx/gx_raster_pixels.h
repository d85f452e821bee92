#pragma once
// What a triangle's rows are drawn from: its record (the planes of its
// attributes, the stage programs, the routine of its rows), the texture
// sampler, the depth and colour steps along a row and the blends the
// specialised rows have. Shared by the row routines and the set-up.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sdk/gx/gx_span_vector.h"
#include "sdk/gx/gx_state.h"

namespace gxi::raster {
bool alphaTestWith(const State& s, u8 alpha);

constexpr int kSub = 16;      // sub-pixel steps per pixel
constexpr f32 kGuard = 8.0f;  // clip x and y at 8 times the view volume

inline bool compare(u8 func, u32 a, u32 b) {
    switch (func) {
        case GX_NEVER: return false;
        case GX_LESS: return a < b;
        case GX_EQUAL: return a == b;
        case GX_LEQUAL: return a <= b;
        case GX_GREATER: return a > b;
        case GX_NEQUAL: return a != b;
        case GX_GEQUAL: return a >= b;
        default: return true;
    }
}

// Fog factor table: 2^(-8x) for x = i / 256, built by repeated products so it
// does not depend on the host's maths library.
struct FogTable {
    f32 v[257];
    FogTable() {
        const double step = 0.978572062087700134;  // 2^(-1/32)
        double acc = 1.0;
        for (int i = 0; i <= 256; ++i) {
            v[i] = static_cast<f32>(acc);
            acc *= step;
        }
    }
};
inline const FogTable kFog;

// Floor of a value already clamped to +-2^21 (0 for a value that is not a number).
inline int floorToInt(f32 v) { return v == v ? static_cast<int>(v + 2097152.0f) - 2097152 : 0; }

// A bound texture map resolved for fast sampling.
struct Sampler {
    const u32* tx;
    int w, h;
    f32 fw, fh;
    bool pow2;
    bool clamped;  // both directions clamp to the edge
    u8 wrapS, wrapT;
    bool linear;
    // A mipmapped texture sampled with a level of detail (sampleLod).
    bool mip;
    const BoundTexture* bound;

    void bind(const BoundTexture& bt) {
        mip = false;
        if (!bt.tex || bt.tex->texels.empty()) {
            tx = nullptr;
            return;
        }
        tx = bt.tex->texels.data();
        w = bt.tex->width, h = bt.tex->height;
        fw = static_cast<f32>(w), fh = static_cast<f32>(h);
        wrapS = bt.wrapS, wrapT = bt.wrapT;
        pow2 = (w & (w - 1)) == 0 && (h & (h - 1)) == 0 && wrapS == GX_REPEAT && wrapT == GX_REPEAT;
        auto clampMode = [](u8 m) { return m != GX_REPEAT && m != GX_MIRROR; };
        clamped = clampMode(wrapS) && clampMode(wrapT);
        linear = bt.linear;
        mip = bt.mip;
        bound = &bt;
    }

    // One level, filtered linearly or not.
    u32 sampleLevel(int level, f32 u, f32 v, bool lin) const {
        const DecodedTexture& t = *bound->tex;
        Sampler l = *this;
        l.tx = t.texels.data() + t.levelOffset[level];
        l.w = t.levelWidth[level], l.h = t.levelHeight[level];
        l.fw = static_cast<f32>(l.w), l.fh = static_cast<f32>(l.h);
        l.pow2 = pow2;  // halves of a power of two stay powers of two
        l.linear = lin;
        return l.sample(u, v);
    }

    // lod16: the level of detail in sixteenths, before the texture's bias.
    u32 sampleLod(f32 u, f32 v, int lod16) const {
        const BoundTexture& b = *bound;
        lod16 += static_cast<int>(b.lodBias * 16.0f + (b.lodBias < 0.0f ? -0.5f : 0.5f));
        const int lo = static_cast<int>(b.minLod * 16.0f), hi = static_cast<int>(b.maxLod * 16.0f);
        lod16 = lod16 < lo ? lo : lod16 > hi ? hi : lod16;
        if (lod16 <= 0) return sample(u, v);  // magnified: the base level under the magnification filter
        const int last = b.tex->numLevels - 1;
        const bool lin = b.minFilter == GX_LIN_MIP_NEAR || b.minFilter == GX_LIN_MIP_LIN;
        if (b.minFilter == GX_NEAR_MIP_NEAR || b.minFilter == GX_LIN_MIP_NEAR)
            return sampleLevel(std::min((lod16 + 8) >> 4, last), u, v, lin);
        const int l0 = lod16 >> 4, f = lod16 & 15;
        if (l0 >= last) return sampleLevel(last, u, v, lin);
        const u32 a = sampleLevel(l0, u, v, lin);
        if (f == 0) return a;
        const u32 c = sampleLevel(l0 + 1, u, v, lin);
        u32 out = 0;
        for (int sh = 0; sh < 32; sh += 8)
            out |= ((((a >> sh) & 255) * static_cast<u32>(16 - f) + ((c >> sh) & 255) * static_cast<u32>(f) + 8) >> 4)
                   << sh;
        return out;
    }

    static int wrap(int c, int size, u8 mode) {
        switch (mode) {
            case GX_REPEAT: {
                c %= size;
                return c < 0 ? c + size : c;
            }
            case GX_MIRROR: {
                int period = 2 * size, m = c % period;
                if (m < 0) m += period;
                return m < size ? m : period - 1 - m;
            }
            default: return c < 0 ? 0 : c >= size ? size - 1 : c;
        }
    }

    inline u32 fetch(int x, int y) const {
        if (pow2) return tx[(y & (h - 1)) * w + (x & (w - 1))];
        return tx[wrap(y, h, wrapT) * w + wrap(x, w, wrapS)];
    }

    inline u32 sample(f32 u, f32 v) const {
        if (!tx) return 0xFFFFFFFFu;
        switch (kind()) {
            case 0: return sampleAs<0>(u, v);
            case 1: return sampleAs<1>(u, v);
            case 2: return sampleAs<2>(u, v);
            case 3: return sampleAs<3>(u, v);
            case 4: return sampleAs<4>(u, v);
            default: return sampleAs<5>(u, v);
        }
    }

    // 0 nearest, power-of-two repeat; 1 nearest, clamped; 2 nearest, any
    // wrap; 3 to 5 bilinear, the same (the SampleKind values).
    int kind() const { return (linear ? 3 : 0) + (pow2 ? 0 : clamped ? 1 : 2); }

    template <int K>
    [[gnu::always_inline]] inline u32 sampleAs(f32 u, f32 v) const {
        constexpr bool kLinear = K >= 3, kPow2 = K % 3 == 0, kClamp = K % 3 == 1;
        f32 fu = std::clamp(u * fw, -1048576.0f, 1048576.0f);
        f32 fv = std::clamp(v * fh, -1048576.0f, 1048576.0f);
        if constexpr (!kLinear) {
            const int x = floorToInt(fu), y = floorToInt(fv);
            if constexpr (kPow2) return tx[(y & (h - 1)) * w + (x & (w - 1))];
            else if constexpr (kClamp) return tx[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)];
            else return tx[wrap(y, h, wrapT) * w + wrap(x, w, wrapS)];
        }
        int ix = floorToInt((fu - 0.5f) * 256.0f), iy = floorToInt((fv - 0.5f) * 256.0f);
        int x0 = ix >> 8, y0 = iy >> 8;
        u32 ax = static_cast<u32>(ix & 255), ay = static_cast<u32>(iy & 255);
        u32 p00, p10, p01, p11;
        if constexpr (kPow2) {
            const u32 mx = static_cast<u32>(w - 1), my = static_cast<u32>(h - 1);
            const u32 xa = static_cast<u32>(x0) & mx, xb = static_cast<u32>(x0 + 1) & mx;
            const u32* r0 = tx + (static_cast<u32>(y0) & my) * static_cast<u32>(w);
            const u32* r1 = tx + (static_cast<u32>(y0 + 1) & my) * static_cast<u32>(w);
            p00 = r0[xa], p10 = r0[xb], p01 = r1[xa], p11 = r1[xb];
        } else if constexpr (kClamp) {
            const int xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
            const u32* r0 = tx + std::clamp(y0, 0, h - 1) * w;
            const u32* r1 = tx + std::clamp(y0 + 1, 0, h - 1) * w;
            p00 = r0[xa], p10 = r0[xb], p01 = r1[xa], p11 = r1[xb];
        } else {
            p00 = fetch(x0, y0), p10 = fetch(x0 + 1, y0), p01 = fetch(x0, y0 + 1), p11 = fetch(x0 + 1, y0 + 1);
        }
        if (p00 == p10 && p00 == p01 && p00 == p11) return p00;
        u32 w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay), w01 = (256 - ax) * ay, w11 = ax * ay;
        // Two channels at a time in 32-bit lanes.
        u32 rb = ((p00 & 0x00FF00FFu) * (w00 >> 8) + (p10 & 0x00FF00FFu) * (w10 >> 8) +
                  (p01 & 0x00FF00FFu) * (w01 >> 8) + (p11 & 0x00FF00FFu) * (w11 >> 8));
        u32 ga = (((p00 >> 8) & 0x00FF00FFu) * (w00 >> 8) + ((p10 >> 8) & 0x00FF00FFu) * (w10 >> 8) +
                  ((p01 >> 8) & 0x00FF00FFu) * (w01 >> 8) + ((p11 >> 8) & 0x00FF00FFu) * (w11 >> 8));
        return ((rb >> 8) & 0x00FF00FFu) | (ga & 0xFF00FF00u);
    }
};

inline u32 div255(u32 v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

inline u32 pack(const s32 c[4]) { return u32(c[0]) | u32(c[1]) << 8 | u32(c[2]) << 16 | u32(c[3]) << 24; }

// Linear attribute: value(x, y) = base + dx * (x - x0) + dy * (y - y0).
struct Plane {
    f32 base, dx, dy;
    f32 at(f32 fx, f32 fy) const { return base + dx * fx + dy * fy; }
};

// Inputs of the combining stages, by table row.
enum TevSrc { kPrev, kReg0, kReg1, kReg2, kTex, kRas, kKonst, kOne, kHalf, kZero, kNumSrc };

struct StageProg {
    u8 cSrc[4], cComp[4];  // row of a, b, c, d and 3 where the input is that row's alpha
    u8 aSrc[4];
    s32 kc[4];             // constant colour of this stage (alpha from its alpha selector)
    const TevStage* st;
    Sampler sampler;
    int coord;             // texture coordinate set, -1 for none
    int ras;               // colour channel, -1 for zero
};

struct Triangle {
    f64 zBase, zDx, zDy;
    Plane invW;
    Plane tex[kMaxTexGens][3];
    Plane col[2][4];
    f32 x0, y0;
    int numTex, numColors, numStages;
    bool needW, alphaAlways, zTest, zWrite;
    u8 zFunc;
    u32 flatColor;
    const State* st;  // the pipeline state the triangle was submitted under
    void (*span)(const Triangle&, int, int, int, u32*, u32*);  // each row's routine, for rowsByCall
    TexturedRowFn rows;  // the vector routine of spanVectorRow (long rows)
    void (*shortRow)(const Triangle&, int, int, int, u32*, u32*);  // exact rows: the scalar one for short rows
    TexturedRows rowConst;
    ExactRowFn exactRows;  // the vector routine of spanExactVector
    ExactRows exactConst;
    FoggedRowFn foggedRows;  // the vector routine of spanFoggedVector
    FoggedRows foggedConst;
    StageProg prog[kMaxStages];
};

inline s32 toByte(f32 v) { return !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : static_cast<s32>(v + 0.5f); }

inline s64 roundToS64(f64 v) {
#if defined(__SSE2__) && defined(__x86_64__)
    // Without branches: held to the range, then a half of its sign added
    // (v - 0.5 is v + -0.5; -0 and +0 both give 0), 0 where not a number.
    const __m128d x = _mm_set_sd(v);
    const __m128d c = _mm_min_sd(_mm_max_sd(x, _mm_set_sd(-4.0e15)), _mm_set_sd(4.0e15));
    const __m128d half = _mm_or_pd(_mm_and_pd(c, _mm_set_sd(-0.0)), _mm_set_sd(0.5));
    return _mm_cvttsd_si64(_mm_and_pd(_mm_add_sd(c, half), _mm_cmpord_sd(x, x)));
#else
    if (v != v) return 0;
    v = std::clamp(v, -4.0e15, 4.0e15);
    return static_cast<s64>(v < 0.0 ? v - 0.5 : v + 0.5);
#endif
}

// Depth in 16.16 fixed point of the 24-bit range along a span.
struct DepthStep {
    s64 z, dz;
    DepthStep(const Triangle& T, int py, int xa) : z(startAt(T, py, xa)), dz(stepOf(T)) {}
    static s64 startAt(const Triangle& T, int py, int xa) {
        const f64 zs = T.zBase + T.zDy * (static_cast<f64>(py) + 0.5 - T.y0) + T.zDx * (static_cast<f64>(xa) + 0.5 - T.x0);
        return roundToS64(zs * kScale) + 32768;
    }
    static s64 stepOf(const Triangle& T) { return roundToS64(T.zDx * kScale); }
    static constexpr f64 kScale = static_cast<f64>(kMaxDepth) * 65536.0;
    u32 value() const {
        s64 v = z >> 16;
        return v < 0 ? 0u : v > static_cast<s64>(kMaxDepth) ? kMaxDepth : static_cast<u32>(v);
    }
};

// Depth functions as a mask of {less, equal, greater}.
inline bool depthPass(u8 func, u32 z, u32 d) {
    const u32 idx = static_cast<u32>(z >= d) + static_cast<u32>(z > d);
    return (func >> idx) & 1u;
}

// A colour channel in 16.16 fixed point along a span.
struct ColorStep {
    s64 v, dv;
    void init(const Plane& p, f32 fx, f32 fy) {
        const f32 a = p.at(fx, fy), d = p.dx;
        v = a == a ? static_cast<s64>(std::clamp(a, -16384.0f, 16384.0f) * 65536.0f) + 32768 : 0;
        dv = d == d ? static_cast<s64>(std::clamp(d, -16384.0f, 16384.0f) * 65536.0f) : 0;
    }
    u32 byte() const {
        s64 b = v >> 16;
        return b < 0 ? 0u : b > 255 ? 255u : static_cast<u32>(b);
    }
};

enum FastKind { kFastModulate, kFastReplace, kFastPass };
struct Triangle;
using SpanFn = void (*)(const Triangle&, int, int, int, u32*, u32*);
// The covered columns [xa, xb) of row py.
struct RowSpan {
    int py, xa, xb;
};
// Draws a triangle's rows in order, color and depth the frame buffer's planes.
using RowsFn = void (*)(const Triangle&, const RowSpan*, int, u32*, u32*);
// Rows of a triangle at most: every row of the frame buffer, and room for
// the walk's four rows put in at a time past the last.
constexpr int kRowsMax = kEfbHeight + 4;
// A walk's rows as the lane routines read them, each field an array.
struct RowArrays {
    s32 py[kRowsMax], xa[kRowsMax], xb[kRowsMax];
    LaneRowArrays lanes() const { return {py, xa, xb}; }
};
// A span routine and the routine drawing many rows with it inline, and the
// routine shading short rows side by side (null where there is none).
struct Spans {
    SpanFn one;
    RowsFn many;
    LaneRowsFn lanes;
};

// How a bound texture is sampled, known per triangle so the span loop holds
// no test of it.
enum SampleKind { kNearestPow2, kNearestClamp, kNearestAny, kLinearPow2, kLinearClamp, kLinearAny };

inline SampleKind sampleKind(const Sampler& s) { return static_cast<SampleKind>(s.kind()); }

// How the specialised path writes a colour: over the frame buffer's pixel,
// blended by the source alpha, added to it (both factors one), or the colour
// scaled by the pixel's inverse (a shadow's silhouette turned over).
enum BlendKind : u8 { kBlendNone, kBlendAlpha, kBlendAdd, kBlendInvDst };

// The blend kind of the state, if the specialised path has one for it.
inline bool fastBlend(const State& s, BlendKind* kind) {
    if (s.blendType == GX_BM_NONE || (s.blendType == GX_BM_LOGIC && s.logicOp == GX_LO_COPY)) *kind = kBlendNone;
    else if (s.blendType != GX_BM_BLEND) return false;
    else if (s.blendSrc == GX_BL_SRCALPHA && s.blendDst == GX_BL_INVSRCALPHA) *kind = kBlendAlpha;
    else if (s.blendSrc == GX_BL_ONE && s.blendDst == GX_BL_ONE) *kind = kBlendAdd;
    else if (s.blendSrc == GX_BL_INVDSTCLR && s.blendDst == GX_BL_ZERO) *kind = kBlendInvDst;
    else return false;
    return true;
}

// Both factors one: each channel's (c * 255 + d * 255) / 255, rounded, is
// c + d exactly, then held at 255.
inline u32 blendAdd(u32 c, u32 d) {
    u32 out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= std::min<u32>(((c >> sh) & 255) + ((d >> sh) & 255), 255) << sh;
    return out;
}

// Source factor the inverse of the pixel, destination zero: each channel's
// rounded (a * (255 - b)) / 255, as the general blend forms it.
inline u32 blendByInverse(u32 a, u32 b) {
    u32 out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= div255(((a >> sh) & 255) * (255 - ((b >> sh) & 255))) << sh;
    return out;
}

// Blends two pixels by the source alpha, two channels to a 32-bit lane: each
// lane's sum stays under 2^16, so the rounding division by 255 of every
// channel comes out as it does one channel at a time.
inline u32 blendSrcAlpha(u32 color, u32 d) {
    const u32 a = color >> 24, ia = 255 - a;
    u32 rb = (color & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x00800080u;
    u32 ga = ((color >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ga = (ga + ((ga >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ga;
}

// Asks for the lines holding the start of a row yet to be drawn (its depths
// where the triangle reads them, and its colours), so that they arrive while
// the rows before it are drawn: a row's first pixels are mostly a fresh line.
[[gnu::always_inline]] inline void prefetchRow(const RowSpan& r, const u32* color, const u32* depth, bool readDepth) {
    const size_t at = size_t(r.py) * kEfbWidth + size_t(r.xa);
    if (readDepth) __builtin_prefetch(depth + at);
    __builtin_prefetch(color + at);
}

// Rows at least this long go to a triangle's vector routine (where it has
// one); shorter ones stay scalar: a vector row stalls on the depth or colour
// a neighbouring triangle's row has just stored, and short rows are mostly that.
constexpr int kVectorRowMin = 16;

// The per-triangle half of a vector row, as spanFast forms it. The depth
// step is the set-up's; the modulating factors are formed from the one
// colour here, as the stages' set-up of a shadow gives no others.
inline void fillRowConst(Triangle& T) {
    TexturedRows& c = T.rowConst;
    c.zTest = T.zTest, c.zWrite = T.zWrite, c.zFunc = T.zFunc;
    c.diw = T.invW.dx;
    const u32 fc = T.flatColor;
    for (int k = 0; k < 4; ++k) {
        const u32 ch = (fc >> (8 * k)) & 255;
        c.mod[k] = ch + (ch >> 7);
    }
    c.flat = fc;
    c.rowColours = false;
    if (T.numColors > 0)
        for (int k = 0; k < 4; ++k) {
            ColorStep step;
            step.init(T.col[0][k], 0.0f, 0.0f);
            c.dc[k] = step.dv;
            // Planes of one colour (a triangle of one colour, whose rows read none) have no slope.
            if (!(T.col[0][k].dx == 0.0f && T.col[0][k].dy == 0.0f)) c.rowColours = true;
        }
    const int coord = T.prog[0].coord;
    if (coord < 0) return;
    c.ds = T.tex[coord][0].dx, c.dt = T.tex[coord][1].dx;
    const Sampler& smp = T.prog[0].sampler;
    c.texels = smp.tx, c.texW = smp.w, c.texH = smp.h, c.fw = smp.fw, c.fh = smp.fh;
    c.texMaxX = smp.w - 1, c.texMaxY = smp.h - 1;
}

// Table-driven shading of one span: any stage set-up, fog, blending, masks.
void spanGeneral(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow);
// A triangle's rows by its span routine, one call a row.
void rowsByCall(const Triangle& T, const RowSpan* r, int n, u32* color, u32* depth);
// The vector routine for a specialised textured triangle of one colour, if this machine has one.
TexturedRowFn vectorRowsFor(const Triangle& T, FastKind kind, BlendKind blend, bool flat);
// The specialised span routines for a triangle (a textured kind needs a bound texture).
Spans fastSpan(FastKind kind, BlendKind blend, bool flat, const Sampler& smp, bool affine);
// The same for one blend (each blend's routines are built apart: gx_raster_fast_*.cpp).
template <BlendKind Blend>
Spans fastSpanFor(FastKind kind, bool flat, SampleKind sk, bool affine);
// The span routine for the current state; also fills the stage programs.
SpanFn prepareStages(Triangle& T, const State& s);
// The exact rows (gx_raster_exact.cpp) and the fogged ones (gx_raster_fogged.cpp)
// of a single-stage triangle whose stage program is filled in, or null.
SpanFn exactSpan(Triangle& T, const State& s);
SpanFn foggedSpan(Triangle& T, const State& s);

}  // namespace gxi::raster
