// Clipping, triangle set-up and the pixel pipeline. Coverage uses integer
// edge functions on a 1/16-pixel grid with a top-left fill rule; each covered
// row span is found directly, so only covered pixels are visited. A span is
// shaded by one routine chosen per triangle: a specialised one for the common
// single-stage set-ups, a table-driven one for everything else.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>

#include <pthread.h>
#include <vector>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sdk/gx/gx_depth_tiles.h"
#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_span_vector.h"
#include "sdk/gx/gx_state.h"

namespace gxi {
bool alphaTest(u8 alpha);
namespace {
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
const FogTable kFog;

int fogFactor256(const State& s, f32 ze) {
    f32 range = s.fogEnd - s.fogStart;
    f32 f = range != 0.0f ? (ze - s.fogStart) / range : (ze >= s.fogEnd ? 1.0f : 0.0f);
    f = !(f > 0.0f) ? 0.0f : f > 1.0f ? 1.0f : f;
    auto expo = [](f32 x) { return kFog.v[static_cast<int>(x * 256.0f + 0.5f)]; };
    switch (s.fogType) {
        case GX_FOG_LIN: break;
        case GX_FOG_EXP: f = 1.0f - expo(f); break;
        case GX_FOG_EXP2: f = 1.0f - expo(f * f); break;
        case GX_FOG_REVEXP: f = expo(1.0f - f); break;
        case GX_FOG_REVEXP2: f = expo((1.0f - f) * (1.0f - f)); break;
        default: return 0;
    }
    return static_cast<int>(f * 256.0f + 0.5f);
}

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

// 2^(k/8) for k = 0..8, by repeated products so no maths library is involved.
struct Log2Table {
    f64 v[9];
    Log2Table() {
        f64 acc = 1.0;
        for (int k = 0; k <= 8; ++k) {
            v[k] = acc;
            acc *= 1.0905077326652576592;  // 2^(1/8)
        }
    }
};
const Log2Table kLog2;

// floor(8 log2 x) for x > 0; very small or not-a-number values give a level far below 0.
int log2Eighths(f64 x) {
    if (!(x > 1e-30)) return -1 << 12;
    if (x > 1e30) return 1 << 12;
    int e;
    const f64 m = std::frexp(x, &e) * 2.0;  // [1, 2)
    int k = 0;
    while (k < 7 && m >= kLog2.v[k + 1]) ++k;
    return (e - 1) * 8 + k;
}

inline u32 div255(u32 v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

u32 logicOp(u8 op, u32 s, u32 d) {
    switch (op) {
        case GX_LO_CLEAR: return 0;
        case GX_LO_AND: return s & d;
        case GX_LO_REVAND: return s & ~d;
        case GX_LO_COPY: return s;
        case GX_LO_INVAND: return ~s & d;
        case GX_LO_NOOP: return d;
        case GX_LO_XOR: return s ^ d;
        case GX_LO_OR: return s | d;
        case GX_LO_NOR: return ~(s | d);
        case GX_LO_EQUIV: return ~(s ^ d);
        case GX_LO_INV: return ~d;
        case GX_LO_REVOR: return s | ~d;
        case GX_LO_INVCOPY: return ~s;
        case GX_LO_INVOR: return ~s | d;
        case GX_LO_NAND: return ~(s & d);
        default: return 0xFFFFFFFFu;
    }
}

inline u32 blendFactor(u8 f, bool isSrc, int comp, const s32 src[4], const s32 dst[4]) {
    switch (f) {
        case GX_BL_ZERO: return 0;
        case GX_BL_ONE: return 255;
        case GX_BL_SRCCLR: return static_cast<u32>(isSrc ? dst[comp] : src[comp]);
        case GX_BL_INVSRCCLR: return static_cast<u32>(255 - (isSrc ? dst[comp] : src[comp]));
        case GX_BL_SRCALPHA: return static_cast<u32>(src[3]);
        case GX_BL_INVSRCALPHA: return static_cast<u32>(255 - src[3]);
        case GX_BL_DSTALPHA: return static_cast<u32>(dst[3]);
        default: return static_cast<u32>(255 - dst[3]);
    }
}

inline u32 pack(const s32 c[4]) { return u32(c[0]) | u32(c[1]) << 8 | u32(c[2]) << 16 | u32(c[3]) << 24; }

// Fog, blending, masks: the general frame-buffer write.
void writePixel(const State& s, u32* cp, s32 c[4], f32 eyeW, f64 depth01) {
    if (s.fogType != GX_FOG_NONE) {
        f32 ze = s.ortho ? s.fogNear + static_cast<f32>(depth01) * (s.fogFar - s.fogNear) : eyeW;
        int f = fogFactor256(s, ze);
        const u8* fc = &s.fogColor.r;
        for (int i = 0; i < 3; ++i) c[i] = (c[i] * (256 - f) + fc[i] * f) >> 8;
    }
    u32 dstPix = *cp;
    s32 dst[4] = {s32(dstPix & 255), s32((dstPix >> 8) & 255), s32((dstPix >> 16) & 255), s32(dstPix >> 24)};
    u32 outPix;
    switch (s.blendType) {
        case GX_BM_BLEND:
            outPix = 0;
            for (int i = 0; i < 4; ++i) {
                u32 v = static_cast<u32>(c[i]) * blendFactor(s.blendSrc, true, i, c, dst) +
                        static_cast<u32>(dst[i]) * blendFactor(s.blendDst, false, i, c, dst);
                v = div255(v);
                outPix |= (v > 255 ? 255 : v) << (8 * i);
            }
            break;
        case GX_BM_SUBTRACT:
            outPix = 0;
            for (int i = 0; i < 4; ++i) outPix |= static_cast<u32>(std::max(dst[i] - c[i], 0)) << (8 * i);
            break;
        case GX_BM_LOGIC: outPix = logicOp(s.logicOp, pack(c), dstPix); break;
        default: outPix = pack(c); break;
    }
    if (s.dstAlphaEnable) outPix = (outPix & 0x00FFFFFFu) | (u32(s.dstAlpha) << 24);
    u32 mask = (s.colorUpdate ? 0x00FFFFFFu : 0u) | (s.alphaUpdate ? 0xFF000000u : 0u);
    *cp = (outPix & mask) | (dstPix & ~mask);
}

// Linear attribute: value(x, y) = base + dx * (x - x0) + dy * (y - y0).
struct Plane {
    f32 base, dx, dy;
    f32 at(f32 fx, f32 fy) const { return base + dx * fx + dy * fy; }
};

// Level of detail in sixteenths at one pixel from the texture coordinate
// planes (s, t, q over w): log2 of the larger texel step along x or y.
int lodSixteenths(const Plane* tp, f32 inv, f32 u, f32 v, f32 texW, f32 texH) {
    const f64 dudx = (tp[0].dx - u * tp[2].dx) * inv * texW, dvdx = (tp[1].dx - v * tp[2].dx) * inv * texH;
    const f64 dudy = (tp[0].dy - u * tp[2].dy) * inv * texW, dvdy = (tp[1].dy - v * tp[2].dy) * inv * texH;
    const f64 rx = dudx * dudx + dvdx * dvdx, ry = dudy * dudy + dvdy * dvdy;
    // 16 log2 sqrt(r) = 8 log2 r.
    return log2Eighths(rx > ry ? rx : ry);
}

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
    StageProg prog[kMaxStages];
};

void colorArgSrc(u8 arg, int stage, u8* src, u8* comp, int i) {
    switch (arg) {
        case GX_CC_CPREV: *src = kPrev, *comp = static_cast<u8>(i); break;
        case GX_CC_APREV: *src = kPrev, *comp = 3; break;
        case GX_CC_C0: *src = kReg0, *comp = static_cast<u8>(i); break;
        case GX_CC_A0: *src = kReg0, *comp = 3; break;
        case GX_CC_C1: *src = kReg1, *comp = static_cast<u8>(i); break;
        case GX_CC_A1: *src = kReg1, *comp = 3; break;
        case GX_CC_C2: *src = kReg2, *comp = static_cast<u8>(i); break;
        case GX_CC_A2: *src = kReg2, *comp = 3; break;
        case GX_CC_TEXC: *src = kTex, *comp = static_cast<u8>(i); break;
        case GX_CC_TEXA: *src = kTex, *comp = 3; break;
        case GX_CC_RASC: *src = kRas, *comp = static_cast<u8>(i); break;
        case GX_CC_RASA: *src = kRas, *comp = 3; break;
        case GX_CC_ONE: *src = kOne, *comp = 0; break;
        case GX_CC_HALF: *src = kHalf, *comp = 0; break;
        case GX_CC_KONST: *src = kKonst, *comp = static_cast<u8>(i); break;
        default: *src = kZero, *comp = 0; break;
    }
    (void)stage;
}

u8 alphaArgSrc(u8 arg) {
    switch (arg) {
        case GX_CA_APREV: return kPrev;
        case GX_CA_A0: return kReg0;
        case GX_CA_A1: return kReg1;
        case GX_CA_A2: return kReg2;
        case GX_CA_TEXA: return kTex;
        case GX_CA_RASA: return kRas;
        case GX_CA_KONST: return kKonst;
        default: return kZero;
    }
}

inline s32 tevCombine(s32 a, s32 b, s32 c, s32 d, u8 op, u8 bias, u8 scale, bool clamp) {
    a &= 255, b &= 255, c &= 255;
    c += c >> 7;
    s32 lerp = (a * (256 - c) + b * c) >> 8;
    s32 v = op == GX_TEV_SUB ? d - lerp : d + lerp;
    if (bias == GX_TB_ADDHALF) v += 128;
    else if (bias == GX_TB_SUBHALF) v -= 128;
    switch (scale) {
        case GX_CS_SCALE_2: v *= 2; break;
        case GX_CS_SCALE_4: v *= 4; break;
        case GX_CS_DIVIDE_2: v >>= 1; break;
        default: break;
    }
    if (clamp) return v < 0 ? 0 : v > 255 ? 255 : v;
    return v < -1024 ? -1024 : v > 1023 ? 1023 : v;
}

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

// Table-driven shading of one span: any stage set-up, fog, blending, masks.
void spanGeneral(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow) {
    const State& s = *T.st;
    const f32 fy = static_cast<f32>(py) + 0.5f - T.y0;
    DepthStep zs(T, py, xa);
    for (int px = xa; px < xb; ++px, zs.z += zs.dz) {
        const f32 fx = static_cast<f32>(static_cast<f64>(px) + 0.5 - T.x0);
        const u32 z = zs.value();
        const f64 z01 = static_cast<f64>(z) / kMaxDepth;
        // The depth test never depends on shading, so it runs first; the depth
        // write waits for the alpha test.
        if (T.zTest && !depthPass(T.zFunc, z, drow[px])) continue;
        f32 w = 1.0f;
        if (T.needW) {
            f32 iw = T.invW.at(fx, fy);
            w = iw != 0.0f ? 1.0f / iw : 0.0f;
        }
        s32 ras[2][4];
        for (int c = 0; c < T.numColors; ++c)
            for (int i = 0; i < 4; ++i) ras[c][i] = toByte(T.col[c][i].at(fx, fy));
        s32 in[kNumSrc][4];
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < 4; ++i) in[r][i] = s.tevReg[r][i];
        for (int i = 0; i < 4; ++i) in[kOne][i] = 255, in[kHalf][i] = 128, in[kZero][i] = 0;
        for (int n = 0; n < T.numStages; ++n) {
            const StageProg& P = T.prog[n];
            if (P.coord >= 0) {
                const Plane* tp = T.tex[P.coord];
                f32 tq = tp[2].at(fx, fy);
                f32 inv = tq != 0.0f ? 1.0f / tq : 0.0f;
                const f32 tu = tp[0].at(fx, fy) * inv, tv = tp[1].at(fx, fy) * inv;
                u32 texel = P.sampler.mip
                                ? P.sampler.sampleLod(tu, tv, lodSixteenths(tp, inv, tu, tv, P.sampler.fw, P.sampler.fh))
                                : P.sampler.sample(tu, tv);
                in[kTex][0] = texel & 255, in[kTex][1] = (texel >> 8) & 255;
                in[kTex][2] = (texel >> 16) & 255, in[kTex][3] = texel >> 24;
            } else {
                in[kTex][0] = in[kTex][1] = in[kTex][2] = in[kTex][3] = 255;
            }
            for (int i = 0; i < 4; ++i) in[kRas][i] = P.ras >= 0 ? ras[P.ras][i] : 0;
            for (int i = 0; i < 4; ++i) in[kKonst][i] = P.kc[i];
            const TevStage& st = *P.st;
            s32 res[4];
            for (int i = 0; i < 3; ++i) {
                const u8* cs = P.cSrc;
                const u8* cc = P.cComp;
                auto arg = [&](int k) { return in[cs[k]][cc[k] == 3 ? 3 : i]; };
                res[i] = tevCombine(arg(0), arg(1), arg(2), arg(3), st.colorOp, st.colorBias, st.colorScale,
                                    st.colorClamp);
            }
            res[3] = tevCombine(in[P.aSrc[0]][3], in[P.aSrc[1]][3], in[P.aSrc[2]][3], in[P.aSrc[3]][3], st.alphaOp,
                                st.alphaBias, st.alphaScale, st.alphaClamp);
            for (int i = 0; i < 3; ++i) in[st.colorOut & 3][i] = res[i];
            in[st.alphaOut & 3][3] = res[3];
        }
        s32 out[4];
        for (int i = 0; i < 4; ++i) out[i] = std::clamp(in[kPrev][i], 0, 255);
        if (!T.alphaAlways && !alphaTestWith(s, static_cast<u8>(out[3]))) continue;
        if (T.zWrite) drow[px] = z;
        writePixel(s, &crow[px], out, w, z01);
    }
}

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

// Each channel of a texel times its factor (0..256) over 256: the products
// stay under 2^16, so four 16-bit lanes give every channel exactly.
#if defined(__SSE2__)
struct Modulator {
    __m128i f;
    explicit Modulator(const u32 (&m)[4])
        : f(_mm_setr_epi16(static_cast<short>(m[0]), static_cast<short>(m[1]), static_cast<short>(m[2]),
                           static_cast<short>(m[3]), 0, 0, 0, 0)) {}
    [[gnu::always_inline]] u32 operator()(u32 texel) const {
        const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(texel)), _mm_setzero_si128());
        const __m128i p = _mm_srli_epi16(_mm_mullo_epi16(t, f), 8);
        return static_cast<u32>(_mm_cvtsi128_si32(_mm_packus_epi16(p, p)));
    }
};
#else
struct Modulator {
    u32 fr, fg, fb, fa;
    explicit Modulator(const u32 (&m)[4]) : fr(m[0]), fg(m[1]), fb(m[2]), fa(m[3]) {}
    u32 operator()(u32 texel) const {
        return (((texel & 255) * fr) >> 8) | ((((texel >> 8) & 255) * fg) >> 8) << 8 |
               ((((texel >> 16) & 255) * fb) >> 8) << 16 | (((texel >> 24) * fa) >> 8) << 24;
    }
};
#endif

// Single-stage set-ups without fog, alpha test or masks; Blend: how the colour
// is written. Flat: the
// rasterized colour is the same over the whole triangle (T.flatColor). S: how
// the texture is sampled; Affine: 1/w does not change along a row, so it is
// divided once per row.
template <FastKind Kind, BlendKind Blend, bool Flat, SampleKind S, bool Affine>
[[gnu::always_inline]] inline void spanFastRow(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow,
                                               const Modulator& modulate) {
    if constexpr (Kind == kFastPass && Flat && Blend == kBlendNone) {
        // One colour and no depth: the row is filled at memory speed.
        if (!T.zTest && !T.zWrite) {
            fillWords(crow + xa, size_t(xb - xa), T.flatColor);
            return;
        }
    }
    const StageProg& P = T.prog[0];
    const Sampler& smp = P.sampler;
    const f32 fy = static_cast<f32>(py) + 0.5f - T.y0;
    const f32 fx0 = static_cast<f32>(static_cast<f64>(xa) + 0.5 - T.x0);
    const s64 z0 = DepthStep::startAt(T, py, xa);
    f32 iw = T.invW.at(fx0, fy), sw = 0, tw = 0, dsw = 0, dtw = 0;
    ColorStep c[4];
    if constexpr (Kind != kFastPass) {
        sw = T.tex[P.coord][0].at(fx0, fy), dsw = T.tex[P.coord][0].dx;
        tw = T.tex[P.coord][1].at(fx0, fy), dtw = T.tex[P.coord][1].dx;
    }
    if constexpr (Kind != kFastReplace && !Flat)
        for (int i = 0; i < 4; ++i) c[i].init(T.col[0][i], fx0, fy);
    const u32 fc = T.flatColor;
    const bool zTest = T.zTest, zWrite = T.zWrite;
    const u8 zFunc = T.zFunc;
    const f32 diw = T.invW.dx;
    f32 rowW = 0;
    if constexpr (Affine) rowW = iw != 0.0f ? 1.0f / iw : 0.0f;
    s64 zz = z0;
    const s64 dz = T.rowConst.dz;
    // Depth is linear along the row: where both ends lie in range, no pixel needs holding to it.
    const s64 zLast = z0 + dz * (xb - xa - 1);
    constexpr s64 kTop = (static_cast<s64>(kMaxDepth) << 16) | 0xFFFF;
    const bool zInRange = z0 >= 0 && zLast >= 0 && z0 <= kTop && zLast <= kTop;
    auto pixels = [&](auto inRange) __attribute__((always_inline)) {
        for (int px = xa; px < xb; ++px) {
            const s64 zs = zz >> 16;
            u32 zv;
            if constexpr (decltype(inRange)::value) zv = static_cast<u32>(zs);
            else zv = zs < 0 ? 0u : zs > static_cast<s64>(kMaxDepth) ? kMaxDepth : static_cast<u32>(zs);
            if (!zTest || depthPass(zFunc, zv, drow[px])) {
                u32 color;
                if constexpr (Kind == kFastPass && Flat) {
                    color = fc;
                } else if constexpr (Kind == kFastPass) {
                    color = c[0].byte() | c[1].byte() << 8 | c[2].byte() << 16 | c[3].byte() << 24;
                } else {
                    f32 w;
                    if constexpr (Affine) w = rowW;
                    else w = iw != 0.0f ? 1.0f / iw : 0.0f;
                    const u32 texel = smp.template sampleAs<S>(sw * w, tw * w);
                    if constexpr (Kind == kFastReplace) {
                        color = texel;
                    } else if constexpr (Flat) {
                        color = modulate(texel);
                    } else {
                        u32 r = c[0].byte(), g = c[1].byte(), b = c[2].byte(), a = c[3].byte();
                        r += r >> 7, g += g >> 7, b += b >> 7, a += a >> 7;
                        color = (((texel & 255) * r) >> 8) | ((((texel >> 8) & 255) * g) >> 8) << 8 |
                                ((((texel >> 16) & 255) * b) >> 8) << 16 | (((texel >> 24) * a) >> 8) << 24;
                    }
                }
                if (zWrite) drow[px] = zv;
                if constexpr (Blend == kBlendAlpha) {
                    // Blending by 0 keeps the frame buffer's pixel and by 255 gives the colour itself.
                    const u32 a = color >> 24;
                    if (a == 255) crow[px] = color;
                    else if (a != 0) crow[px] = blendSrcAlpha(color, crow[px]);
                } else if constexpr (Blend == kBlendAdd) {
                    crow[px] = blendAdd(color, crow[px]);
                } else if constexpr (Blend == kBlendInvDst) {
                    crow[px] = blendByInverse(color, crow[px]);
                } else {
                    crow[px] = color;
                }
            }
            zz += dz;
            if constexpr (!Affine) iw += diw;
            if constexpr (Kind != kFastPass) sw += dsw, tw += dtw;
            if constexpr (Kind != kFastReplace && !Flat)
                for (int i = 0; i < 4; ++i) c[i].v += c[i].dv;
        }
    };
    if (zInRange) pixels(std::true_type{});
    else pixels(std::false_type{});
}

template <FastKind Kind, BlendKind Blend, bool Flat, SampleKind S, bool Affine>
void spanFast(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow) {
    spanFastRow<Kind, Blend, Flat, S, Affine>(T, py, xa, xb, crow, drow, Modulator(T.rowConst.mod));
}

// A row of a triangle with a vector routine: its start as spanFast forms it.
// Short rows stay scalar: a vector row stalls on the depth or colour a
// neighbouring triangle's row has just stored, and short rows are mostly that.
constexpr int kVectorRowMin = 16;
void spanVectorRow(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow) {
    const f32 fy = static_cast<f32>(py) + 0.5f - T.y0;
    const f32 fx0 = static_cast<f32>(static_cast<f64>(xa) + 0.5 - T.x0);
    RowStart r;
    r.color = crow + xa, r.depth = drow + xa, r.count = xb - xa;
    r.z = DepthStep(T, py, xa).z;
    r.iw = T.invW.at(fx0, fy);
    r.w = r.iw != 0.0f ? 1.0f / r.iw : 0.0f;
    const int coord = T.prog[0].coord;
    if (coord >= 0) r.s = T.tex[coord][0].at(fx0, fy), r.t = T.tex[coord][1].at(fx0, fy);
    if (T.numColors > 0) {
        // The colour's channels where the row starts, as spanFast takes them.
        for (int k = 0; k < 4; ++k) {
            ColorStep c;
            c.init(T.col[0][k], fx0, fy);
            r.c[k] = c.v;
        }
    }
    T.rows(T.rowConst, r);
}

// A triangle's rows by its span routine, one call a row.
void rowsByCall(const Triangle& T, const RowSpan* r, int n, u32* color, u32* depth) {
    for (int i = 0; i < n; ++i)
        T.span(T, r[i].py, r[i].xa, r[i].xb, color + size_t(r[i].py) * kEfbWidth, depth + size_t(r[i].py) * kEfbWidth);
}

// The routine shading a kind's short rows side by side, if this machine has one.
template <FastKind Kind, BlendKind Blend, bool Flat, SampleKind S, bool Affine>
LaneRowsFn laneRowsFor() {
    if constexpr (Kind == kFastPass || Blend == kBlendInvDst) {
        return nullptr;
    } else {
        RowSample rs;
        if constexpr (S == kNearestPow2) rs = RowSample::kNearestPow2;
        else if constexpr (S == kNearestClamp) rs = RowSample::kNearestClamp;
        else if constexpr (S == kLinearPow2) rs = RowSample::kLinearPow2;
        else if constexpr (S == kLinearClamp) rs = RowSample::kLinearClamp;
        else return nullptr;
        const RowBlend rb = Blend == kBlendAlpha ? RowBlend::kAlpha : Blend == kBlendAdd ? RowBlend::kAdd : RowBlend::kNone;
        return laneRowsFn(Kind == kFastReplace, rb, rs, Affine, Kind == kFastModulate && !Flat);
    }
}

// A float read by itself, not joined with its neighbour's read.
template <class V>
[[gnu::always_inline]] inline V readAlone(const V& v) {
    V r = v;
#if defined(__x86_64__)
    asm("" : "+x"(r));
#endif
    return r;
}

// Short rows side by side in lanes; long ones by the vector row routine.
template <FastKind Kind, bool Flat>
void rowsInLanes(const Triangle& T, const RowSpan* r, int n, u32* color, u32* depth, LaneRowsFn lanes) {
    // What the lanes read of the triangle; the depth step and the colour's factors are the set-up's.
    TexturedRows c;
    c.dz = T.rowConst.dz;
    c.zTest = T.zTest, c.zWrite = T.zWrite, c.zFunc = T.zFunc;
    std::memcpy(c.mod, T.rowConst.mod, sizeof(c.mod));
    if constexpr (Kind == kFastModulate && !Flat)
        for (int k = 0; k < 4; ++k) {
            ColorStep step;
            step.init(T.col[0][k], 0.0f, 0.0f);
            c.dc[k] = step.dv;
        }
    const Sampler& smp = T.prog[0].sampler;
    c.texels = smp.tx, c.texW = smp.w, c.texH = smp.h, c.fw = smp.fw, c.fh = smp.fh;
    c.texMaxX = smp.w - 1, c.texMaxY = smp.h - 1;
    // Values the set-up has just stored are read as they were stored: a read
    // of two stores at once waits for both to reach memory. The three planes
    // were stored as the runs they are copied in.
    LanePlanes P;
    P.zBase = readAlone(T.zBase), P.zDx = readAlone(T.zDx), P.zDy = T.zDy;
    P.x0 = readAlone(T.x0), P.y0 = readAlone(T.y0);
    const int coord = T.prog[0].coord;
    static_assert(sizeof(Plane) == sizeof(P.iw) && offsetof(LanePlanes, t) == offsetof(LanePlanes, s) + sizeof(Plane));
    std::memcpy(P.iw, &T.invW, sizeof(Plane));
    std::memcpy(P.s, &T.tex[coord][0], 2 * sizeof(Plane));
    c.diw = readAlone(T.invW.dx), c.ds = readAlone(T.tex[coord][0].dx), c.dt = readAlone(T.tex[coord][1].dx);
    if constexpr (Kind == kFastModulate && !Flat)
        for (int k = 0; k < 4; ++k) std::memcpy(P.c[k], &T.col[0][k], sizeof(Plane));
    // Without the vector row routine every row is short (the box is narrower than one).
    s32 py[32], xa[32], xb[32];
    const LaneRowArrays short_ = {py, xa, xb};
    int queued = 0;
    for (int i = 0; i < n; ++i) {
        if (!T.rows || r[i].xb - r[i].xa < kVectorRowMin) {
            py[queued] = r[i].py, xa[queued] = r[i].xa, xb[queued] = r[i].xb;
            if (++queued == 32) lanes(c, P, short_, queued, color, depth), queued = 0;
        } else {
            spanVectorRow(T, r[i].py, r[i].xa, r[i].xb, color + size_t(r[i].py) * kEfbWidth,
                          depth + size_t(r[i].py) * kEfbWidth);
        }
    }
    if (queued) lanes(c, P, short_, queued, color, depth);
}

// A specialised triangle's rows in one call, the short ones' scalar loop
// inline: most rows of small triangles are a few pixels, where a call and
// reloading the triangle's values a row cost more than the pixels.
template <FastKind Kind, BlendKind Blend, bool Flat, SampleKind S, bool Affine>
[[gnu::noinline]] void rowsFastScalar(const Triangle& T, const RowSpan* r, int n, u32* color, u32* depth) {
    const bool vector = T.rows != nullptr;
    const Modulator modulate(T.rowConst.mod);  // stores to the rows could alias the factors, so they are read once here
    for (int i = 0; i < n; ++i) {
        const int py = r[i].py, xa = r[i].xa, xb = r[i].xb;
        u32* crow = color + size_t(py) * kEfbWidth;
        u32* drow = depth + size_t(py) * kEfbWidth;
        if (vector && xb - xa >= kVectorRowMin) spanVectorRow(T, py, xa, xb, crow, drow);
        else spanFastRow<Kind, Blend, Flat, S, Affine>(T, py, xa, xb, crow, drow, modulate);
    }
}

// The lane routine of a kind, chosen once at start-up.
template <FastKind Kind, BlendKind Blend, bool Flat, SampleKind S, bool Affine>
const LaneRowsFn kLanesOf = laneRowsFor<Kind, Blend, Flat, S, Affine>();

// The scalar loop out of line, so the lanes' path saves no registers.
template <FastKind Kind, BlendKind Blend, bool Flat, SampleKind S, bool Affine>
void rowsFast(const Triangle& T, const RowSpan* r, int n, u32* color, u32* depth) {
    const LaneRowsFn lanes = kLanesOf<Kind, Blend, Flat, S, Affine>;
    if (lanes && vectorRows()) return rowsInLanes<Kind, Flat>(T, r, n, color, depth, lanes);
    rowsFastScalar<Kind, Blend, Flat, S, Affine>(T, r, n, color, depth);
}

// The vector routine for a specialised textured triangle of one colour, if this machine has one.
TexturedRowFn vectorRowsFor(const Triangle& T, FastKind kind, BlendKind blend, bool flat) {
    if (!vectorRows()) return nullptr;
    if (kind == kFastPass) {
        // One colour without depth is filled at memory speed; with depth, such rows are mostly short.
        if (blend == kBlendNone) return nullptr;
        const RowBlend rb = blend == kBlendAlpha ? RowBlend::kAlpha : blend == kBlendAdd ? RowBlend::kAdd : RowBlend::kInvDst;
        return colourRowFn(rb, flat);
    }
    if (blend == kBlendInvDst) return nullptr;
    RowSample rs;
    switch (sampleKind(T.prog[0].sampler)) {
        case kNearestPow2: rs = RowSample::kNearestPow2; break;
        case kNearestClamp: rs = RowSample::kNearestClamp; break;
        case kLinearPow2: rs = RowSample::kLinearPow2; break;
        case kLinearClamp: rs = RowSample::kLinearClamp; break;
        default: return nullptr;
    }
    const RowBlend rb = blend == kBlendAlpha ? RowBlend::kAlpha : blend == kBlendAdd ? RowBlend::kAdd : RowBlend::kNone;
    return texturedRowFn(kind == kFastReplace, rb, rs, T.invW.dx == 0.0f, kind == kFastModulate && !flat);
}

// The per-triangle half of a vector row, as spanFast forms it. The depth
// step is the set-up's; the modulating factors are formed from the one
// colour here, as the stages' set-up of a shadow gives no others.
void fillRowConst(Triangle& T) {
    TexturedRows& c = T.rowConst;
    c.zTest = T.zTest, c.zWrite = T.zWrite, c.zFunc = T.zFunc;
    c.diw = T.invW.dx;
    const u32 fc = T.flatColor;
    for (int k = 0; k < 4; ++k) {
        const u32 ch = (fc >> (8 * k)) & 255;
        c.mod[k] = ch + (ch >> 7);
    }
    c.flat = fc;
    if (T.numColors > 0)
        for (int k = 0; k < 4; ++k) {
            ColorStep step;
            step.init(T.col[0][k], 0.0f, 0.0f);
            c.dc[k] = step.dv;
        }
    const int coord = T.prog[0].coord;
    if (coord < 0) return;
    c.ds = T.tex[coord][0].dx, c.dt = T.tex[coord][1].dx;
    const Sampler& smp = T.prog[0].sampler;
    c.texels = smp.tx, c.texW = smp.w, c.texH = smp.h, c.fw = smp.fw, c.fh = smp.fh;
    c.texMaxX = smp.w - 1, c.texMaxY = smp.h - 1;
}

template <FastKind Kind, BlendKind Blend, bool Flat, SampleKind S, bool Affine>
Spans spansOf() {
    return {spanFast<Kind, Blend, Flat, S, Affine>, rowsFast<Kind, Blend, Flat, S, Affine>,
            laneRowsFor<Kind, Blend, Flat, S, Affine>()};
}

template <FastKind Kind, BlendKind Blend, bool Flat, SampleKind S>
Spans spanFor(bool affine) {
    return affine ? spansOf<Kind, Blend, Flat, S, true>() : spansOf<Kind, Blend, Flat, S, false>();
}

template <FastKind Kind, BlendKind Blend, bool Flat>
Spans spanFor(SampleKind sk, bool affine) {
    switch (sk) {
        case kNearestPow2: return spanFor<Kind, Blend, Flat, kNearestPow2>(affine);
        case kNearestClamp: return spanFor<Kind, Blend, Flat, kNearestClamp>(affine);
        case kNearestAny: return spanFor<Kind, Blend, Flat, kNearestAny>(affine);
        case kLinearPow2: return spanFor<Kind, Blend, Flat, kLinearPow2>(affine);
        case kLinearClamp: return spanFor<Kind, Blend, Flat, kLinearClamp>(affine);
        default: return spanFor<Kind, Blend, Flat, kLinearAny>(affine);
    }
}

// The specialised span routine for a triangle (a textured kind needs a bound texture).
template <BlendKind Blend>
Spans fastSpanFor(FastKind kind, bool flat, SampleKind sk, bool affine) {
    switch (kind) {
        case kFastModulate:
            return flat ? spanFor<kFastModulate, Blend, true>(sk, affine) : spanFor<kFastModulate, Blend, false>(sk, affine);
        case kFastReplace: return spanFor<kFastReplace, Blend, false>(sk, affine);
        default:
            return flat ? spansOf<kFastPass, Blend, true, kNearestPow2, false>()
                        : spansOf<kFastPass, Blend, false, kNearestPow2, false>();
    }
}

Spans fastSpan(FastKind kind, BlendKind blend, bool flat, const Sampler& smp, bool affine) {
    const SampleKind sk = sampleKind(smp);
    switch (blend) {
        case kBlendAlpha: return fastSpanFor<kBlendAlpha>(kind, flat, sk, affine);
        case kBlendAdd: return fastSpanFor<kBlendAdd>(kind, flat, sk, affine);
        case kBlendInvDst: return fastSpanFor<kBlendInvDst>(kind, flat, sk, affine);
        default: return fastSpanFor<kBlendNone>(kind, flat, sk, affine);
    }
}

#include "sdk/gx/gx_span_exact.inc"

// The span routine for the current state; also fills the stage programs.
SpanFn prepareStages(Triangle& T, const State& s) {
    for (int n = 0; n < T.numStages; ++n) {
        StageProg& P = T.prog[n];
        const TevStage& st = s.stage[n];
        P.st = &st;
        for (int k = 0; k < 4; ++k) {
            colorArgSrc(st.colorIn[k], n, &P.cSrc[k], &P.cComp[k], 0);
            P.aSrc[k] = alphaArgSrc(st.alphaIn[k]);
        }
        for (int i = 0; i < 3; ++i) {
            u8 sel = st.kcsel;
            P.kc[i] = sel < 8 ? (8 - sel) * 255 / 8 : (&s.kcolor[(sel - 12) & 3].r)[i];
        }
        P.kc[3] = st.kasel < 8 ? (8 - st.kasel) * 255 / 8 : s.kcolor[(st.kasel - 12) & 3].a;
        P.coord = (st.map < GX_MAX_TEXMAP && st.coord < T.numTex) ? st.coord : -1;
        if (P.coord >= 0) P.sampler.bind(s.texmap[st.map]);
        P.ras = -1;
        if (st.chan == GX_COLOR0A0 || st.chan == GX_COLOR0 || st.chan == GX_ALPHA0) P.ras = T.numColors > 0 ? 0 : -1;
        else if (st.chan == GX_COLOR1A1 || st.chan == GX_COLOR1 || st.chan == GX_ALPHA1) P.ras = T.numColors > 1 ? 1 : -1;
    }
    if (const SpanFn exact = exactSpan(T, s)) return exact;
    if (const SpanFn fogged = foggedSpan(T, s)) return fogged;
    const TevStage& st0 = s.stage[0];
    const bool plainWrite = s.fogType == GX_FOG_NONE && T.alphaAlways && !s.dstAlphaEnable && s.colorUpdate &&
                            s.alphaUpdate;
    BlendKind blend;
    if (T.numStages != 1 || !plainWrite || !fastBlend(s, &blend) || st0.preset < 0) return spanGeneral;
    const StageProg& P = T.prog[0];
    const bool texOk = P.coord >= 0 && s.texGen[P.coord].type == GX_TG_MTX2x4 && P.sampler.tx && !P.sampler.mip;
    const bool colOk = P.ras == 0;
    const bool affine = T.invW.dx == 0.0f;
    switch (st0.preset) {
        case GX_MODULATE:
            if (texOk && colOk) return fastSpan(kFastModulate, blend, false, P.sampler, affine).one;
            break;
        case GX_REPLACE:
            if (texOk) return fastSpan(kFastReplace, blend, false, P.sampler, affine).one;
            break;
        case GX_PASSCLR:
            if (colOk) return fastSpan(kFastPass, blend, false, P.sampler, affine).one;
            break;
        default: break;
    }
    return spanGeneral;
}

struct ScreenVertex {
    f32 x, y;  // pixels
    f64 z;     // 0..1
    f32 invW;
    f32 color[2][4];
    f32 tex[kMaxTexGens][3];  // divided by w
};

// What rasterizing one triangle reads of the pipeline state, taken when the
// triangle is submitted so it can be drawn later on another thread.
struct RasterParams {
    bool cullable;
    u8 cull;
    int scLeft, scTop, scRight, scBottom;
    int numTex, numColors;
    bool needW, alphaAlways, zTest, zWrite;
    u8 zFunc;
    // The specialised path (else the table-driven one, drawn at once).
    bool fast;
    const State* snap;  // table-driven path: the state to draw with
    FastKind kind;
    BlendKind blend;
    int coord;
    Sampler sampler;
    // The specialised routines for a triangle of one colour or not and with
    // 1/w the same along its rows or not, chosen once for the state.
    Spans spans[2][2];
    TexturedRowFn rowFns[2][2];
    // Every one of spans has a lane routine: a quad's triangles of short rows
    // are set up straight into what it reads (laneTriangle), laneConst the
    // part of that the draw state alone gives.
    bool laneRows;
    TexturedRows laneConst;
    // Which capture of the draw state this is: a thread keeps its copy of
    // laneConst, the record its lane routines read, while it is the same.
    u64 capture;
};

Plane makePlane(f32 q0, f32 q1, f32 q2, f32 dx1, f32 dy1, f32 dx2, f32 dy2, f32 invArea) {
    Plane p;
    p.dx = ((q1 - q0) * dy2 - (q2 - q0) * dy1) * invArea;
    p.dy = ((q2 - q0) * dx1 - (q1 - q0) * dx2) * invArea;
    p.base = q0;
    return p;
}

// The whole number at or below v (|v| below 2^62).
inline s64 floorOf(f64 v) {
    const s64 t = static_cast<s64>(v);
    return t - (static_cast<f64>(t) > v);
}

// floorOf(v) held to the depth range: v held first (its ends are whole
// numbers), then truncated; 0 where v is not a number.
inline u32 floorInDepthRange(f64 v) {
#if defined(__SSE2__)
    const __m128d held = _mm_min_sd(_mm_max_sd(_mm_set_sd(v), _mm_setzero_pd()), _mm_set_sd(kMaxDepth));
    return static_cast<u32>(_mm_cvttsd_si32(held));
#else
    return !(v > 0.0) ? 0u : v >= kMaxDepth ? kMaxDepth : static_cast<u32>(v);
#endif
}

// Asks for a cache line in the state for writing, not only reading (the
// portable prefetch of a plain build reads, and the write then waits again).
inline void prefetchForWrite(const void* p) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

// Four floats (a colour's channels, a position) or 32-bit integers as lanes.
typedef f32 F32x4 __attribute__((vector_size(16)));
typedef s32 S32x4 __attribute__((vector_size(16)));
// Two doubles as lanes: a position's x and y, two edges' values, two rows'.
typedef f64 F64x2 __attribute__((vector_size(16)));
typedef s64 S64x2 __attribute__((vector_size(16)));

// The lesser and greater of each lane (as a < b ? a : b and a > b ? a : b),
// the lanes' sign bits, and the lanes of a where m is set, else 0.
#if defined(__SSE2__)
inline F64x2 lanesMin(F64x2 a, F64x2 b) { return _mm_min_pd(a, b); }
inline F64x2 lanesMax(F64x2 a, F64x2 b) { return _mm_max_pd(a, b); }
inline unsigned laneSigns(S64x2 m) { return static_cast<unsigned>(_mm_movemask_pd(reinterpret_cast<__m128d>(m))); }
#else
inline F64x2 lanesMin(F64x2 a, F64x2 b) { return a < b ? a : b; }
inline F64x2 lanesMax(F64x2 a, F64x2 b) { return a > b ? a : b; }
inline unsigned laneSigns(S64x2 m) { return static_cast<unsigned>((m[0] < 0) | (m[1] < 0) << 1); }
#endif
inline F64x2 lanesIf(S64x2 m, F64x2 a) { return reinterpret_cast<F64x2>(m & reinterpret_cast<S64x2>(a)); }
constexpr s64 kSignBit = s64(1) << 63;

// 1 in the lanes of edges that are neither top (along the rows, inside below
// them: dy = 0, dx > 0) nor left (dy < 0), else 0.
inline F64x2 notTopLeft(F64x2 dx, F64x2 dy) {
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    const __m128d top = _mm_and_pd(_mm_cmpeq_pd(dy, zero), _mm_cmpgt_pd(dx, zero));
    return _mm_andnot_pd(_mm_or_pd(_mm_cmplt_pd(dy, zero), top), _mm_set1_pd(1.0));
#else
    F64x2 r;
    for (int i = 0; i < 2; ++i) r[i] = dy[i] < 0.0 || (dy[i] == 0.0 && dx[i] > 0.0) ? 0.0 : 1.0;
    return r;
#endif
}

// A vertex's position on the sub-pixel grid, x and y: roundToS64(p * kSub)
// of each, a whole number held exactly in a double.
inline F64x2 snapToGrid(f32 x, f32 y) {
    F64x2 p = F64x2{static_cast<f64>(x), static_cast<f64>(y)} * static_cast<f64>(kSub);
    p = lanesIf(p == p, p);  // not a number: 0
    p = lanesMin(lanesMax(p, F64x2{-4.0e15, -4.0e15}), F64x2{4.0e15, 4.0e15});
    const S64x2 sign = reinterpret_cast<S64x2>(p) & kSignBit;
    // Half away from zero, then truncated: the magnitude rounded to a whole
    // number by adding 2^52, less one where that rounded it up.
    const F64x2 a = reinterpret_cast<F64x2>(reinterpret_cast<S64x2>(p) ^ sign) + 0.5;
    F64x2 r = (a + 4503599627370496.0) - 4503599627370496.0;
    r -= lanesIf(r > a, F64x2{1.0, 1.0});
    return reinterpret_cast<F64x2>(reinterpret_cast<S64x2>(r) ^ sign) + 0.0;  // + 0: no negative zero
}

// Where each edge's inside begins or ends on four rows at once, worked out
// for each row on its own. An edge's value at column c of a row is E + A c,
// inside where it is >= 0, so its bound is floor(E / |A|): the first inside
// column of a left bound (A > 0) is minus that, and the first outside one of a
// right bound (A < 0) one more. E and |A| are whole numbers, |E| below 2^52
// and |A| below 2^30, so the double lanes hold them and their sums exactly,
// and the rounded quotient never reaches the next whole number (it lies at
// least 1/|A| below it, more than the rounding moves it): truncating the
// quotient, held to the box and raised by kLift so it is positive, floors it.
struct RowBounds {
    static constexpr int kLift = 4096;  // E holds kLift |A| more, so every quotient kept is positive
    static_assert(kLift > kEfbWidth + 2, "the box's quotients stay positive");
    F64x2 E[3][2];  // each edge's value at the box's left column on the four rows, two to a half
    F64x2 S4[3];    // and its growth over four rows
    F64x2 D[3];     // |A|
    F64x2 leftLow, leftHigh, rightLow, rightHigh;  // the quotients kept
    // A box w columns wide: first columns 0 .. w + 1 (left), last columns -2 .. w - 1 (right).
    void setup(f64 w) {
        const f64 lift = kLift;
        leftLow = F64x2{lift, lift} - (w + 1.0), leftHigh = F64x2{lift, lift};
        rightLow = F64x2{lift, lift} - 2.0, rightHigh = F64x2{lift, lift} + (w - 1.0);
    }
    // Walk edge e with value e0 (raised by kLift d) on row k of the box, growing by s a row.
    void start(int e, f64 e0, f64 s, f64 d, f64 k) {
        const F64x2 rows = F64x2{0.0, 1.0} + k;
        E[e][0] = e0 + s * rows;
        E[e][1] = e0 + s * (rows + 2.0);
        S4[e] = F64x2{4.0, 4.0} * s;
        D[e] = F64x2{d, d};
    }
    // The covered columns of the four rows: the least left quotient, whose
    // floor is minus the first column, and the least right one, whose floor
    // is the last column; left bounds first. Then the edges move on four rows.
    template <int L, int R>
    [[gnu::always_inline]] void next(F64x2 (&lq)[2], F64x2 (&rq)[2]) {
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            F64x2 l = E[0][h] / D[0];
            if constexpr (L == 2) l = lanesMin(l, E[1][h] / D[1]);
            F64x2 r = E[L][h] / D[L];
            if constexpr (R == 2) r = lanesMin(r, E[L + 1][h] / D[L + 1]);
            lq[h] = lanesMin(lanesMax(l, leftLow), leftHigh);
            rq[h] = lanesMin(lanesMax(r, rightLow), rightHigh);
#pragma GCC unroll 3
            for (int i = 0; i < L + R; ++i) E[i][h] += S4[i];
        }
    }
    // The same quotients of the four rows truncated to whole numbers.
    template <int L, int R>
    [[gnu::always_inline]] void ints(S32x4& left, S32x4& right);
    // The rows of four that cover something into out from row at (putRows);
    // pys: py in each lane, n of them (1..4) wanted (row py + i where py < ends[i]).
    [[gnu::always_inline]] static int put(RowSpan* out, ptrdiff_t at, int py, S32x4 pys, int n, S32x4 ends, S32x4 xa,
                                          S32x4 xb);
    [[gnu::always_inline]] static int put(RowArrays* out, ptrdiff_t at, int py, S32x4 pys, int n, S32x4 ends, S32x4 xa,
                                          S32x4 xb);
};

// A lane walk's rows with those whose stored depths all lie below `below`
// (above 0) left out as they are put, as rowsInFront leaves them out after
// a walk; covered counts the rows that cover something, left out or not.
struct FrontRows {
    RowArrays rows;
    int covered;
};
struct RowsInFront {
    FrontRows* f;
    u32 below;
};

// RowBounds with the four rows in the lanes of one 256-bit vector, for
// machines that have them (the same operations on each lane).
typedef f64 F64x4 __attribute__((vector_size(32)));
typedef s64 S64x4 __attribute__((vector_size(32)));
typedef s32 S32x8 __attribute__((vector_size(32)));
//
// The quotients are held to the box's high end as doubles and to its low end
// once truncated: a quotient below the low end (or too far below for 32 bits,
// which truncates to the least integer) truncates to at most the low end, so
// both give it as RowBounds does, in one operation less each.
struct RowBoundsWide {
    F64x4 E[3], S4[3], D[3];
    F64x4 leftHigh, rightHigh;
    S32x4 leftLow, rightLow;
    [[gnu::always_inline]] void setup(f64 w) {
        const f64 lift = RowBounds::kLift;
        leftHigh = F64x4{lift, lift, lift, lift}, rightHigh = F64x4{lift, lift, lift, lift} + (w - 1.0);
#if !defined(__clang__)
        // Held as a value, not a known constant: the compiler then takes "a < b ? a : b" as one minimum.
        asm("" : "+x"(leftHigh));
#endif
        const s32 width = static_cast<s32>(w);
        leftLow = S32x4{0, 0, 0, 0} + (RowBounds::kLift - 1 - width), rightLow = S32x4{0, 0, 0, 0} + (RowBounds::kLift - 2);
    }
    [[gnu::always_inline]] void start(int e, f64 e0, f64 s, f64 d, f64 k) {
        E[e] = e0 + s * (F64x4{0.0, 1.0, 2.0, 3.0} + k);
        S4[e] = F64x4{4.0, 4.0, 4.0, 4.0} * s;
        D[e] = F64x4{1.0, 1.0, 1.0, 1.0} * d;  // d in each lane: a product by 1 is folded, a sum with +0 is not (-0)
    }
    template <int L, int R>
    [[gnu::always_inline]] void ints(S32x4& left, S32x4& right) {
        F64x4 l = E[0] / D[0];
        if constexpr (L == 2) {
            const F64x4 m = E[1] / D[1];
            l = l < m ? l : m;
        }
        F64x4 r = E[L] / D[L];
        if constexpr (R == 2) {
            const F64x4 m = E[L + 1] / D[L + 1];
            r = r < m ? r : m;
        }
        // The bound first: a quotient that is not a number is kept, and truncates below the box.
        l = leftHigh < l ? leftHigh : l;
        r = rightHigh < r ? rightHigh : r;
        const S32x4 li = __builtin_convertvector(l, S32x4), ri = __builtin_convertvector(r, S32x4);
        left = li > leftLow ? li : leftLow;
        right = ri > rightLow ? ri : rightLow;
#pragma GCC unroll 3
        for (int i = 0; i < L + R; ++i) E[i] += S4[i];
    }
    // The rows of four that cover something into out from row at (putRowsKept).
    [[gnu::always_inline]] static int put(RowSpan* out, ptrdiff_t at, int py, S32x4 pys, int n, S32x4 ends, S32x4 xa,
                                          S32x4 xb);
    [[gnu::always_inline]] static int put(RowArrays* out, ptrdiff_t at, int py, S32x4 pys, int n, S32x4 ends, S32x4 xa,
                                          S32x4 xb);
#if defined(__x86_64__)
    [[gnu::always_inline]] static int put(RowsInFront out, ptrdiff_t at, int py, S32x4 pys, int n, S32x4 ends, S32x4 xa,
                                          S32x4 xb);
#endif
};


// The sign bits of four 32-bit lanes.
inline unsigned laneSigns4(S32x4 m) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
#else
    return static_cast<unsigned>((m[0] < 0) | (m[1] < 0) << 1 | (m[2] < 0) << 2 | (m[3] < 0) << 3);
#endif
}

// Whether every lane of a comparison's result is set.
inline bool allLanes(S32x4 m) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 15;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// toByte of each channel.
inline S32x4 toBytes(F32x4 v) {
    const S32x4 above = v > 0.0f, top = v >= 255.0f;  // not a number: neither
    const S32x4 b = __builtin_convertvector(v + 0.5f, S32x4) & above;
    return (b & ~top) | (255 & top);
}

// Two pairs of positive doubles truncated to four 32-bit lanes.
inline S32x4 toInts(F64x2 a, F64x2 b) {
#if defined(__SSE2__)
    return reinterpret_cast<S32x4>(_mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b)));
#else
    return S32x4{static_cast<s32>(a[0]), static_cast<s32>(a[1]), static_cast<s32>(b[0]), static_cast<s32>(b[1])};
#endif
}

template <int L, int R>
[[gnu::always_inline]] inline void RowBounds::ints(S32x4& left, S32x4& right) {
    F64x2 lq[2], rq[2];
    next<L, R>(lq, rq);
    left = toInts(lq[0], lq[1]), right = toInts(rq[0], rq[1]);
}

#if defined(__SSE2__)
// Four rows (py, xa, xb) from their fields' lanes, interleaved by three stores.
[[gnu::always_inline]] inline void storeRows4(RowSpan* out, __m128i p, __m128i a, __m128i b) {
    static_assert(sizeof(RowSpan) == 12, "a row's three fields are packed");
    float* o = reinterpret_cast<float*>(out);
    const __m128 pa = _mm_castsi128_ps(_mm_unpacklo_epi32(p, a)), pa2 = _mm_castsi128_ps(_mm_unpackhi_epi32(p, a));
    const __m128 bp = _mm_castsi128_ps(_mm_unpacklo_epi32(b, p)), bp2 = _mm_castsi128_ps(_mm_unpackhi_epi32(b, p));
    const __m128 ab = _mm_castsi128_ps(_mm_unpacklo_epi32(a, b)), ab2 = _mm_castsi128_ps(_mm_unpackhi_epi32(a, b));
    _mm_storeu_ps(o, _mm_shuffle_ps(pa, bp, _MM_SHUFFLE(3, 0, 1, 0)));
    _mm_storeu_ps(o + 4, _mm_shuffle_ps(ab, pa2, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storeu_ps(o + 8, _mm_shuffle_ps(bp2, ab2, _MM_SHUFFLE(3, 2, 3, 0)));
}
#endif

// Puts the first n (1..4) of four rows from py into out, leaving out those
// that cover nothing, and gives how many went in. Out has room for 7 rows.
[[gnu::always_inline]] inline int putRows(RowSpan* out, int py, int n, S32x4 xa, S32x4 xb) {
    const unsigned want = 15u >> (4 - n);
#if defined(__SSE2__)
    const __m128i a = reinterpret_cast<__m128i>(xa), b = reinterpret_cast<__m128i>(xb);
    const unsigned put = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(a, b)))) & want;
    auto store = [&]() __attribute__((always_inline)) {
        storeRows4(out, _mm_add_epi32(_mm_set1_epi32(py), _mm_setr_epi32(0, 1, 2, 3)), a, b);
    };
    // Every row wanted covers something (most rows of a triangle): the first n go in as they are.
    if (put == want) {
        store();
        return n;
    }
    if (put == 0) return 0;
    const int skip = __builtin_ctz(put), run = put >> skip;
    if ((run & (run + 1)) == 0) {
        // One run of rows (those of a triangle's tip left out), moved to the front.
        store();
        if (skip) {
            float* o = reinterpret_cast<float*>(out);
            const float* from = o + 3 * skip;
            const __m128 m0 = _mm_loadu_ps(from), m1 = _mm_loadu_ps(from + 4), m2 = _mm_loadu_ps(from + 8);
            _mm_storeu_ps(o, m0), _mm_storeu_ps(o + 4, m1), _mm_storeu_ps(o + 8, m2);
        }
        return __builtin_ctz(~run);  // the run's length
    }
#else
    unsigned put = 0;
    for (int j = 0; j < 4; ++j) put |= static_cast<unsigned>(xa[j] < xb[j]) << j;
    put &= want;
#endif
    int q = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        out[q] = {py + j, xa[j], xb[j]};
        q += (put >> j) & 1;
    }
    return q;
}

// putRows into the fields' arrays from row at (room for 4 rows from there).
[[gnu::always_inline]] inline int putRows(RowArrays* out, ptrdiff_t at, int py, int n, S32x4 xa, S32x4 xb) {
    const unsigned put = laneSigns4(xa < xb) & (15u >> (4 - n));
    ptrdiff_t q = at;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        out->py[q] = py + j, out->xa[q] = xa[j], out->xb[q] = xb[j];
        q += (put >> j) & 1;
    }
    return static_cast<int>(q - at);
}

#if defined(__SSE2__)
// For each set of four rows' covered ones (a bit each), the bytes that move
// their 32-bit lanes to the front in order.
typedef u8 U8x16 __attribute__((vector_size(16)));
struct RowsKept {
    alignas(16) u8 pick[16][16] = {};
    alignas(16) s32 rows[16][4] = {};  // the rows moved to the front, from the first of the four
    constexpr RowsKept() {
        for (int m = 0; m < 16; ++m) {
            int k = 0;
            for (int j = 0; j < 4; ++j)
                if (m >> j & 1) {
                    for (int b = 0; b < 4; ++b) pick[m][4 * k + b] = static_cast<u8>(4 * j + b);
                    rows[m][k++] = j;
                }
        }
    }
};
constexpr RowsKept kRowsKept;

// The bytes of v that pick names (each below 16): one byte shuffle of the
// wide walk's target, written out so no mask of the indices comes first
// (clang's build, only checked, picks them one by one).
[[gnu::always_inline]] inline __m128i pickBytes(__m128i v, U8x16 pick) {
#if defined(__clang__)
    U8x16 from = reinterpret_cast<U8x16>(v), picked;
    for (int i = 0; i < 16; ++i) picked[i] = from[pick[i] & 15];
    return reinterpret_cast<__m128i>(picked);
#else
    __m128i picked;
    asm("vpshufb %2, %1, %0" : "=x"(picked) : "x"(v), "xm"(pick));
    return picked;
#endif
}

// The lanes of four rows from py (pys: in each lane) before the walk's end
// (row py + i where py < ends[i]) that cover something: the rows past the end
// by the same compare as those that cover nothing, not by a count of them.
[[gnu::always_inline]] inline S32x4 rowsWanted(S32x4 pys, S32x4 ends, S32x4 xa, S32x4 xb) {
    return (xa < xb) & (pys < ends);
}

// The rows of put (a bit each, of four from py) moved to the front without
// branches, by one byte shuffle of each field (p, a, b: py, xa, xb); gives how
// many.
[[gnu::always_inline]] inline int pickRows(unsigned put, S32x4 pys, S32x4 xa, S32x4 xb, __m128i& p, __m128i& a,
                                           __m128i& b) {
    U8x16 pick;
    std::memcpy(&pick, kRowsKept.pick[put], sizeof(pick));
    p = _mm_add_epi32(reinterpret_cast<__m128i>(pys), _mm_load_si128(reinterpret_cast<const __m128i*>(kRowsKept.rows[put])));
    a = pickBytes(reinterpret_cast<__m128i>(xa), pick), b = pickBytes(reinterpret_cast<__m128i>(xb), pick);
    return __builtin_popcount(put);
}

// The rows of four from py (pys: in each lane) before the walk's end (row
// py + i where py < ends[i]) that cover something moved to the front without
// branches (pickRows); gives how many.
[[gnu::always_inline]] inline int keepRows(S32x4 pys, S32x4 ends, S32x4 xa, S32x4 xb, __m128i& p, __m128i& a,
                                           __m128i& b) {
    return pickRows(laneSigns4(rowsWanted(pys, ends, xa, xb)), pys, xa, xb, p, a, b);
}

// putRows without branches: the rows kept, then the four stored as putRows
// stores them. Out has room for 4 rows.
[[gnu::always_inline]] inline int putRowsKept(RowSpan* out, S32x4 pys, S32x4 ends, S32x4 xa, S32x4 xb) {
    __m128i p, a, b;
    const int kept = keepRows(pys, ends, xa, xb, p, a, b);
    storeRows4(out, p, a, b);
    return kept;
}
inline int RowBoundsWide::put(RowSpan* out, ptrdiff_t at, int, S32x4 pys, int, S32x4 ends, S32x4 xa, S32x4 xb) {
    return putRowsKept(out + at, pys, ends, xa, xb);
}
// Each field's four rows (p, a, b: py, xa, xb) stored as they are: room for 4 rows from at.
[[gnu::always_inline]] inline void storeFields(RowArrays* out, ptrdiff_t at, __m128i p, __m128i a, __m128i b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out->py + at), p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out->xa + at), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out->xb + at), b);
}
inline int RowBoundsWide::put(RowArrays* out, ptrdiff_t at, int, S32x4 pys, int, S32x4 ends, S32x4 xa, S32x4 xb) {
    __m128i p, a, b;
    const int kept = keepRows(pys, ends, xa, xb, p, a, b);
    storeFields(out, at, p, a, b);
    return kept;
}

#if defined(__x86_64__)
typedef u32 U32x4 __attribute__((vector_size(16)));
typedef u32 U32x8 __attribute__((vector_size(32)));

#if !defined(__clang__)
// Sixteen lanes set, then sixteen clear: eight read from 16 - k set the first k (up to 16).
alignas(32) constexpr s32 kFirstLanes[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The eight depths from d of the lanes set in mask into v, the others 0: one
// masked load of the wide walk's target, written out as pickBytes is.
[[gnu::always_inline]] inline void maskedDepths(U32x8& v, const u32* d, const S32x8& mask) {
    asm("vpmaskmovd %1, %2, %0" : "=x"(v) : "m"(*reinterpret_cast<const U32x8*>(d)), "x"(mask));
}
#endif

// Whether a row's stored depths from d (its pixels the lanes set from
// kFirstLanes + from, 16 at most) are not all below `below` (above 0): read
// as two vectors at most, those past the row's end not read (clang's build,
// only checked, reads them one by one).
[[gnu::always_inline]] inline bool rowInFront(const u32* d, u32 from, u32 below) {
#if defined(__clang__)
    return std::any_of(d, d + (16 - from), [below](u32 z) { return z >= below; });
#else
    S32x8 mask;
    std::memcpy(&mask, kFirstLanes + from, sizeof(mask));
    U32x8 most, more;
    maskedDepths(most, d, mask);
    if (from < 8) {
        std::memcpy(&mask, kFirstLanes + from + 8, sizeof(mask));
        maskedDepths(more, d + 8, mask);
        most = most > more ? most : more;
    }
    // Lanes not read are 0, below every bound.
    const U32x8 over = most >= below;
    bool any;
    asm("vptest %1, %1" : "=@ccnz"(any) : "x"(over));
    return any;
#endif
}

// The rows wanted, then those of them whose stored depths all lie below the
// bound left out. A row not wanted reads no depths (no lanes, at the buffer's
// start), so the spare rows past a walk's end read nothing past the buffer.
inline int RowBoundsWide::put(RowsInFront out, ptrdiff_t at, int, S32x4 pys, int, S32x4 ends, S32x4 xa, S32x4 xb) {
    const S32x4 wanted = rowsWanted(pys, ends, xa, xb);
    const unsigned put = laneSigns4(wanted);
    out.f->covered += __builtin_popcount(put);
    // Each row's first depth, and where its lanes start in kFirstLanes (not negative: taken unsigned, not widened).
    const U32x4 first = reinterpret_cast<U32x4>(((pys + S32x4{0, 1, 2, 3}) * kEfbWidth + xa) & wanted);
    const U32x4 from = reinterpret_cast<U32x4>(16 - ((xb - xa) & wanted));
    const u32* depth = efbDepth();
    unsigned front = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) front |= static_cast<unsigned>(rowInFront(depth + first[j], from[j], out.below)) << j;
    __m128i p, a, b;
    const int kept = pickRows(put & front, pys, xa, xb, p, a, b);
    storeFields(&out.f->rows, at, p, a, b);
    return kept;
}
#endif
#else
inline int RowBoundsWide::put(RowSpan* out, ptrdiff_t at, int py, S32x4, int n, S32x4, S32x4 xa, S32x4 xb) {
    return putRows(out + at, py, n, xa, xb);
}
inline int RowBoundsWide::put(RowArrays* out, ptrdiff_t at, int py, S32x4, int n, S32x4, S32x4 xa, S32x4 xb) {
    return putRows(out, at, py, n, xa, xb);
}
#endif
inline int RowBounds::put(RowSpan* out, ptrdiff_t at, int py, S32x4, int n, S32x4, S32x4 xa, S32x4 xb) {
    return putRows(out + at, py, n, xa, xb);
}
inline int RowBounds::put(RowArrays* out, ptrdiff_t at, int py, S32x4, int n, S32x4, S32x4 xa, S32x4 xb) {
    return putRows(out, at, py, n, xa, xb);
}

// Which edges bound a triangle's rows on the left (A > 0) and on the right (A < 0),
// by a bit per edge of each: the edges in walking order, left bounds first.
// An edge along the rows (neither bound) comes third. lanes: the 32-bit
// lanes of four doubles, edge i's value in lane i, that put them in this order.
struct Walk {
    u8 edge[3], left, bounds;
    u8 shape;  // the walk's bounds: 0 one and one, 1 two and one, 2 one and two
    s32 lanes[8];
};
struct WalkTable {
    Walk of[64] = {};
    constexpr WalkTable() {
        for (int m = 0; m < 64; ++m) {
            Walk& w = of[m];
            for (int i = 0; i < 3; ++i)
                if (m >> i & 1) w.edge[w.bounds++] = static_cast<u8>(i), ++w.left;
            for (int i = 0; i < 3; ++i)
                if (m >> (3 + i) & 1 && w.bounds < 3) w.edge[w.bounds++] = static_cast<u8>(i);  // an edge has one sign
            w.shape = w.left == 2 ? 1 : w.bounds == 3 ? 2 : 0;
            int n = w.bounds;
            for (int i = 0; i < 3; ++i)
                if (!(m >> i & 1) && !(m >> (3 + i) & 1) && n < 3) w.edge[n++] = static_cast<u8>(i);
            for (int e = 0; e < 4; ++e) {
                const int i = e < 3 ? w.edge[e] : 3;
                w.lanes[2 * e] = 2 * i, w.lanes[2 * e + 1] = 2 * i + 1;
            }
        }
    }
};
constexpr WalkTable kWalkTable;
constexpr const Walk* kWalks = kWalkTable.of;

// Rows are shared out in 20-row units. Triangles are drawn in kRowSlices
// slices, slice s the units b with b % kRowSlices == s, and worker w of n
// draws its own slices (s % n == w) first. Runs on rows (the copies and
// clears) give worker w the units of its own slices: the rows it copies and
// clears at the end of a picture are the ones it drew, still in its cache,
// and the ones it draws first in the next.
constexpr int kBandRows = 20;  // rows of a unit
constexpr int kBands = (kEfbHeight + kBandRows - 1) / kBandRows;  // units
static_assert(kBands <= 64, "a worker's units are one 64-bit mask");
constexpr int kRowSlices = 8;

// The units each worker of n draws, a bit per unit (no division per test).
struct BandMasks {
    u64 of[9][8] = {};
    constexpr BandMasks() {
        for (int n = 1; n <= 8; ++n)
            for (int b = 0; b < kBands; ++b) of[n][b % kRowSlices % n] |= u64(1) << b;
    }
};
constexpr BandMasks kBandMasks;
// Of each row, where a table of units by units has the unit it lies in as the
// first (its row of the table) and as the last: looked up, not divided out.
struct RowUnits {
    u16 first[kEfbHeight] = {};
    u8 last[kEfbHeight] = {};
    constexpr RowUnits() {
        for (int y = 0; y < kEfbHeight; ++y) last[y] = static_cast<u8>(y / kBandRows), first[y] = static_cast<u16>(last[y] * kBands);
    }
};
constexpr RowUnits kRowUnits;
inline u64 bandsOf(int worker, int workers) { return kBandMasks.of[workers][worker]; }
// What the row walk of one triangle reads: each edge's values in walking
// order, the box and the rows of this worker's bands (a bit a band from
// bandFirst).
struct WalkRows {
    f64 E[3], S[3], D[3];
    int minX, minY, boxW, rowFirst, rowEnd, bandFirst;
    u64 mine;
};

// The covered rows into out (room for kRowsMax: rows, or their fields'
// arrays), in order, four put in at a time; gives how many.
template <class Bounds, int L, int R, class Out>
[[gnu::always_inline]] inline int walkRowsWith(const WalkRows& w, Out out) {
    Bounds edges{};
    edges.setup(static_cast<f64>(w.boxW));
    ptrdiff_t queued = 0;  // an index as wide as an address: not widened at each put
    // The quotients' columns from the box's left end (held here: stores to the rows could alias w).
    const S32x4 leftBase = S32x4{0, 0, 0, 0} + (w.minX + RowBounds::kLift);
    const S32x4 rightBase = S32x4{0, 0, 0, 0} + (w.minX + 1 - RowBounds::kLift);
    // The rows [first, end) of one run of bands.
    auto walkRun = [&](int first, int end) __attribute__((always_inline)) {
#pragma GCC unroll 3
        for (int e = 0; e < L + R; ++e) edges.start(e, w.E[e], w.S[e], w.D[e], static_cast<f64>(first - w.minY));
        // One loop, the last four cut to the rows left: a second copy for them holds its own constants.
        // The row in each lane is stepped with it, not set from it each time.
        S32x4 pys = S32x4{0, 0, 0, 0} + first;
        const S32x4 ends = end - S32x4{0, 1, 2, 3};  // row py + i is wanted where py < ends[i]
        for (int py = first, left = end - first; left > 0; py += 4, pys += 4, left -= 4) {
            S32x4 lq, rq;
            edges.template ints<L, R>(lq, rq);
            queued += Bounds::put(out, queued, py, pys, std::min(left, 4), ends, leftBase - lq, rq + rightBase);
        }
    };
    u64 mine = w.mine;
    // Every band (drawing without workers): one run of all the rows.
    if (mine == ~u64(0)) {
        walkRun(w.rowFirst, w.rowEnd);
        return static_cast<int>(queued);
    }
    // Each run of this worker's bands, from the first.
    int b = w.bandFirst;
    while (mine) {
        const int skip = __builtin_ctzll(mine);
        b += skip, mine >>= skip;
        // A run of 64 is every band (the picture has fewer).
        const int run = mine == ~u64(0) ? 64 : __builtin_ctzll(~mine);
        walkRun(std::max(w.rowFirst, b * kBandRows), run == 64 ? w.rowEnd : std::min(w.rowEnd, (b + run) * kBandRows));
        if (run == 64) break;
        b += run, mine >>= run;
    }
    return static_cast<int>(queued);
}

using WalkFn = int (*)(const WalkRows&, RowSpan*);
using LaneWalkFn = int (*)(const WalkRows&, RowArrays*);  // for the lane routines
template <int L, int R, class Out>
int walkRowsPlain(const WalkRows& w, Out out) {
    return walkRowsWith<RowBounds, L, R>(w, out);
}
#if defined(__x86_64__)
template <int L, int R, class Out>
[[gnu::target("avx2")]] int walkRowsWide(const WalkRows& w, Out out) {
    return walkRowsWith<RowBoundsWide, L, R>(w, out);
}
const bool gWideWalk = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// The walks by their bounds (1 and 1, 2 and 1, 1 and 2 left and right), four
// rows in one 256-bit vector where the machine has them (unless the tests
// asked for scalar rows, so both walks are compared), else in two halves.
const WalkFn kPlainWalks[3] = {walkRowsPlain<1, 1>, walkRowsPlain<2, 1>, walkRowsPlain<1, 2>};
const LaneWalkFn kPlainLaneWalks[3] = {walkRowsPlain<1, 1>, walkRowsPlain<2, 1>, walkRowsPlain<1, 2>};
#if defined(__x86_64__)
const WalkFn kWideWalks[3] = {walkRowsWide<1, 1>, walkRowsWide<2, 1>, walkRowsWide<1, 2>};
const LaneWalkFn kWideLaneWalks[3] = {walkRowsWide<1, 1>, walkRowsWide<2, 1>, walkRowsWide<1, 2>};
using FrontWalkFn = int (*)(const WalkRows&, RowsInFront);  // the lane walks leaving out rows in front
const FrontWalkFn kWideFrontWalks[3] = {walkRowsWide<1, 1>, walkRowsWide<2, 1>, walkRowsWide<1, 2>};
#endif
inline const WalkFn* walks() {
#if defined(__x86_64__)
    if (gWideWalk && vectorRows()) return kWideWalks;
#endif
    return kPlainWalks;
}

// A placed triangle: the walk of its rows (all but the routine, the
// record and this worker's bands) and its walk's bounds (0: 1 and 1, 1: 2
// and 1, 2: 1 and 2 left and right).
struct Placed {
    WalkRows w;
    int shape;
};

// Places the triangle p0 p1 p2 (on the grid, area > 0): false where it covers no row.
[[gnu::always_inline]] inline bool place(F64x2 p0, F64x2 p1, F64x2 p2, const RasterParams& P, Placed& t) {
    // Whole pixels of the box: a shift floors (arithmetic shift of the sub-pixel grid).
    static_assert(kSub == 16, "the box's pixels are the grid shifted by 4");
    const F64x2 low = lanesMin(lanesMin(p0, p1), p2), high = lanesMax(lanesMax(p0, p1), p2);
    const int minX = static_cast<int>(std::max<s64>(static_cast<s64>(low[0]) >> 4, P.scLeft));
    const int maxX = static_cast<int>(std::min<s64>((static_cast<s64>(high[0]) >> 4) + 1, P.scRight));
    const int minY = static_cast<int>(std::max<s64>(static_cast<s64>(low[1]) >> 4, P.scTop));
    const int maxY = static_cast<int>(std::min<s64>((static_cast<s64>(high[1]) >> 4) + 1, P.scBottom));
    if (minX >= maxX || minY >= maxY) return false;

    // Edge i runs from vertex i to vertex i+1; inside is E >= 0, E less 1 on
    // edges that are neither top nor left. E is its value at column minX of
    // row minY; it grows by S = 16 dx a row and by A = -16 dy a column. The
    // walk takes E (raised by kLift |A|), S and |A|; an edge along the rows
    // (A = 0) only limits which rows are drawn. Edges 0 and 1 are worked out
    // in the lanes of one pair, edge 2 in the first lane of another.
    f64 edgeE[4], edgeS[4], edgeD[4];
    unsigned leftBits = 0, rightBits = 0;
    const F64x2 centre = F64x2{static_cast<f64>(minX), static_cast<f64>(minY)} * static_cast<f64>(kSub) + kSub / 2;
    {
        const f64 cx = centre[0], cy = centre[1];
        auto edgePair = [&](F64x2 xi, F64x2 yi, F64x2 xj, F64x2 yj, int at) {
            const F64x2 dx = xj - xi, dy = yj - yi;
            const S64x2 up = dy < 0.0, down = dy > 0.0;
            const F64x2 E = dx * (cy - yi) - dy * (cx - xi) - notTopLeft(dx, dy);
            const F64x2 D = reinterpret_cast<F64x2>(reinterpret_cast<S64x2>(dy) & ~kSignBit) * static_cast<f64>(kSub);
            const F64x2 lifted = E + static_cast<f64>(RowBounds::kLift) * D, S = dx * static_cast<f64>(kSub);
            std::memcpy(edgeE + at, &lifted, sizeof(lifted));
            std::memcpy(edgeS + at, &S, sizeof(S));
            std::memcpy(edgeD + at, &D, sizeof(D));
            leftBits |= laneSigns(up) << at;
            rightBits |= laneSigns(down) << at;
        };
        edgePair(F64x2{p0[0], p1[0]}, F64x2{p0[1], p1[1]}, F64x2{p1[0], p2[0]}, F64x2{p1[1], p2[1]}, 0);
        edgePair(p2[0] + F64x2{0.0, 0.0}, p2[1] + F64x2{0.0, 0.0}, p0[0] + F64x2{0.0, 0.0}, p0[1] + F64x2{0.0, 0.0}, 2);
        leftBits &= 7, rightBits &= 7;
    }
    int rowFirst = minY, rowEnd = maxY;
    // The edges along the rows: neither bound (one at most, as the area is not 0).
    if (const unsigned along = 7 & ~(leftBits | rightBits)) {
        const int i = __builtin_ctz(along);
        // E + S k >= 0 on row minY + k; S != 0 as the area is not 0. E and S
        // are whole numbers below 2^52 (E + S too), so the double quotient
        // floors exactly, as the walk's do; it is a row count, far inside 2^62.
        const f64 S = edgeS[i], E = edgeE[i];
        if (S > 0) rowFirst = static_cast<int>(std::clamp<s64>(minY - floorOf(E / S), rowFirst, maxY));
        else rowEnd = static_cast<int>(std::clamp<s64>(minY + floorOf(E / -S) + 1, minY, rowEnd));
    }
    if (rowFirst >= rowEnd) return false;
    WalkRows& w = t.w;
    w.minX = minX, w.minY = minY, w.boxW = maxX - minX, w.rowFirst = rowFirst, w.rowEnd = rowEnd;
    // A triangle has an edge on each side, and a third on one of them unless it lies along the rows.
    const Walk& order = kWalks[leftBits | rightBits << 3];
    t.shape = order.shape;
#pragma GCC unroll 3
    for (int e = 0; e < 3; ++e) {
        const int i = order.edge[e];  // past the walk's edges: any edge, not read
        w.E[e] = edgeE[i], w.S[e] = edgeS[i], w.D[e] = edgeD[i];
    }
    return true;
}

// The lanes of v a table chosen at run time names, each index taken modulo 8
// (clang has no shuffle by a run-time table; its build is only checked, not timed).
[[gnu::always_inline]] inline void pickLanes(F64x4& out, const F64x4& v, const S32x8& lanes) {
    const S32x8 from = reinterpret_cast<S32x8>(v);
    S32x8 picked;
#if defined(__clang__)
    for (int i = 0; i < 8; ++i) picked[i] = from[lanes[i] & 7];
#else
    picked = __builtin_shuffle(from, lanes);
#endif
    out = reinterpret_cast<F64x4>(picked);
}

// The grid positions {low x, low y, high x, high y} (below 2^30) in 32-bit lanes.
[[gnu::always_inline]] inline S32x4 gridBox(F64x2 low, F64x2 high) {
    return __builtin_convertvector(__builtin_shufflevector(low, high, 0, 1, 2, 3), S32x4);
}

// The whole pixels {minX, minY, maxX, maxY} of a gridBox, held to the
// scissor box {left, top, right, bottom}.
[[gnu::always_inline]] inline S32x4 scissoredBox(S32x4 grid, const RasterParams& P) {
    static_assert(kSub == 16, "the box's pixels are the grid shifted by 4");
    static_assert(offsetof(RasterParams, scBottom) == offsetof(RasterParams, scLeft) + 3 * sizeof(int));
    S32x4 sc;
    std::memcpy(&sc, &P.scLeft, sizeof(sc));
    const S32x4 box = (grid >> 4) + S32x4{0, 0, 1, 1};
    const S32x4 raised = box > sc ? box : sc, lowered = box < sc ? box : sc;
    return __builtin_shufflevector(raised, lowered, 0, 1, 6, 7);
}

// place for a machine with 256-bit vectors, on grid positions below 2^30:
// the box in 32-bit lanes, the three edges in the lanes of one vector (each
// lane as place works out its edge) put in walking order by one permutation.
[[gnu::always_inline]] inline bool placeWide(F64x2 p0, F64x2 p1, F64x2 p2, const RasterParams& P, Placed& t) {
    const F64x4 a = __builtin_shufflevector(p0, p1, 0, 1, 2, 3), b = __builtin_shufflevector(p2, p2, 0, 1, 0, 1);
    const F64x4 ab = a < b ? a : b, ba = a > b ? a : b;  // as lanesMin and lanesMax
    const F64x2 low = lanesMin(__builtin_shufflevector(ab, ab, 0, 1), __builtin_shufflevector(ab, ab, 2, 3));
    const F64x2 high = lanesMax(__builtin_shufflevector(ba, ba, 0, 1), __builtin_shufflevector(ba, ba, 2, 3));
    const S32x4 grid = gridBox(low, high);
    const S32x4 held = scissoredBox(grid, P);
    const int minX = held[0], minY = held[1], maxX = held[2], maxY = held[3];
    if (minX >= maxX || minY >= maxY) return false;
    const F64x2 corner = __builtin_convertvector(__builtin_shufflevector(held, held, 0, 1), F64x2);
    const F64x2 centre = corner * static_cast<f64>(kSub) + kSub / 2;
    const f64 cx = centre[0], cy = centre[1];
    const F64x4 xi = __builtin_shufflevector(a, b, 0, 2, 4, 4), yi = __builtin_shufflevector(a, b, 1, 3, 5, 5);
    const F64x4 xj = __builtin_shufflevector(a, b, 2, 4, 0, 0), yj = __builtin_shufflevector(a, b, 3, 5, 1, 1);
    const F64x4 dx = xj - xi, dy = yj - yi;
    const S64x4 up = dy < 0.0, down = dy > 0.0, top = (dy == 0.0) & (dx > 0.0);
    const S64x4 one = reinterpret_cast<S64x4>(F64x4{1.0, 1.0, 1.0, 1.0});
    const F64x4 notTopLeft = reinterpret_cast<F64x4>(~(up | top) & one);
    const F64x4 E = dx * (cy - yi) - dy * (cx - xi) - notTopLeft;
    const F64x4 D = reinterpret_cast<F64x4>(reinterpret_cast<S64x4>(dy) & ~kSignBit) * static_cast<f64>(kSub);
    const F64x4 lifted = E + static_cast<f64>(RowBounds::kLift) * D, S = dx * static_cast<f64>(kSub);
    // The edges' signs: the upper halves of the 64-bit lanes in the lanes of one 128-bit vector
    // (written out here: a helper taking the 256-bit masks would not share this function's target).
    const S32x8 upHalves = reinterpret_cast<S32x8>(up), downHalves = reinterpret_cast<S32x8>(down);
    const unsigned leftBits = laneSigns4(__builtin_shufflevector(upHalves, upHalves, 1, 3, 5, 7)) & 7;
    const unsigned rightBits = laneSigns4(__builtin_shufflevector(downHalves, downHalves, 1, 3, 5, 7)) & 7;
    // The edges in walking order, the one along the rows (if any) third.
    const Walk& order = kWalks[leftBits | rightBits << 3];
    S32x8 lanes;
    std::memcpy(&lanes, order.lanes, sizeof(lanes));
    F64x4 oE, oS, oD;
    pickLanes(oE, lifted, lanes), pickLanes(oS, S, lanes), pickLanes(oD, D, lanes);
    int rowFirst = minY, rowEnd = maxY;
    if (7 & ~(leftBits | rightBits)) {
        // place's quotient floored, without dividing: an edge along the rows
        // lies on the top corners (inside below it, E = dx (cy - y), S = 16 dx)
        // or on the bottom ones (E = dx (cy - y) - 1, S = 16 dx, dx < 0). At
        // grid y g either bounds the rows at the first whose centre lies
        // below g, (g + 7) >> 4: the first row drawn below a top edge, the
        // first left out below a bottom one.
        const S32x4 bound = (grid + 7) >> 4;
        if (oS[2] > 0) rowFirst = std::clamp(bound[1], minY, maxY);
        else rowEnd = std::clamp(bound[3], minY, maxY);
    }
    if (rowFirst >= rowEnd) return false;
    t.shape = order.shape;
    // Each edge's values as a whole vector, in order: a vector's fourth lane
    // lands on the next field's first, written after it.
    static_assert(offsetof(WalkRows, S) == offsetof(WalkRows, E) + 3 * sizeof(f64) &&
                      offsetof(WalkRows, D) == offsetof(WalkRows, S) + 3 * sizeof(f64) &&
                      offsetof(WalkRows, minX) == offsetof(WalkRows, D) + 3 * sizeof(f64) &&
                      offsetof(WalkRows, rowFirst) == offsetof(WalkRows, minX) + 3 * sizeof(int) &&
                      offsetof(WalkRows, rowEnd) + sizeof(int) <= offsetof(WalkRows, mine),
                  "the walk's fields in the order they are written");
    char* w = reinterpret_cast<char*>(&t.w);
    std::memcpy(w + offsetof(WalkRows, E), &oE, sizeof(oE));
    std::memcpy(w + offsetof(WalkRows, S), &oS, sizeof(oS));
    std::memcpy(w + offsetof(WalkRows, D), &oD, sizeof(oD));
    // {minX, minY, boxW, rowFirst}: the box's corner, its width and first row.
    S32x4 ints = __builtin_shufflevector(held, held, 0, 1, 2, 1) - __builtin_shufflevector(held, S32x4{0, 0, 0, 0}, 4, 4, 0, 4);
    ints[3] = rowFirst;
    std::memcpy(w + offsetof(WalkRows, minX), &ints, sizeof(ints));
    t.w.rowEnd = rowEnd;
    return true;
}

// The bands of rows [first, end) this worker of n draws, a bit a band from
// the first row's: 0 where it draws none of them.
inline u64 bandsMine(int first, int end, int worker, int workers, int* bandFirst) {
    if (workers <= 1) {
        *bandFirst = 0;  // every row: the walk takes a run of 64 bands as all of them
        return ~u64(0);
    }
    const int b0 = first / kBandRows, b1 = (end - 1) / kBandRows;
    *bandFirst = b0;
    const u64 range = b1 - b0 >= 63 ? ~u64(0) : (u64(2) << (b1 - b0)) - 1;
    return bandsOf(worker, workers) >> b0 & range;
}

// A depth compare's bit of depths above the stored one (depthPass's order).
constexpr u8 kDepthGreater = 4;

// Whether rows drawn with depth update may raise a stored depth: without a
// test, or under a compare that passes some depth above the stored one.
// Others only lower depths, which leaves the depth bound above them.
inline bool depthMayRise(bool zTest, u8 zFunc) { return !zTest || (zFunc & kDepthGreater); }

// The depth bound's tiles under the columns [x0, x1) of the rows [y0, y1)
// that this worker draws (units: a bit a band unit from row 0) marked stale.
inline void staleDepthBox(int x0, int y0, int x1, int y1, u64 units) {
    static_assert(kBandRows % kDepthTile == 0, "a tile's rows lie in one band unit");
    for (int y = y0 & -kDepthTile; y < y1; y += kDepthTile)
        if (units >> (static_cast<unsigned>(y) / kBandRows) & 1) staleDepthTiles(y, x0, x1);
}

// Walks a placed triangle's rows of this worker's bands (mine, from
// bandFirst) and draws them all in one call of rows, over the frame
// buffer's colour and depth. Depths written where they may rise mark the
// depth bound's tiles under the box on those rows stale, unless the caller
// marks them itself (markDepth false).
inline void walkPlaced(Placed& t, const Triangle& T, RowsFn rows, int bandFirst, u64 mine, const WalkFn* walk,
                       u32* color, u32* depth, bool markDepth = true) {
    WalkRows& w = t.w;
    w.bandFirst = bandFirst, w.mine = mine;
    RowSpan out[kRowsMax];
    const int n = walk[t.shape](w, out);
    if (!n) return;
    rows(T, out, n, color, depth);
    if (markDepth && T.zWrite && depthMayRise(T.zTest, T.zFunc))
        staleDepthBox(w.minX, out[0].py, w.minX + w.boxW, out[n - 1].py + 1, mine << bandFirst);
}

// Four floats of each corner in lanes turned into planes: lane k of q0, q1,
// q2 the corners' values of attribute k; each lane as makePlane forms it.
struct Planes4 {
    F32x4 base, dx, dy;
    Planes4(F32x4 q0, F32x4 q1, F32x4 q2, f32 dx1, f32 dy1, f32 dx2, f32 dy2, f32 invArea) {
        const F32x4 a = q1 - q0, b = q2 - q0;
        dx = (a * dy2 - b * dy1) * invArea;
        dy = (b * dx1 - a * dx2) * invArea;
        base = q0;
    }
    Plane operator[](int k) const { return Plane{base[k], dx[k], dy[k]}; }
    // The planes of lanes 0 and 1 into two planes side by side, and of lane 2 into a third.
    void store(Plane* first2, Plane& third) const {
        static_assert(sizeof(Plane) == 12 && offsetof(Plane, dx) == 4 && offsetof(Plane, dy) == 8,
                      "a plane is its three values");
        store(&first2[0].base, &third.base);
    }
    // The same as runs of base, dx, dy: six values at first2, three at third.
    void store(f32* first2, f32* third) const {
#if defined(__SSE2__)
        const __m128 lo = _mm_unpacklo_ps(base, dx), hi = _mm_unpackhi_ps(base, dx);  // b0 x0 b1 x1, b2 x2 b3 x3
        const __m128 yb = _mm_unpacklo_ps(dy, base), xy = _mm_unpacklo_ps(dx, dy);    // y0 b0 y1 b1, x0 y0 x1 y1
        f32* o = first2;
        _mm_storeu_ps(o, _mm_shuffle_ps(lo, yb, _MM_SHUFFLE(3, 0, 1, 0)));  // b0 x0 y0 b1
        _mm_storeh_pi(reinterpret_cast<__m64*>(o + 4), xy);                  // x1 y1
        const __m128 w = _mm_shuffle_ps(hi, dy, _MM_SHUFFLE(2, 2, 1, 0));   // b2 x2 y2 y2
        _mm_storel_pi(reinterpret_cast<__m64*>(third), w);
        _mm_store_ss(third + 2, _mm_movehl_ps(w, w));
#else
        for (int k = 0; k < 2; ++k) first2[3 * k] = base[k], first2[3 * k + 1] = dx[k], first2[3 * k + 2] = dy[k];
        third[0] = base[2], third[1] = dx[2], third[2] = dy[2];
#endif
    }
};

// What a triangle takes from its draw state alone.
inline void stateCommon(Triangle& T, const RasterParams& P) {
    T.st = P.snap;
    T.numTex = P.numTex;
    T.numColors = P.numColors;
    T.alphaAlways = P.alphaAlways;
    T.needW = P.needW;
    T.zTest = P.zTest;
    T.zWrite = P.zWrite;
    T.zFunc = P.zFunc;
}

// What every triangle of a specialised draw state has the same: set once for
// a quad's two triangles. The specialised rows read the depth test, the one
// coordinate set and colour of their stage, and none of the general state.
inline void fastCommon(Triangle& T, const RasterParams& P) {
    T.numColors = P.numColors;
    T.zTest = P.zTest;
    T.zWrite = P.zWrite;
    T.zFunc = P.zFunc;
    T.prog[0].coord = P.coord;
    T.prog[0].sampler = P.sampler;
}

// The corners of a specialised triangle as its set-up reads them: lanes of
// {s, t, 1/w, 0}, the depth, and where its colour's four floats lie (read
// only where the colour is not known to be one).
struct FastCorner {
    F32x4 a;
    f64 z;
    const f32* col;
    F32x4 c() const {
        F32x4 v;
        std::memcpy(&v, col, sizeof(v));
        return v;
    }
};

// A triangle's colour where it is the same at every corner: its bytes packed,
// and those scaled to 0..256 for modulating.
struct OneColour {
    u32 packed = 0;
    S32x4 mod = {0, 0, 0, 0};
    OneColour() = default;
    explicit OneColour(F32x4 c) {
        const S32x4 bytes = toBytes(c);
#if defined(__SSE2__)
        // Each lane is 0..255: packing with saturation keeps it.
        const __m128i half = _mm_packs_epi32(reinterpret_cast<__m128i>(bytes), reinterpret_cast<__m128i>(bytes));
        packed = static_cast<u32>(_mm_cvtsi128_si32(_mm_packus_epi16(half, half)));
#else
        packed = static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
                 static_cast<u32>(bytes[3]) << 24;
#endif
        mod = bytes + (bytes >> 7);
    }
};

// A queued corner of the specialised path: what its rows read. Its colour is
// the four bytes sent (red first), made floats where read: those values exactly.
struct ByteCorner {
    f32 x, y;
    f64 z;
    f32 invW;
    u32 rgba;
    f32 s, t;
};
static_assert(sizeof(ByteCorner) == 32, "four corners to two cache lines");
// The same with a colour of floats (not sent as bytes).
struct FloatCorner {
    f32 x, y;
    f64 z;
    f32 invW;
    f32 col[4];
    f32 s, t;
};

// A colour's four bytes, red first as they lie in memory, as floats.
inline F32x4 bytesAsFloats(u32 rgba) {
#if defined(__SSE2__)
    // Widened by interleaving with zeros (the generic conversion goes a byte at a time).
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(rgba)), zero), zero));
#else
    typedef u8 U8x4 __attribute__((vector_size(4)));
    U8x4 b;
    std::memcpy(&b, &rgba, sizeof(b));
    return __builtin_convertvector(__builtin_convertvector(b, S32x4), F32x4);
#endif
}

// A quad's corners' colours as its set-up reads them: whether all four are
// one, the first's, and where each one's floats lie (read only once the four
// are known not to be one, but the first's).
template <class Corner>
struct QuadColours;
template <>
struct QuadColours<FloatCorner> {
    const FloatCorner* v;
    explicit QuadColours(const FloatCorner* corners) : v(corners) {}
    F32x4 at(int i) const {
        F32x4 c;
        std::memcpy(&c, v[i].col, sizeof(c));
        return c;
    }
    bool one() const {
        const F32x4 c0 = at(0);
        const S32x4 equal = (c0 == at(1)) & (c0 == at(2)) & (c0 == at(3)) & (c0 - c0 == 0.0f);
        return allLanes(equal);
    }
    F32x4 first() { return at(0); }
    void makeRest() {}
    const f32* of(int i) const { return v[i].col; }
};
template <>
struct QuadColours<ByteCorner> {
    const ByteCorner* v;
    F32x4 made[4];  // the first once first() has run, the others once makeRest() has
    explicit QuadColours(const ByteCorner* corners) : v(corners) {}
    bool one() const { return ((v[0].rgba ^ v[1].rgba) | (v[0].rgba ^ v[2].rgba) | (v[0].rgba ^ v[3].rgba)) == 0; }
    F32x4 first() { return made[0] = bytesAsFloats(v[0].rgba); }
    void makeRest() {
        for (int i = 1; i < 4; ++i) made[i] = bytesAsFloats(v[i].rgba);
    }
    const f32* of(int i) const { return reinterpret_cast<const f32*>(&made[i]); }
};

// A triangle's edges in pixels and the inverse of its area, from its
// snapped grid positions' differences d1 d2 from the first corner and ia (the
// inverse of its area on the grid, inverseArea's), and its depth plane in
// doubles from its corners' depths.
struct PlaneBasis {
    f32 dx1, dy1, dx2, dy2, invArea;
};

// The inverse of a triangle's area in pixels, from its area on the grid.
template <class F>
inline F inverseArea(F area) {
    return static_cast<f64>(kSub) * kSub / area;
}

// The origin of a triangle's planes, its first corner p0 in pixels.
inline void placeOrigin(Triangle& T, F64x2 p0) {
    T.x0 = static_cast<f32>(p0[0]) / kSub;
    T.y0 = static_cast<f32>(p0[1]) / kSub;
}

// A triangle's edges from its first corner in pixels, {dx1, dy1, dx2, dy2}
// (each grid difference as a float over kSub), and the doubles of those.
struct EdgePixels {
    F32x4 f;
    F64x4 d;
    [[gnu::always_inline]] EdgePixels(F64x2 g1, F64x2 g2)
        : f(__builtin_convertvector(__builtin_shufflevector(g1, g2, 0, 1, 2, 3), F32x4) / static_cast<f32>(kSub)),
          d(__builtin_convertvector(f, F64x4)) {}
};

// The depth plane of a triangle placed at its first corner (placeOrigin).
[[gnu::always_inline]] inline PlaneBasis placeDepth(Triangle& T, const EdgePixels& e, f64 ia, f64 z0, f64 z1, f64 z2) {
    T.zDx = ((z1 - z0) * e.d[3] - (z2 - z0) * e.d[1]) * ia;
    T.zDy = ((z2 - z0) * e.d[0] - (z1 - z0) * e.d[2]) * ia;
    T.zBase = z0;
    return {e.f[0], e.f[1], e.f[2], e.f[3], static_cast<f32>(ia)};
}

// Sets up a specialised triangle's record, placed at its first corner
// (placeOrigin), on its corners k0 k1 k2 (the grid positions' differences d1
// d2 from the first, ia its inverse area), and gives its rows' routine, or
// null where drawing it changes nothing. same: the three colours are known to
// be equal, that colour's bytes, which the record holds already (flatColor,
// rowConst.mod); else the colours are compared.
[[gnu::always_inline]] inline RowsFn fastTriangle(Triangle& T, const RasterParams& P, const Placed& t,
                                                  const EdgePixels& e, f64 ia, const FastCorner& k0,
                                                  const FastCorner& k1, const FastCorner& k2, const OneColour* same) {
    const auto [dx1, dy1, dx2, dy2, invArea] = placeDepth(T, e, ia, k0.z, k1.z, k2.z);
    // What every row of the triangle shares: the depth step, and (one colour) the modulating factors.
    T.rowConst.dz = DepthStep::stepOf(T);
    const Planes4 a(k0.a, k1.a, k2.a, dx1, dy1, dx2, dy2, invArea);
    if (P.coord >= 0) a.store(T.tex[P.coord], T.invW);
    else T.invW = a[2];
    // Three equal colours give planes that do not change; others may round to such planes too.
    bool flat = T.numColors > 0 && same, planes = false;
    if (T.numColors > 0 && !flat) {
        const F32x4 c0 = k0.c(), c1 = k1.c(), c2 = k2.c();
        const S32x4 equal = (c0 == c1) & (c0 == c2) & (c0 - c0 == 0.0f);
        flat = allLanes(equal);
        if (!flat) {
            const Planes4 c(c0, c1, c2, dx1, dy1, dx2, dy2, invArea);
            for (int k = 0; k < 4; ++k) T.col[0][k] = c[k];
            planes = true;
            const S32x4 still = (c.dx == 0.0f) & (c.dy == 0.0f);
            flat = allLanes(still);
        }
    }
    if (!same) {
        OneColour one;
        if (flat) one = OneColour(k0.c());
        T.flatColor = one.packed;
        std::memcpy(T.rowConst.mod, &one.mod, sizeof(T.rowConst.mod));
    }
    // Blended at an alpha of 0 over the whole triangle, and no depth written: nothing changes.
    if (flat && P.blend == kBlendAlpha && !P.zWrite && P.kind != kFastReplace && (T.flatColor >> 24) == 0)
        return nullptr;
    const bool affine = a.dx[2] == 0.0f;  // T.invW.dx
    // A box narrower than a vector row has only short rows: they go to the scalar routine at once.
    T.rows = t.w.boxW >= kVectorRowMin ? P.rowFns[flat][affine] : nullptr;
    if (T.rows) {
        // The vector rows read the colour's planes even of one colour: the planes three equal values give.
        if (!planes && T.numColors > 0)
            for (int k = 0; k < 4; ++k) T.col[0][k] = Plane{k0.col[k], 0.0f, 0.0f};
        fillRowConst(T);
    }
    // The rows' routine draws each row itself (rowsByCall's span routine is not read).
    return P.spans[flat][affine].many;
}

// Whether a lane routine's triangle of one colour (flat, its bytes packed)
// changes nothing: blended at an alpha of 0, no depth written.
inline bool lanesChangeNothing(const RasterParams& P, bool flat, u32 packed) {
    return flat && P.blend == kBlendAlpha && !P.zWrite && P.kind != kFastReplace && (packed >> 24) == 0;
}

// fastTriangle for a triangle drawn by its kind's lane routine alone (its
// box narrower than a vector row, P.laneRows): the same planes and values
// straight into what that routine reads, L and c (c holding P.laneConst, and
// mod the colour's factors when same is given), and the routine, or null
// where drawing it changes nothing. L's origin is the caller's.
[[gnu::always_inline]] inline LaneRowsFn laneTriangle(LanePlanes& L, TexturedRows& c, const RasterParams& P,
                                                      const EdgePixels& e, f64 ia, const FastCorner& k0,
                                                      const FastCorner& k1, const FastCorner& k2,
                                                      const OneColour* same) {
    L.zDx = ((k1.z - k0.z) * e.d[3] - (k2.z - k0.z) * e.d[1]) * ia;
    L.zDy = ((k2.z - k0.z) * e.d[0] - (k1.z - k0.z) * e.d[2]) * ia;
    L.zBase = k0.z;
    const f32 dx1 = e.f[0], dy1 = e.f[1], dx2 = e.f[2], dy2 = e.f[3], invArea = static_cast<f32>(ia);
    c.dz = roundToS64(L.zDx * DepthStep::kScale);
    const Planes4 a(k0.a, k1.a, k2.a, dx1, dy1, dx2, dy2, invArea);
    static_assert(offsetof(LanePlanes, t) == offsetof(LanePlanes, s) + 3 * sizeof(f32), "s and t side by side");
    a.store(L.s, L.iw);
    c.diw = a.dx[2], c.ds = a.dx[0], c.dt = a.dx[1];
    // 1/w without steps (+0 or -0), asked of its bits but the sign: a compare of floats takes more instructions.
    const f32 diw = a.dx[2];
    u32 diwBits;
    std::memcpy(&diwBits, &diw, sizeof(diwBits));
    const bool affine = (diwBits << 1) == 0;
    if (same) return lanesChangeNothing(P, true, same->packed) ? nullptr : P.spans[1][affine].lanes;
    bool flat = false;
    if (P.numColors > 0) {
        const F32x4 c0 = k0.c(), c1 = k1.c(), c2 = k2.c();
        const S32x4 equal = (c0 == c1) & (c0 == c2) & (c0 - c0 == 0.0f);
        flat = allLanes(equal);
        if (!flat) {
            const Planes4 cp(c0, c1, c2, dx1, dy1, dx2, dy2, invArea);
            const S32x4 still = (cp.dx == 0.0f) & (cp.dy == 0.0f);
            flat = allLanes(still);
            if (!flat && P.kind == kFastModulate)
                for (int k = 0; k < 4; ++k) {
                    L.c[k][0] = cp.base[k], L.c[k][1] = cp.dx[k], L.c[k][2] = cp.dy[k];
                    ColorStep step;
                    step.init(cp[k], 0.0f, 0.0f);
                    c.dc[k] = step.dv;
                }
        }
    }
    OneColour one;
    if (flat) one = OneColour(k0.c());
    std::memcpy(c.mod, &one.mod, sizeof(c.mod));
    if (lanesChangeNothing(P, flat, one.packed)) return nullptr;
    return P.spans[flat][affine].lanes;
}

void rasterize(const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2, const RasterParams& P,
               int worker, int workers) {
    // Positions are held to a million pixels (toScreen), so every value of
    // the grid below (differences, products, the area, edge values) is a
    // whole number below 2^52, exact in doubles.
    const ScreenVertex* vs[3] = {v0, v1, v2};
    F64x2 p0 = snapToGrid(v0->x, v0->y), p1 = snapToGrid(v1->x, v1->y), p2 = snapToGrid(v2->x, v2->y);
    F64x2 d1 = p1 - p0, d2 = p2 - p0;
    f64 area = d1[0] * d2[1] - d2[0] * d1[1];
    if (area == 0) return;
    if (P.cullable) {
        if (P.cull == GX_CULL_ALL) return;
        if (P.cull == GX_CULL_BACK && area < 0) return;
        if (P.cull == GX_CULL_FRONT && area > 0) return;
    }
    if (area < 0) {
        std::swap(p1, p2);
        std::swap(d1, d2);
        std::swap(vs[1], vs[2]);
        area = -area;
    }
    Placed t;
    if (!place(p0, p1, p2, P, t)) return;
    // The bands of those rows this worker draws: none, and the triangle is not set up here.
    int bandFirst;
    const u64 mine = bandsMine(t.w.rowFirst, t.w.rowEnd, worker, workers, &bandFirst);
    if (!mine) return;

    Triangle T;
    placeOrigin(T, p0);
    if (P.fast) {
        fastCommon(T, P);
        FastCorner k[3];
        for (int i = 0; i < 3; ++i) {
            const ScreenVertex& v = *vs[i];
            k[i].a = P.coord >= 0 ? F32x4{v.tex[P.coord][0], v.tex[P.coord][1], v.invW, 0.0f}
                                  : F32x4{0.0f, 0.0f, v.invW, 0.0f};
            static const f32 kNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            k[i].col = T.numColors > 0 ? v.color[0] : kNone;
            k[i].z = v.z;
        }
        const RowsFn rows = fastTriangle(T, P, t, EdgePixels(d1, d2), inverseArea(area), k[0], k[1], k[2], nullptr);
        if (rows) walkPlaced(t, T, rows, bandFirst, mine, walks(), efbColor(), efbDepth());
        return;
    }

    // Attribute planes from the snapped positions.
    const auto [dx1, dy1, dx2, dy2, invArea] =
        placeDepth(T, EdgePixels(d1, d2), inverseArea(area), vs[0]->z, vs[1]->z, vs[2]->z);
    T.rowConst.dz = DepthStep::stepOf(T);
    stateCommon(T, P);
    T.numStages = P.snap->numStages;
    T.invW = makePlane(vs[0]->invW, vs[1]->invW, vs[2]->invW, dx1, dy1, dx2, dy2, invArea);
    for (int tc = 0; tc < T.numTex; ++tc)
        for (int k = 0; k < 3; ++k)
            T.tex[tc][k] = makePlane(vs[0]->tex[tc][k], vs[1]->tex[tc][k], vs[2]->tex[tc][k], dx1, dy1, dx2, dy2, invArea);
    for (int c = 0; c < T.numColors; ++c)
        for (int k = 0; k < 4; ++k)
            T.col[c][k] = makePlane(vs[0]->color[c][k], vs[1]->color[c][k], vs[2]->color[c][k], dx1, dy1, dx2, dy2,
                                    invArea);
    T.span = prepareStages(T, *P.snap);
    walkPlaced(t, T, rowsByCall, bandFirst, mine, walks(), efbColor(), efbDepth());
}

// The grid positions of four corners, snapToGrid's of each, two corners' x
// and y to a vector. Below 2^30 on the grid (positions are held to a million
// pixels) a float holds each value and its fraction exactly and the
// truncation to 32 bits is exact; corners further out go to snapToGrid.
template <class Corner>
[[gnu::always_inline]] inline bool snapNear(const Corner* v, F64x2 (&p)[4]) {
#if defined(__SSE2__)
    static_assert(offsetof(Corner, y) == offsetof(Corner, x) + sizeof(f32), "a corner's x and y are side by side");
    // Each corner's x and y as one 64-bit load, no wider: they were stored apart
    // from the depth beside them, and a wider load waits for both stores.
    auto pair = [&](int i) {
        const __m128d a = _mm_load_sd(reinterpret_cast<const f64*>(&v[i].x));
        return _mm_castpd_ps(_mm_loadh_pd(a, reinterpret_cast<const f64*>(&v[i + 1].x)));
    };
    const __m128 sixteen = _mm_set1_ps(static_cast<f32>(kSub));
    __m128 a = _mm_mul_ps(pair(0), sixteen), b = _mm_mul_ps(pair(2), sixteen);
    a = _mm_and_ps(a, _mm_cmpord_ps(a, a)), b = _mm_and_ps(b, _mm_cmpord_ps(b, b));  // not a number: 0
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), limit = _mm_set1_ps(1073741824.0f);
    const __m128 out = _mm_or_ps(_mm_cmpnlt_ps(_mm_and_ps(a, magnitude), limit),
                                 _mm_cmpnlt_ps(_mm_and_ps(b, magnitude), limit));
    if (_mm_movemask_ps(out) == 0) [[likely]] {
        // Half away from zero: the float just below a half, of c's sign, added and the sum truncated
        // (below 2^30 this rounds exactly as the truncation and its fraction compared with a half would).
        auto round = [&](__m128 c) {
            const __m128 nearHalf = _mm_or_ps(_mm_andnot_ps(magnitude, c), _mm_castsi128_ps(_mm_set1_epi32(0x3EFFFFFF)));
            return _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(c, nearHalf)));
        };
        a = round(a), b = round(b);
        p[0] = _mm_cvtps_pd(a), p[1] = _mm_cvtps_pd(_mm_movehl_ps(a, a));
        p[2] = _mm_cvtps_pd(b), p[3] = _mm_cvtps_pd(_mm_movehl_ps(b, b));
        return true;
    }
#else
    (void)v, (void)p;
#endif
    return false;
}
template <class Corner>
[[gnu::always_inline]] inline void snapCorners(const Corner* v, F64x2 (&p)[4]) {
    if (!snapNear(v, p))
        for (int i = 0; i < 4; ++i) p[i] = snapToGrid(v[i].x, v[i].y);
}

// What the depth bound shows of a quad drawn in part: the rows above `above`
// and those from `end` fail, and so does a row whose stored depths all lie
// below `below` (0: none).
struct HiddenRows {
    int above = 0, end = kEfbHeight;
    u32 below = 0;
};

// Rows of a lane routine's (narrower than a vector row) are at most sixteen pixels.
constexpr int kLaneRowMost = 16;
static_assert(kVectorRowMin <= kLaneRowMost);

// Of the rows [y0, y1) of the columns [x0, x1) (at most kLaneRowMost) that
// this worker draws (units as depthTilesBelow's), the first and one past the
// last with a stored depth at or above `below`: *first == *end where none.
// Wide: the machine has 256-bit vectors (a caller built for them).
template <bool Wide>
[[gnu::always_inline]] inline void rowsOpenInBox(const u32* depth, int x0, int y0, int x1, int y1, u64 units,
                                                 u32 below, int* first, int* end) {
    const int w = x1 - x0;
    const u32* d = depth + size_t(x0);
    auto open = [&](int y) __attribute__((always_inline)) {
        const u32* r = d + size_t(y) * kEfbWidth;
#if defined(__x86_64__) && !defined(__clang__)
        if constexpr (Wide) return rowInFront(r, static_cast<u32>(kLaneRowMost - w), below);
#endif
        return std::any_of(r, r + w, [below](u32 z) { return z >= below; });
    };
    auto mine = [&](int y) { return units == ~u64(0) || (units >> kRowUnits.last[y] & 1); };
    int y = y0;
    while (y < y1 && !(mine(y) && open(y))) ++y;
    *first = y;
    int e = y1;
    while (e > y && !(mine(e - 1) && open(e - 1))) --e;
    *end = e;
}

// Whether the depth bound shows that every pixel of the quad p (its corners
// v, the inverses of its halves' areas, the halves drawn a bit each) this
// worker draws fails a compare that fails every depth above the stored one.
//
// A covered pixel's centre lies inside its snapped triangle, where the plane
// through the corners' depths is at least their least, zmin. The rows take a
// pixel's depth as the nearest whole unit to the plane as set up (its start
// rounded to 1/65536 of a unit, then stepped by the rounded step): with the
// corners' depths in [-1, 2], the box's width plus height at most 2^8 times
// and its area at most 2^10 times the half's (so no slope comes near the
// rounding's limits), the set-up's and the sums' rounding stay below 2^-13
// of a unit and the stepping's below 640 steps of 0.67/65536, 0.0066 of a
// unit. Every
// pixel's depth is then at least floor(zmin + 1/2 - 1/64) (in units), held to
// the depth range as the rows hold it.
//
// Where some of the box lies below but not all, *hidden (else left) holds
// that bound and the first row below the top rows whose tiles all lie below:
// with the same margin, every pixel of the quad above that row fails, and so
// does every pixel of a row whose stored depths all lie below the bound.
//
// Wide: for rasterizeQuadWide (256-bit vectors, grid positions below 2^30).
template <class Corner, bool Wide>
[[gnu::always_inline]] inline bool hiddenByDepth(const Corner* v, const F64x2 (&p)[4], const RasterParams& P,
                                                 F64x2 inverses, unsigned drawn, int worker, int workers,
                                                 HiddenRows* hidden) {
    // The corners' depths are checked against [-1, 2] after the tiles are (it only ever leaves the
    // quad in, as the first tile row mostly does at less cost): the least is taken as it is until then.
    const f64 zlo = std::min(std::min(v[0].z, v[1].z), std::min(v[2].z, v[3].z));
    // A pixel passes only at or below the stored depth, or only below it.
    const u32 below = floorInDepthRange(zlo * kMaxDepth + (0.5 - 1.0 / 64)) + ((P.zFunc & 2) ? 0u : 1u);
    if (below == 0) return false;
    // The box of the corners in whole pixels (as place finds a half's), held to the scissor.
    const F64x2 low = lanesMin(lanesMin(p[0], p[1]), lanesMin(p[2], p[3]));
    const F64x2 high = lanesMax(lanesMax(p[0], p[1]), lanesMax(p[2], p[3]));
    int x0, y0, x1, y1;
    if constexpr (Wide) {
        const S32x4 held = scissoredBox(gridBox(low, high), P);  // grid positions below 2^30
        x0 = held[0], y0 = held[1], x1 = held[2], y1 = held[3];
    } else {
        x0 = static_cast<int>(std::max<s64>(static_cast<s64>(low[0]) >> 4, P.scLeft));
        x1 = static_cast<int>(std::min<s64>((static_cast<s64>(high[0]) >> 4) + 1, P.scRight));
        y0 = static_cast<int>(std::max<s64>(static_cast<s64>(low[1]) >> 4, P.scTop));
        y1 = static_cast<int>(std::min<s64>((static_cast<s64>(high[1]) >> 4) + 1, P.scBottom));
    }
    if (x0 >= x1 || y0 >= y1) return false;  // nothing drawn: the set-up finds that itself
    const u64 units = workers <= 1 ? ~u64(0) : bandsOf(worker, workers);
    // The sign read on this worker's first rows of the quad: those of the unit after the first where
    // that one is another's.
    const int own =
        units == ~u64(0) || (units >> kRowUnits.last[y0] & 1) ? y0 : (kRowUnits.last[y0] + 1) * kBandRows;
    if (own < y1 && depthFirstRowOpen<kBandRows>(efbDepth(), x0, own, x1, units, below)) return false;
    int open;
    const bool all = depthTilesBelow<kBandRows, Wide>(efbDepth(), x0, y0, x1, y1, units, below, &open);
    const f64 zhi = std::max(std::max(v[0].z, v[1].z), std::max(v[2].z, v[3].z));
    if (!(zlo >= -1.0 && zhi <= 2.0)) return false;  // not a number too
    // The shape's limits the margin above holds for.
    const F64x2 size = (high - low) * (1.0 / kSub);
    f64 ia = 0.0;
    for (int half = 0; half < 2; ++half)
        if (drawn >> half & 1) ia = std::max(ia, inverses[half]);
    // (Within 2^20 pixels the corners' differences are exact as floats, as the planes take them.)
    if (!(size[0] + size[1] < 1048576.0 && size[0] + size[1] <= 256.0 / ia && size[0] * size[1] <= 1024.0 / ia))
        return false;
    if (all) return true;
    // The pixels whose centres lie in the corners' box, the only ones covered: where they are
    // few to a row, their rows read as they stand, and those above the first open one and below
    // the last fail.
    const int cx0 = std::max<s64>((static_cast<s64>(low[0]) + kSub / 2 - 1) >> 4, x0);
    const int cx1 = std::min<s64>((static_cast<s64>(high[0]) + kSub / 2) >> 4, x1);
    const int cy0 = std::max<s64>((static_cast<s64>(low[1]) + kSub / 2 - 1) >> 4, open);
    const int cy1 = std::min<s64>((static_cast<s64>(high[1]) + kSub / 2) >> 4, y1);
    if (cx1 - cx0 <= kLaneRowMost) {
        if (cx0 >= cx1 || cy0 >= cy1) return true;
        int first, end;
        rowsOpenInBox<Wide>(efbDepth(), cx0, cy0, cx1, cy1, units, below, &first, &end);
        if (first == end) return true;
        open = first, hidden->end = end;
    }
    hidden->above = open, hidden->below = below;
    return false;
}

// The n rows of out but those whose stored depths all lie below `below` (above 0),
// kept in order (rows of kLaneRowMost pixels at most); gives how many. (The
// wide set-up leaves them out as its walk puts them: RowsInFront.)
inline int rowsInFront(RowArrays& out, int n, const u32* depth, u32 below) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const s32 py = out.py[i], xa = out.xa[i], xb = out.xb[i];
        out.py[kept] = py, out.xa[kept] = xa, out.xb[kept] = xb;
        const u32* d = depth + py * kEfbWidth + xa;
        kept += std::any_of(d, d + (xb - xa), [below](u32 z) { return z >= below; });
    }
    return kept;
}

// A lane half's walk (its bands set) by the table's routine for its bounds,
// or, in the wide set-up, the one of most halves (one bound each side) as
// part of it: the walk's values are then not stored and read back, nor the
// set-up's held across a call.
template <bool Wide, class Out, class Fn>
[[gnu::always_inline]] inline int laneWalk(const Placed& t, Out out, const Fn* table) {
#if defined(__x86_64__)
    if constexpr (Wide)
        if (t.shape == 0) return walkRowsWith<RowBoundsWide, 1, 1>(t.w, out);
#endif
    return table[t.shape](t.w, out);
}

// A quad of the specialised path, the triangles v0 v1 v2 and v0 v2 v3, in the
// queue's form of its corners: the corners snapped together, and what both
// triangles' records share set once. Each triangle's rows, planes and
// routines are what rasterize gives it.
template <class Corner, bool Wide>
[[gnu::always_inline]] inline void quadRows(const Corner* v, const F64x2 (&p)[4], const RasterParams& P, int worker,
                                             int workers) {
    const F64x2 d[4] = {F64x2{0.0, 0.0}, p[1] - p[0], p[2] - p[0], p[3] - p[0]};
    // A corner as the set-up reads it, taken where it is used (not copied first).
    QuadColours<Corner> colours(v);
    auto corner = [v, &colours](int i) {
        FastCorner k;
#if defined(__SSE2__)
        static_assert(offsetof(Corner, t) == offsetof(Corner, s) + sizeof(f32), "a corner's s and t are side by side");
        f64 st;  // s and t as one 64-bit load, then 1/w and 0 above them
        std::memcpy(&st, &v[i].s, sizeof(st));
        k.a = _mm_movelh_ps(_mm_castpd_ps(_mm_set_sd(st)), _mm_load_ss(&v[i].invW));
#else
        k.a = F32x4{v[i].s, v[i].t, v[i].invW, 0.0f};
#endif
        k.col = colours.of(i);
        k.z = v[i].z;
        return k;
    };
    // Both triangles' areas, and their inverses by one division.
    const F64x2 areas =
        F64x2{d[1][0], d[2][0]} * F64x2{d[2][1], d[3][1]} - F64x2{d[2][0], d[3][0]} * F64x2{d[1][1], d[2][1]};
    const F64x2 inverses = inverseArea(reinterpret_cast<F64x2>(reinterpret_cast<S64x2>(areas) & ~kSignBit));
    // The halves drawn (a bit each): of an area, not culled; and those turned the other way.
    unsigned drawn = laneSigns(areas != 0.0);
    if (P.cullable) {
        if (P.cull == GX_CULL_ALL) return;
        if (P.cull == GX_CULL_BACK) drawn &= ~laneSigns(areas < 0.0);
        else if (P.cull == GX_CULL_FRONT) drawn &= ~laneSigns(areas > 0.0);
    }
    const unsigned turned = laneSigns(areas < 0.0);
    HiddenRows hidden;
    if (depthBoundOn() && !depthMayRise(P.zTest, P.zFunc) &&
        hiddenByDepth<Corner, Wide>(v, p, P, inverses, drawn, worker, workers, &hidden)) {
        ++gDepthSkips[worker].n;
        return;
    }
    // Four equal colours: neither triangle compares its own, and their bytes are worked out once
    // (after the depth bound, which leaves whole quads out), or kept from this thread's last quad
    // of one colour where it had the same (its bytes are those of the colour's bits alone).
    const OneColour* same = nullptr;
    if (P.numColors > 0) {
        if (colours.one()) {
            // Zero bits at first: a colour of zeros, whose bytes are OneColour's own zeros.
            constinit static thread_local struct {
                S32x4 bits = {0, 0, 0, 0};
                OneColour one;
            } last;
            const F32x4 c0 = colours.first();
            const S32x4 bits = reinterpret_cast<S32x4>(c0);
            if (!allLanes(bits == last.bits)) last.bits = bits, last.one = OneColour(c0);
            same = &last.one;
        } else {
            colours.first(), colours.makeRest();
        }
    }
    Triangle T;
    bool record = false;  // T's shared part is set
    // The lanes' record: this thread's, the draw state's part copied in when the state is another (the
    // set-up writes every other field a routine reads), the colour's factors once either triangle is
    // drawn by them alone.
    constinit static thread_local struct {
        u64 capture = 0;
        TexturedRows rows{};
    } kept;
    TexturedRows& lc = kept.rows;
    LanePlanes L;
    bool laneRecord = false;
    const bool lanes = P.laneRows && vectorRows();
    const WalkFn* const walk = Wide ? kWideWalks : kPlainWalks;
    u32 *const color = efbColor(), *const depth = efbDepth();
    // The boxes of the halves drawn, whose tiles of the depth bound the quad marks once where depths may rise.
    const bool mark = P.zWrite && depthMayRise(P.zTest, P.zFunc);
    int markX0 = kEfbWidth, markY0 = kEfbHeight, markX1 = 0, markY1 = 0;
    for (int half = 0; half < 2; ++half) {
        if (!(drawn >> half & 1)) continue;
        int b = 1 + half, c = 2 + half;
        if (turned >> half & 1) std::swap(b, c);
        Placed t;
        if constexpr (Wide) {
            if (!placeWide(p[0], p[b], p[c], P, t)) continue;
        } else {
            if (!place(p[0], p[b], p[c], P, t)) continue;
        }
        if (t.w.rowFirst < hidden.above) {
            // The walk starts from its edges' values at its first row, whole numbers exact in doubles: the rows left are the same.
            gDepthSkips[worker].rows += static_cast<u64>(std::min(hidden.above, t.w.rowEnd) - t.w.rowFirst);
            if (hidden.above >= t.w.rowEnd) continue;
            t.w.rowFirst = hidden.above;
        }
        if (t.w.rowEnd > hidden.end) {
            gDepthSkips[worker].rows += static_cast<u64>(t.w.rowEnd - std::max(hidden.end, t.w.rowFirst));
            if (hidden.end <= t.w.rowFirst) continue;
            t.w.rowEnd = hidden.end;
        }
        int bandFirst;
        const u64 mine = bandsMine(t.w.rowFirst, t.w.rowEnd, worker, workers, &bandFirst);
        if (!mine) continue;
        if (lanes && t.w.boxW < kVectorRowMin) {
            // Only short rows: the lane routine draws them all, from the set-up's values as they are stored.
            // The rows first, those the bound shows failing left out: a half with none left is not set up.
            WalkRows& w = t.w;
            w.bandFirst = bandFirst, w.mine = mine;
            FrontRows front;
            RowArrays& out = front.rows;
            int n;
            if (Wide && hidden.below) {
                front.covered = 0;
                n = laneWalk<Wide>(t, RowsInFront{&front, hidden.below}, kWideFrontWalks);
                gDepthSkips[worker].rows += static_cast<u64>(front.covered - n);
            } else {
                n = laneWalk<Wide>(t, &out, Wide ? kWideLaneWalks : kPlainLaneWalks);
                if (hidden.below) {
                    const int kept = rowsInFront(out, n, depth, hidden.below);
                    gDepthSkips[worker].rows += static_cast<u64>(n - kept);
                    n = kept;
                }
            }
            if (!n) continue;
            if (!laneRecord) {
                laneRecord = true;
                if (kept.capture != P.capture) kept.capture = P.capture, lc = P.laneConst;
                if (same) std::memcpy(lc.mod, &same->mod, sizeof(lc.mod));
                L.x0 = static_cast<f32>(p[0][0]) / kSub, L.y0 = static_cast<f32>(p[0][1]) / kSub;  // placeOrigin's
            }
            const LaneRowsFn rows =
                laneTriangle(L, lc, P, EdgePixels(d[b], d[c]), inverses[half], corner(0), corner(b), corner(c), same);
            if (!rows) continue;
            rows(lc, L, out.lanes(), n, color, depth);
        } else {
            if (!record) {
                record = true;
                fastCommon(T, P);
                placeOrigin(T, p[0]);
                if (same) T.flatColor = same->packed, std::memcpy(T.rowConst.mod, &same->mod, sizeof(T.rowConst.mod));
            }
            const RowsFn rows =
                fastTriangle(T, P, t, EdgePixels(d[b], d[c]), inverses[half], corner(0), corner(b), corner(c), same);
            if (!rows) continue;
            walkPlaced(t, T, rows, bandFirst, mine, walk, color, depth, false);
        }
        if (mark) {
            markX0 = std::min(markX0, t.w.minX), markX1 = std::max(markX1, t.w.minX + t.w.boxW);
            markY0 = std::min(markY0, t.w.rowFirst), markY1 = std::max(markY1, t.w.rowEnd);
        }
    }
    if (mark) staleDepthBox(markX0, markY0, markX1, markY1, workers <= 1 ? ~u64(0) : bandsOf(worker, workers));
}

template <class Corner>
void rasterizeQuadPlain(const Corner* v, const RasterParams& P, int worker, int workers) {
    F64x2 p[4];
    snapCorners(v, p);
    quadRows<Corner, false>(v, p, P, worker, workers);
}
#if defined(__x86_64__)
// The same set-up in the machine's three-operand and 256-bit vector forms (no
// fused operations), for quads whose grid positions lie below 2^30.
template <class Corner>
[[gnu::target("avx2")]] void rasterizeQuadWide(const Corner* v, const RasterParams& P, int worker, int workers) {
    F64x2 p[4];
    if (!snapNear(v, p)) return rasterizeQuadPlain(v, P, worker, workers);  // far out: the general set-up
    quadRows<Corner, true>(v, p, P, worker, workers);
}
#endif
// With the wide walks where rasterize takes them (so the tests compare both).
template <class Corner>
inline void rasterizeQuad(const Corner* v, const RasterParams& P, int worker, int workers) {
#if defined(__x86_64__)
    if (gWideWalk && vectorRows()) return rasterizeQuadWide(v, P, worker, workers);
#endif
    rasterizeQuadPlain(v, P, worker, workers);
}

// Clip planes as dot products with (x, y, z, w): near, far, then the guard band.
f32 planeDist(const ClipVertex& v, int p) {
    const f32* c = v.pos;
    switch (p) {
        case 0: return c[2] + c[3];            // z >= -w
        case 1: return -c[2];                  // z <= 0
        case 2: return kGuard * c[3] - c[0];
        case 3: return kGuard * c[3] + c[0];
        case 4: return kGuard * c[3] - c[1];
        case 5: return kGuard * c[3] + c[1];
        default: return c[3] - 1e-6f;          // w > 0
    }
}

ClipVertex lerpVertex(const ClipVertex& a, const ClipVertex& b, f32 t) {
    ClipVertex r;
    const f32* pa = &a.pos[0];
    const f32* pb = &b.pos[0];
    f32* pr = &r.pos[0];
    constexpr int n = static_cast<int>(sizeof(ClipVertex) / sizeof(f32));
    for (int i = 0; i < n; ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
    return r;
}

void toScreen(const ClipVertex& v, ScreenVertex& o) {
    const State& s = state();
    f32 iw = 1.0f / v.pos[3];
    // Bounded so the edge functions cannot overflow whatever the viewport.
    o.x = std::clamp(s.vpX + s.vpW * 0.5f * (1.0f + v.pos[0] * iw), -1.0e6f, 1.0e6f);
    o.y = std::clamp(s.vpY + s.vpH * 0.5f * (1.0f - v.pos[1] * iw), -1.0e6f, 1.0e6f);
    f64 zn = 1.0 + static_cast<f64>(v.pos[2]) * iw;
    o.z = s.vpNear + (s.vpFar - s.vpNear) * zn;
    o.invW = iw;
    std::memcpy(o.color, v.color, sizeof(o.color));
    const int n = s.numTexGens;
    // Each coordinate set's three values, four lanes at a time.
    const f32* in = &v.tex[0][0];
    f32* out = &o.tex[0][0];
    int i = 0;
    for (; i + 4 <= 3 * n; i += 4) {
        F32x4 t;
        std::memcpy(&t, in + i, sizeof(t));
        t *= iw;
        std::memcpy(out + i, &t, sizeof(t));
    }
    for (; i < 3 * n; ++i) out[i] = in[i] * iw;
}

// The viewport's values toScreen reads, each in every lane, kept until the state changes.
struct ViewLanes {
    u32 version = ~0u;
    F32x4 vpX, vpY, halfW, halfH;
    F64x2 zNear, zRange;
};

ViewLanes gViewLanes;  // constant-initialised: read with no guard

const ViewLanes& viewLanes() {
    ViewLanes& v = gViewLanes;
    if (v.version != gStateVersion) [[unlikely]] {
        const State& s = state();
        const F32x4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
        v.vpX = zero + s.vpX, v.vpY = zero + s.vpY;
        v.halfW = zero + s.vpW * 0.5f, v.halfH = zero + s.vpH * 0.5f;
        v.zNear = F64x2{0.0, 0.0} + s.vpNear, v.zRange = F64x2{0.0, 0.0} + (s.vpFar - s.vpNear);
        v.version = gStateVersion;
    }
    return v;
}

// toScreen's position arithmetic for four vertices whose clip positions lie
// in lanes (lane i of x, y, z and w is vertex i's), lane by lane the same
// operations in the same order.
struct ScreenLanes {
    F32x4 x, y, iw;
    F64x2 z01, z23;  // the depths, two corners to a vector as doubles take them

    ScreenLanes(F32x4 cx, F32x4 cy, F32x4 cz, F32x4 cw) {
        const ViewLanes& v = viewLanes();
        // The constants as whole vectors, so each is one operand, not a scalar spread.
        const F32x4 one = {1.0f, 1.0f, 1.0f, 1.0f};
        iw = one / cw;
        const F32x4 lo = {-1.0e6f, -1.0e6f, -1.0e6f, -1.0e6f}, hi = {1.0e6f, 1.0e6f, 1.0e6f, 1.0e6f};
        x = v.vpX + v.halfW * (one + cx * iw);
        y = v.vpY + v.halfH * (one - cy * iw);
        // std::clamp's order: below the low bound, else above the high one (a NaN stays).
#if defined(__SSE2__)
        // The maximum and minimum take the second operand where either is not a number.
        x = _mm_min_ps(hi, _mm_max_ps(lo, x));
        y = _mm_min_ps(hi, _mm_max_ps(lo, y));
#else
        x = x < lo ? lo : (hi < x ? hi : x);
        y = y < lo ? lo : (hi < y ? hi : y);
#endif
        // Each half made doubles by itself (a conversion of all four is split into these and joined).
        auto depths = [&](F32x4 czPair, F32x4 iwPair) {
#if defined(__SSE2__)
            const F64x2 zn = F64x2{1.0, 1.0} + _mm_cvtps_pd(czPair) * _mm_cvtps_pd(iwPair);
#else
            const F64x2 zn = F64x2{1.0, 1.0} + F64x2{czPair[0], czPair[1]} * F64x2{iwPair[0], iwPair[1]};
#endif
            return v.zNear + v.zRange * zn;
        };
        z01 = depths(cz, iw);
        z23 = depths(__builtin_shufflevector(cz, cz, 2, 3, 2, 3), __builtin_shufflevector(iw, iw, 2, 3, 2, 3));
    }
    f64 z(int k) const { return k < 2 ? z01[k] : z23[k - 2]; }
    void position(int k, ScreenVertex& o) const { o.x = x[k], o.y = y[k], o.z = z(k), o.invW = iw[k]; }
};

// toScreen for four vertices whose clip positions lie in lanes.
void toScreenQuad(const ClipVertex* const in[4], F32x4 x, F32x4 y, F32x4 z, F32x4 w, ScreenVertex o[4]) {
    const ScreenLanes sl(x, y, z, w);
    const int n = state().numTexGens;
    for (int k = 0; k < 4; ++k) {
        const ClipVertex& v = *in[k];
        ScreenVertex& ov = o[k];
        sl.position(k, ov);
        std::memcpy(ov.color, v.color, sizeof(ov.color));
        const f32 ik = sl.iw[k];
        for (int t = 0; t < n; ++t) {
            const f32* c = v.tex[t];
            f32* oc = ov.tex[t];
            oc[0] = c[0] * ik, oc[1] = c[1] * ik, oc[2] = c[2] * ik;
        }
    }
}

// The pipeline state a triangle needs, and whether the specialised path can draw it.
void captureParams(RasterParams& P, bool cullable) {
    static u64 captures = 0;
    const State& s = state();
    P.capture = ++captures;
    P.cullable = cullable;
    P.cull = s.cull;
    P.scLeft = s.scLeft, P.scTop = s.scTop, P.scRight = s.scRight, P.scBottom = s.scBottom;
    P.numTex = s.numTexGens;
    P.numColors = s.numChans;
    P.alphaAlways = s.alphaAlways;
    P.needW = P.numTex > 0 || (s.fogType != GX_FOG_NONE && !s.ortho);
    P.zTest = s.zEnable;
    P.zWrite = s.zEnable && s.zUpdate;
    P.zFunc = s.zFunc;
    P.fast = false;
    P.laneRows = false;
    P.snap = &s;
    P.kind = kFastPass;
    P.blend = kBlendNone;
    P.coord = -1;
    P.sampler = Sampler{};
    const TevStage& st = s.stage[0];
    const bool plainWrite = s.fogType == GX_FOG_NONE && s.alphaAlways && !s.dstAlphaEnable && s.colorUpdate &&
                            s.alphaUpdate;
    BlendKind blend;
    if (s.numStages != 1 || !plainWrite || !fastBlend(s, &blend) || st.preset < 0) return;
    const bool texOk = st.map < GX_MAX_TEXMAP && st.coord < P.numTex && s.texGen[st.coord].type == GX_TG_MTX2x4 &&
                       s.texmap[st.map].tex && !s.texmap[st.map].tex->texels.empty() && !s.texmap[st.map].mip;
    const bool colOk = (st.chan == GX_COLOR0A0 || st.chan == GX_COLOR0 || st.chan == GX_ALPHA0) && P.numColors > 0;
    switch (st.preset) {
        case GX_MODULATE:
            if (!texOk || !colOk) return;
            P.kind = kFastModulate;
            break;
        case GX_REPLACE:
            if (!texOk) return;
            P.kind = kFastReplace;
            break;
        case GX_PASSCLR:
            if (!colOk) return;
            P.kind = kFastPass;
            break;
        default: return;
    }
    P.fast = true;
    P.blend = blend;
    if (texOk && P.kind != kFastPass) {
        P.coord = st.coord;
        P.sampler.bind(s.texmap[st.map]);
    }
    Triangle probe;  // what the choice of a vector routine reads of a triangle
    probe.prog[0].sampler = P.sampler;
    P.laneRows = true;
    for (int flat = 0; flat < 2; ++flat)
        for (int affine = 0; affine < 2; ++affine) {
            P.spans[flat][affine] = fastSpan(P.kind, blend, flat, P.sampler, affine);
            probe.invW.dx = affine ? 0.0f : 1.0f;
            P.rowFns[flat][affine] = vectorRowsFor(probe, P.kind, blend, flat);
            P.laneRows = P.laneRows && P.spans[flat][affine].lanes;
        }
    // What rowsInLanes gives the lanes of the state alone.
    TexturedRows& c = P.laneConst;
    c = TexturedRows{};
    c.zTest = P.zTest, c.zWrite = P.zWrite, c.zFunc = P.zFunc;
    const Sampler& smp = P.sampler;
    c.texels = smp.tx, c.texW = smp.w, c.texH = smp.h, c.fw = smp.fw, c.fh = smp.fh;
    c.texMaxX = smp.w - 1, c.texMaxY = smp.h - 1;
}

// Worker threads that draw the specialised-path triangles in submission
// order, in slices of the rows each drawn by one thread at a time, so every
// pixel sees the same sequence of writes as drawing on one thread would give.
class RasterPool {
public:
    // Never destroyed: worker threads are not joined at exit, when a forked
    // child (which has none of them) may be the one exiting.
    static RasterPool& get() {
        if (!sPool) sPool = new RasterPool;
        return *sPool;
    }
    // The pool if anything has used it yet (a flush before any drawing has nothing to wait for).
    static RasterPool* existing() { return sPool; }

    // The corners a quad of the specialised path is queued with: those of the bytes sent where Sent.
    template <bool Sent>
    using QuadCorner = std::conditional_t<Sent, ByteCorner, FloatCorner>;

    // v3, when given, makes a quad of the specialised path: the triangles (v0,
    // v1, v2) and (v0, v2, v3), one job for both.
    void submit(const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2, const RasterParams& p,
                const ScreenVertex* v3 = nullptr) {
        checkFork();
        startWorkers();
        if (threads_->empty()) {
            rasterize(v0, v1, v2, p, 0, 1);
            if (v3) rasterize(v0, v2, v3, p, 0, 1);
            return;
        }
        const u32 n = claim(p);
        if (!p.fast) {
            jobs_[n].mark(kFull);
            // Its rows as the specialised path's: set-up snaps and walks both alike.
            owners_[n] = reachOfRows(F32x4{v0->y, v1->y, v2->y, v2->y}, p);
            ScreenVertex* fv = full_[n].data();
            fv[0] = *v0, fv[1] = *v1, fv[2] = *v2;
            publish(n + 1);
            return;
        }
        jobs_[n].mark(v3 ? kFloatQuad : kTriangle);
        floatsAheadOf(n);
        const ScreenVertex* in[4] = {v0, v1, v2, v3 ? v3 : v2};
        FloatCorner* c = floats_[n].v;
        for (int i = 0; i < (v3 ? 4 : 3); ++i) {
            c[i].x = in[i]->x, c[i].y = in[i]->y, c[i].z = in[i]->z, c[i].invW = in[i]->invW;
            for (int k = 0; k < 4; ++k) c[i].col[k] = in[i]->color[0][k];
            c[i].s = p.coord >= 0 ? in[i]->tex[p.coord][0] : 0.0f;
            c[i].t = p.coord >= 0 ? in[i]->tex[p.coord][1] : 0.0f;
        }
        // A triangle's last corner counted twice.
        owners_[n] = reachOfRows(F32x4{in[0]->y, in[1]->y, in[2]->y, in[3]->y}, p);
        publish(n + 1);
    }

    // Quads of the specialised path (p.fast) with their draw state p, which is
    // quadParams(): once readyForQuads(p) (the draw state kept, room made, the
    // workers started), quadsReady() holds until the draw state changes, another
    // is kept or the queue fills. Then a quad's corners are written to
    // quadCorners() (the coordinates those of p.coord, 0 where it has none: what
    // submit queues for the same corners) and quadWritten queues them, or draws
    // them at once where there are no workers. Where Sent their colours are the
    // bytes sent: the job is the corners alone.
    void readyForQuads(const RasterParams& p) {
        checkFork();
        startWorkers();
        quadJobs_ = nullptr;
        if (!threads_->empty()) {
            claim(p);  // which may flush or keep p (either forgets the quads' draw state)
            quadJobs_ = jobs_.get();
        }
        quadsKept_ = gStateVersion;
    }
    bool quadsReady() const { return quadsKept_ == gStateVersion && produced_ < kJobs; }
    template <bool Sent>
    QuadCorner<Sent>* quadCorners() {
        if (!quadJobs_) return alone<Sent>();
        const u32 n = produced_;
        aheadOf(n);
        if constexpr (Sent) {
            return quadJobs_[n].v;
        } else {
            floatsAheadOf(n);
            quadJobs_[n].mark(kFloatQuad);
            return floats_[n].v;
        }
    }
    template <bool Sent>
    void quadWritten(const RasterParams& p, F32x4 y) {
        if (!quadJobs_) return rasterizeQuad(alone<Sent>(), p, 0, 1);
        publishQuad(p, y);
    }
    // y: the corners' rows in lanes, as written.
    void publishQuad(const RasterParams& p, F32x4 y) {
        const u32 n = produced_;
        owners_[n] = reachOfRows(y, p);
        publish(n + 1);
    }

    // The slot for the next job, with its draw state last in params_.
    u32 claim(const RasterParams& p) {
        u32 n = produced_;
        if (n == kJobs) [[unlikely]] {
            flush();
            n = 0;
        }
        // Draw state is kept once per change, not per triangle.
        if (paramsVersion_ != gStateVersion || paramsCull_ != p.cullable || paramsSnap_ != p.snap || params_.empty())
            [[unlikely]] n = keepParams(p, n);
        aheadOf(n);
        return n;
    }
    // The slots ahead of job n were last read by the workers: their lines are claimed early.
    void aheadOf(u32 n) const {
        if (n + kAhead < kJobs) {
            const char* ahead = reinterpret_cast<const char*>(&jobs_[n + kAhead]);
#pragma GCC unroll 4
            for (size_t off = 0; off < sizeof(Job); off += 64) prefetchForWrite(ahead + off);
        }
    }
    // The same of the corners of floats.
    void floatsAheadOf(u32 n) const {
        if (n + kAhead < kJobs) {
            const char* ahead = reinterpret_cast<const char*>(&floats_[n + kAhead]);
#pragma GCC unroll 4
            for (size_t off = 0; off < sizeof(FloatJob); off += 64) prefetchForWrite(ahead + off);
        }
    }

    // p queued as the draw state of job n and those after it (n is 0 if the queue was flushed for room).
    [[gnu::noinline]] u32 keepParams(const RasterParams& p, u32 n) {
        if (params_.size() >= kParams) {
            flush();
            n = 0;
        }
        RasterParams q = p;
        if (p.fast) {
            // The queued copy keeps one colour and the one coordinate set the stage uses.
            q.numColors = std::min(p.numColors, 1);
            q.numTex = p.coord >= 0 ? 1 : 0;
            q.coord = p.coord >= 0 ? 0 : -1;
        }
        params_.push_back(q);
        paramsFrom_[params_.size() - 1] = n;
        paramsKept_.store(static_cast<u32>(params_.size()), std::memory_order_release);
        quadsKept_ = ~0u;
        paramsVersion_ = gStateVersion, paramsCull_ = p.cullable, paramsSnap_ = p.snap;
        return n;
    }

    // Workers see queued jobs 16 at a time (fewer writes to the shared count).
    void publish(u32 produced) {
        produced_ = produced;
        if ((produced & 15) == 0) {
            count_.store(produced, std::memory_order_release);
            wake(produced);
        }
    }

    // The state table-driven triangles draw with: a copy kept until the next
    // flush (the live state when there are no workers).
    const State* snapshot() {
        checkFork();
        startWorkers();
        if (threads_->empty()) return &state();
        if (snaps_.empty() || snapVersion_ != gStateVersion) {
            if (snaps_.size() >= kSnaps) flush();
            snaps_.push_back(std::make_unique<State>(state()));
            snapVersion_ = gStateVersion;
        }
        return snaps_.back().get();
    }

    // Runs task(ctx, worker, workers) on every worker after what was queued, and waits.
    void runOnRows(RowTask task, void* ctx) {
        checkFork();
        startWorkers();
        if (threads_->empty()) {
            task(ctx, 0, 1);
            return;
        }
        u32 n = produced_;
        if (n == kJobs) {
            flush();
            n = 0;
        }
        jobs_[n].setTask(task, ctx);
        owners_[n] = 0;  // not drawn in slices: each worker runs it once they are all done
        produced_ = n + 1;
        flush();
    }

    void flush() {
        checkFork();
        if (threads_->empty() || produced_ == 0) return;
        const u32 all = produced_;
        count_.store(all, std::memory_order_release);
        flushing_.store(true, std::memory_order_release);
        wakeWorkers();
        // This thread draws slices too while any is left to claim, then waits
        // for the workers: awake for a few microseconds (the last one usually
        // follows soon), then asleep until the last one wakes it.
        const u32 workers = static_cast<u32>(threads_->size());
        Spin spin;
        for (u32 done; (done = doneCount_.load(std::memory_order_acquire)) < workers;) {
            if (drainAny(-1, 1, all)) {
                spin = Spin();
                continue;
            }
            if (spin.on()) continue;
            producerAsleep_.store(1, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (doneCount_.load(std::memory_order_relaxed) == done) waitWord(doneCount_, done);
        }
        producerAsleep_.store(0, std::memory_order_relaxed);
        // Every worker now waits for the next generation: none reads what is reset here.
        count_.store(0, std::memory_order_relaxed);
        produced_ = 0;
        for (Slice& slice : slices_) slice.at.store(0, std::memory_order_relaxed);
        doneCount_.store(0, std::memory_order_relaxed);
        flushing_.store(false, std::memory_order_relaxed);
        // The newest copy stays: a triangle about to be queued may use it.
        if (snaps_.size() > 1) snaps_.erase(snaps_.begin(), snaps_.end() - 1);
        params_.clear();
        quadsKept_ = ~0u;
        generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        wakeWorkers();
    }

    // A worker that has gone to sleep is woken once kWakeBatch jobs wait for
    // it (else it would draw them only at the flush, after the producer is
    // done): a slow producer does not keep the workers awake, nor pay a wake
    // for every few jobs. While no worker sleeps this is one load.
    void wake(u32 produced) {
        if (produced >= wakeAt_.load(std::memory_order_relaxed)) wakeWorkers();
    }

    // The workers start when next drawing needs them.
    void setThreads(int n) {
        stop();
        quadsKept_ = ~0u;
        wanted_ = std::clamp(n, 0, 8);
        started_ = false;
    }

private:
    static constexpr u32 kJobs = 16384;
    static constexpr u32 kAhead = 8;
    static constexpr size_t kSnaps = 64;
    static constexpr size_t kParams = 1024;
    // What a queued job is: a quad of the specialised path (the triangles v0
    // v1 v2 and v0 v2 v3) of the colours sent as bytes, in the job; one of
    // other colours, or a triangle of the path (v0 v1 v2), in floats_ at the
    // same index; a table-driven triangle (the whole vertices in full_); or a
    // task run over the worker's rows instead.
    enum JobKind : u32 { kQuad, kFloatQuad, kTriangle, kFull, kTask };
    // A queued job in two cache lines, the producer writes and a worker reads
    // them: a quad's corners of bytes, or else a mark and its kind in the first
    // corner (an infinite x, which no quad's corner has: positions are held to
    // a million pixels) and a task in the second. Its draw state is the one
    // kept last at or before it (paramsOf).
    struct alignas(64) Job {
        ByteCorner v[4];
        static constexpr u32 kMarked = 0x7F800000;  // the bits of an infinite x
        void mark(JobKind kind) {
            std::memcpy(&v[0].x, &kMarked, sizeof(kMarked));
            v[0].rgba = kind;
        }
        JobKind kind() const {
            u32 x;
            std::memcpy(&x, &v[0].x, sizeof(x));
            return x == kMarked ? static_cast<JobKind>(v[0].rgba) : kQuad;
        }
        void setTask(RowTask task, void* ctx) {
            static_assert(sizeof(task) + sizeof(ctx) <= sizeof(ByteCorner), "the task lies in the second corner");
            std::memcpy(&v[1], &task, sizeof(task));
            std::memcpy(reinterpret_cast<char*>(&v[1]) + sizeof(task), &ctx, sizeof(ctx));
            mark(kTask);
        }
        void runTask(int worker, int workers) const {
            RowTask task;
            void* ctx;
            std::memcpy(&task, &v[1], sizeof(task));
            std::memcpy(&ctx, reinterpret_cast<const char*>(&v[1]) + sizeof(task), sizeof(ctx));
            task(ctx, worker, workers);
        }
    };
    static_assert(sizeof(Job) == 128, "a job is two cache lines");
    // The corners of a job of floats (kFloatQuad, kTriangle).
    struct alignas(64) FloatJob {
        FloatCorner v[4];
    };

    // The rows are drawn in kSlices slices (bandsOf(slice, kSlices), 20-row bands
    // eight apart: each gets work early in a picture drawn top to bottom), each
    // by whichever thread is free, one at a time, in queue order: the same
    // writes to every pixel in the same order for any number of workers. A
    // thread lets its slice go after kChunk jobs of the queue, so the slices
    // keep up alike and none is left far behind at a flush.
    static constexpr int kSlices = kRowSlices;
    static constexpr u32 kStealAfter = 32;
    static constexpr u32 kChunk = 256;
    // Of a slice: its jobs before at >> 1 are drawn; bit 0 is set while a thread holds it.
    struct alignas(64) Slice {
        std::atomic<u32> at{0};
    };

    // The slices whose bands a queued triangle or quad may reach, found once
    // by the producer so each slice skips the others' jobs by one bit, from
    // its corners' y side by side (a triangle's last repeated). Its corners'
    // rows are taken as set-up snaps them: a corner that is not a number lies
    // on row 0. Corners are held to a million pixels, so truncating gives the
    // floor wherever the scissor's top (never below 0) does not stand in for
    // it, and the last row only ever one too many.
    u8 reachOfRows(F32x4 ys, const RasterParams& p) const {
#if defined(__SSE2__)
        __m128 y = ys;
        y = _mm_and_ps(y, _mm_cmpord_ps(y, y));
        const __m128 turned = _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 0, 3, 2));
        __m128 lo = _mm_min_ps(y, turned), hi = _mm_max_ps(y, turned);
        lo = _mm_min_ss(lo, _mm_shuffle_ps(lo, lo, 1)), hi = _mm_max_ss(hi, _mm_shuffle_ps(hi, hi, 1));
        return reachOfRows(_mm_cvttss_si32(lo), _mm_cvttss_si32(hi), p);
#else
        auto row = [](f32 c) { return c == c ? static_cast<int>(c) : 0; };
        int y0 = row(ys[0]), y1 = y0;
        for (int i = 1; i < 4; ++i) y0 = std::min(y0, row(ys[i])), y1 = std::max(y1, row(ys[i]));
        return reachOfRows(y0, y1, p);
#endif
    }
    // Of the rows y0..y1 (the corners' first and last), held to the scissor.
    u8 reachOfRows(int y0, int y1, const RasterParams& p) const {
        y0 = std::max(y0, p.scTop), y1 = std::min(y1, p.scBottom - 1);
        if (y0 > y1) return 0;
        // The scissor lies in the frame buffer: 0 <= y0 <= y1 < kEfbHeight.
        return (&ownersOf_[0][0])[kRowUnits.first[y0] + kRowUnits.last[y1]];
    }

    // The draw state of job index in params_: the last kept at or before it
    // (those kept since the flush are in order of their first jobs).
    u32 paramsOf(u32 index) const {
        u32 lo = 0, hi = paramsKept_.load(std::memory_order_acquire);
        while (hi - lo > 1) {
            const u32 mid = (lo + hi) / 2;
            if (paramsFrom_[mid] <= index) lo = mid;
            else hi = mid;
        }
        return lo;
    }

    // Draws a queued triangle's (or quad's) rows that fall in slice id of n's
    // bands (one its owners name).
    void drawJob(const Job& j, u32 index, int id, int n) const {
        const RasterParams& p = params_[paramsOf(index)];
        const JobKind kind = j.kind();
        if (kind == kQuad) [[likely]] return rasterizeQuad(j.v, p, id, n);
        if (kind == kFloatQuad) return rasterizeQuad(floats_[index].v, p, id, n);
        if (kind == kFull) {
            const ScreenVertex* fv = full_[index].data();
            rasterize(&fv[0], &fv[1], &fv[2], p, id, n);
            return;
        }
        drawTriangleJob(floats_[index].v, p, id, n);
    }

    // A queued triangle of the specialised path, its corners made whole again
    // (apart, so a job a worker skips pays for no room for them).
    [[gnu::noinline]] static void drawTriangleJob(const FloatCorner* v, const RasterParams& p, int id, int n) {
        ScreenVertex sv[3];
        for (int i = 0; i < 3; ++i) {
            const FloatCorner& c = v[i];
            sv[i].x = c.x, sv[i].y = c.y, sv[i].z = c.z, sv[i].invW = c.invW;
            for (int k = 0; k < 4; ++k) sv[i].color[0][k] = c.col[k];
            sv[i].tex[0][0] = c.s, sv[i].tex[0][1] = c.t, sv[i].tex[0][2] = c.invW;
        }
        rasterize(&sv[0], &sv[1], &sv[2], p, id, n);
    }

    RasterPool() {
        pthread_atfork(nullptr, nullptr, [] {
            sForked = true;
            if (sPool) sPool->quadsKept_ = ~0u;  // quads find the fork before the queue
        });
        // Workers finish and stop before the frame buffer goes away at exit.
        std::atexit([] { RasterPool::get().stop(); });
        int n = static_cast<int>(std::min(4u, std::thread::hardware_concurrency()));
        if (const char* env = std::getenv("GX_RASTER_THREADS")) n = std::atoi(env);
        wanted_ = std::clamp(n, 0, 8);
    }

    // Threads run only once something is drawn, never before main or in a
    // program that does not draw (a forking death test must find none).
    void startWorkers() {
        if (started_) return;
        started_ = true;
        const int n = wanted_;
        if (n < 2) return;  // one worker gains nothing over drawing at once
        // Left untouched until written: only the slots a frame fills become resident.
        if (!jobs_) jobs_.reset(new Job[kJobs]);
        if (!owners_) owners_.reset(new u8[kJobs]);
        if (!floats_) floats_.reset(new FloatJob[kJobs]);
        if (!full_) full_.reset(new std::array<ScreenVertex, 3>[kJobs]);
        params_.reserve(kParams);
        for (int b0 = 0; b0 < kBands; ++b0)
            for (int b1 = b0; b1 < kBands; ++b1) {
                const u64 range = (u64(2) << b1) - (u64(1) << b0);  // bands b0..b1
                u8 owners = 0;
                for (int w = 0; w < kSlices; ++w) owners |= (bandsOf(w, kSlices) & range ? 1 : 0) << w;
                ownersOf_[b0][b1] = owners;
            }
        for (int i = 0; i < n; ++i)
            threads_->emplace_back([this, i, n] {
                // Named, so the workers can be told from other threads of the process.
                pthread_setname_np(pthread_self(), kGxRasterWorkerName);
                work(i, n);
            });
    }

    // A forked child has no workers: it forgets them and draws on its own thread.
    void checkFork() {
        if (!sForked) return;
        sForked = false;
        started_ = true;  // the child draws on its own thread from now on
        threads_ = new std::vector<std::thread>;  // the parent's records are left alone
        count_.store(0);
        produced_ = 0;
        for (Slice& slice : slices_) slice.at.store(0, std::memory_order_relaxed);
        flushing_ = false;
        doneCount_ = 0;
        sleepers_ = 0;
        producerAsleep_ = 0;
    }

    void stop() {
        flush();
        quit_.store(true, std::memory_order_release);
        wakeWorkers();
        for (auto& t : *threads_) t.join();
        threads_->clear();
        quit_ = false;
    }

    // A thread with nothing to do waits awake for kSpinNs first (new work
    // usually follows within microseconds, and a thread put to sleep takes
    // long to wake), pausing between looks; on() says whether that time is
    // left. The clock is read every 16 looks.
    static constexpr s64 kSpinNs = 10000;
    static constexpr u32 kWakeBatch = 64;
    struct Spin {
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kSpinNs);
        u32 looks = 0;
        bool on() {
#if defined(__SSE2__)
            _mm_pause();
#endif
            return (++looks & 15) != 0 || std::chrono::steady_clock::now() < until;
        }
    };

    // Sleeps while *word holds old (or until woken).
    static void waitWord(std::atomic<u32>& word, u32 old) {
#if defined(__linux__)
        syscall(SYS_futex, reinterpret_cast<u32*>(&word), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
#else
        word.wait(old, std::memory_order_relaxed);
#endif
    }
    static void wakeWord(std::atomic<u32>& word) {
#if defined(__linux__)
        syscall(SYS_futex, reinterpret_cast<u32*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
#else
        word.notify_all();
#endif
    }

    // Wakes the workers asleep in sleepUntil, after what this thread changed
    // before (the fence orders those writes before the look at sleepers_, as
    // a sleeper's orders its count before its look at them).
    void wakeWorkers() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_relaxed) == 0 || sleepers_.exchange(0, std::memory_order_seq_cst) == 0)
            return;
        wakeAt_.store(~0u, std::memory_order_relaxed);
        wakeSeq_.fetch_add(1, std::memory_order_seq_cst);
        wakeWord(wakeSeq_);
    }

    // Waits until ready() holds: first awake (Spin), then asleep until a
    // wakeWorkers that follows this thread's count of itself (which reads the
    // wake sequence before counting itself, so a wake that takes its count
    // always ends its wait).
    // wakeAt: the count of published jobs a publish wakes it at (a flush
    // always does): the wake is then asked for, and ready() should hold by it.
    template <class Ready>
    void sleepUntil(Ready ready, u32 wakeAt = ~0u) {
        for (Spin spin; !ready();)
            if (!spin.on()) break;
        while (!ready()) {
            // Read before counting itself: a wake that takes the count changes it after, so the wait ends at once.
            const u32 seq = wakeSeq_.load(std::memory_order_seq_cst);
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            // Several sleepers: the lowest wins (one may just have been woken and set it again: harmless).
            for (u32 at = wakeAt_.load(std::memory_order_relaxed);
                 wakeAt < at && !wakeAt_.compare_exchange_weak(at, wakeAt, std::memory_order_relaxed);) {
            }
            std::atomic_thread_fence(std::memory_order_seq_cst);
            // Not asleep after all: the count stays (taking it back could take another sleeper's);
            // the next wake is then one system call for nothing.
            if (ready()) return;
            waitWord(wakeSeq_, seq);
        }
    }

    // Claims slice p if no thread holds it and jobs before avail are left to
    // look at there; from: the first of them.
    bool tryClaim(int p, u32 avail, u32* from) {
        u32 at = slices_[p].at.load(std::memory_order_relaxed);
        if ((at & 1) || (at >> 1) >= avail) return false;
        if (!slices_[p].at.compare_exchange_strong(at, at | 1, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        *from = at >> 1;
        return true;
    }

    // Draws the held slice p's jobs from idx until none are left or kChunk
    // jobs of the queue are passed, then lets it go.
    void drainSlice(int p, u32 idx) {
        const u8 me = static_cast<u8>(1u << p);
        const u32 stop = idx + kChunk;
        for (u32 avail; idx < stop && idx < (avail = std::min(stop, count_.load(std::memory_order_acquire)));)
            for (; idx < avail; ++idx) {
                if (!(owners_[idx] & me)) continue;
                // The slice's next job is fetched while this one is drawn: the
                // producer wrote its lines last, so they come from its cache, slowly.
                for (u32 next = idx + 1; next < avail && next <= idx + 8; ++next)
                    if (owners_[next] & me) {
                        const char* at = reinterpret_cast<const char*>(&jobs_[next]);
#pragma GCC unroll 4
                        for (size_t off = 0; off < sizeof(Job); off += 64) __builtin_prefetch(at + off);
                        break;
                    }
                drawJob(jobs_[idx], idx, p, kSlices);
            }
        slices_[p].at.store(idx << 1, std::memory_order_release);
        // Ordered before the look at flushing_, as a sleeper's count before its look at the slices.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (flushing_.load(std::memory_order_relaxed)) wakeWorkers();
    }

    // Claims one slice with jobs left before avail and draws them: first of
    // this worker's own slices (p % n == id; none for the producer, id -1),
    // the one furthest behind; another's only once it is kStealAfter jobs
    // behind, or while flushing, so slices keep to their threads' caches
    // until a thread falls behind. Gives whether it drew any.
    bool drainAny(int id, int n, u32 avail) {
        const bool flushing = id < 0 || flushing_.load(std::memory_order_relaxed);
        const u32 bonus = flushing ? 0 : kStealAfter;
        int best = -1;
        u32 bestKey = ~0u;
        for (int p = 0; p < kSlices; ++p) {
            const u32 at = slices_[p].at.load(std::memory_order_relaxed);
            if ((at & 1) || (at >> 1) >= avail) continue;
            const u32 key = (at >> 1) + (p % n == id ? 0 : bonus);
            if (key < bestKey && key < avail) best = p, bestKey = key;
        }
        u32 from;
        if (best < 0 || !tryClaim(best, avail, &from)) return false;
        drainSlice(best, from);
        return true;
    }

    // Whether a slice no thread holds has jobs before avail left to draw.
    bool claimable(u32 avail) const {
        for (const Slice& slice : slices_) {
            const u32 at = slice.at.load(std::memory_order_acquire);
            if (!(at & 1) && (at >> 1) < avail) return true;
        }
        return false;
    }

    // Whether every slice has drawn its jobs before avail and none is held.
    bool slicesDone(u32 avail) const {
        for (const Slice& slice : slices_)
            if (slice.at.load(std::memory_order_acquire) != avail << 1) return false;
        return true;
    }

    // Runs a flush's last job, a task, once the slices that draw this
    // worker's rows (p % n == id, ownsRow's) are done, while others are still
    // drawn: the task reads and writes this worker's rows alone until it
    // meets the other workers. Gives whether it ran it now (ran: it has run
    // in this flush).
    bool taskEarly(int id, int n, bool& ran) {
        if (ran || !flushing_.load(std::memory_order_acquire)) return false;
        const u32 all = count_.load(std::memory_order_acquire);
        if (all == 0 || jobs_[all - 1].kind() != kTask) return false;
        for (int p = id; p < kSlices; p += n)
            if (slices_[p].at.load(std::memory_order_acquire) != all << 1) return false;
        jobs_[all - 1].runTask(id, n);
        return ran = true;
    }

    void work(int id, int n) {
        // No flush ends without this worker, so the generation now is the one it works in.
        u32 gen = generation_.load(std::memory_order_acquire);
        bool taskRun = false;  // this flush's task, run before the other slices were done
        for (;;) {
            u32 avail = count_.load(std::memory_order_acquire);
            if (taskEarly(id, n, taskRun) || drainAny(id, n, avail)) continue;
            // Awake a little before sleeping: new triangles usually follow at once.
            // A flush with every slice drawn ends the wait at once: the producer is waiting for this worker.
            bool more = false, done = false;
            for (Spin spin; !more && !done && !quit_.load(std::memory_order_relaxed) && spin.on();) {
                more = count_.load(std::memory_order_acquire) > avail || taskEarly(id, n, taskRun) || drainAny(id, n, avail);
                done = !more && flushing_.load(std::memory_order_acquire) && slicesDone(avail);
            }
            if (more) continue;
            if (quit_.load(std::memory_order_acquire)) return;
            if (flushing_.load(std::memory_order_acquire) && slicesDone(avail = count_.load(std::memory_order_acquire))) {
                // A task queued last runs on every worker: here, if not yet run early.
                if (!taskRun && avail > 0 && jobs_[avail - 1].kind() == kTask) jobs_[avail - 1].runTask(id, n);
                taskRun = false;
                doneCount_.fetch_add(1, std::memory_order_release);
                std::atomic_thread_fence(std::memory_order_seq_cst);
                if (producerAsleep_.load(std::memory_order_relaxed) && producerAsleep_.exchange(0, std::memory_order_relaxed))
                    wakeWord(doneCount_);
                // The next drawing usually follows soon: waited for awake first, as in flush.
                sleepUntil([&] {
                    return generation_.load(std::memory_order_acquire) != gen || quit_.load(std::memory_order_acquire);
                });
                if (quit_.load(std::memory_order_acquire)) return;
                gen = generation_.load(std::memory_order_acquire);
                continue;
            }
            if (flushing_.load(std::memory_order_acquire)) {
                // A slice still held: its holder (maybe not running now) wakes the sleepers as it lets go,
                // drawn to the end or with jobs left for this worker to take.
                // The count read afresh: avail may be from before the flush began.
                sleepUntil([&] {
                    const u32 all = count_.load(std::memory_order_acquire);
                    return quit_.load(std::memory_order_acquire) || slicesDone(all) || claimable(all);
                });
                continue;
            }
            const u32 batch = avail + kWakeBatch;
            sleepUntil(
                [&] {
                    return quit_.load(std::memory_order_acquire) || flushing_.load(std::memory_order_acquire) ||
                           count_.load(std::memory_order_acquire) >= batch;
                },
                batch);
        }
    }

    std::unique_ptr<Job[]> jobs_;
    std::unique_ptr<std::array<ScreenVertex, 3>[]> full_;
    std::vector<RasterParams> params_;
    u32 paramsFrom_[kParams] = {};  // of each of params_: the first job it is kept for
    std::atomic<u32> paramsKept_{0};  // how many of params_ the jobs queued may have (those of paramsFrom_ written)
    std::unique_ptr<u8[]> owners_;  // of each job: the slices whose bands it may reach, a bit each
    std::unique_ptr<FloatJob[]> floats_;
    u8 ownersOf_[kBands][kBands] = {};  // the slices whose bands reach any of bands b0..b1 (b0 <= b1)
    u32 paramsVersion_ = ~0u;
    bool paramsCull_ = false;
    const State* paramsSnap_ = nullptr;
    // The version of the draw state the last kept params_ are quadParams() for (~0u if not):
    // then quads are queued at quadJobs_, or written to the corners alone without workers.
    u32 quadsKept_ = ~0u;
    Job* quadJobs_ = nullptr;
    ByteCorner aloneBytes_[4];
    FloatCorner aloneFloats_[4];
    template <bool Sent>
    QuadCorner<Sent>* alone() {
        if constexpr (Sent) return aloneBytes_;
        else return aloneFloats_;
    }
    // The spinning workers read this line all the time: the producer's own
    // counters live on another, so writing them does not take it from them.
    alignas(64) std::atomic<u32> count_{0};  // jobs the workers may take
    std::atomic<bool> flushing_{false};      // set and cleared by the producer; read while spinning
    std::atomic<bool> quit_{false};
    alignas(64) u32 produced_ = 0;           // jobs written (the producer's own count)
    std::vector<std::unique_ptr<State>> snaps_;
    u32 snapVersion_ = ~0u;
    // Sleeping and waking: workers asleep count themselves in sleepers_ and
    // sleep on wakeSeq_; the producer asleep in a flush sleeps on doneCount_.
    alignas(64) std::atomic<u32> sleepers_{0};
    std::atomic<u32> wakeSeq_{0};
    std::atomic<u32> wakeAt_{~0u};  // the published count a publish wakes the sleepers at
    std::atomic<u32> producerAsleep_{0};
    alignas(64) std::atomic<u32> doneCount_{0};  // workers done with a flush
    std::atomic<u32> generation_{0};            // flushes done
    Slice slices_[kSlices];
    std::vector<std::thread>* threads_ = new std::vector<std::thread>;
    int wanted_ = 0;        // workers to start
    bool started_ = false;  // the workers (if any) were started
    static inline bool sForked = false;
    static inline RasterPool* sPool = nullptr;
};

void submit(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool cullable) {
    static RasterParams cached[2];
    static u32 cachedVersion[2] = {~0u, ~0u};
    RasterParams& p = cached[cullable];
    if (cachedVersion[cullable] != gStateVersion) {
        captureParams(p, cullable);
        cachedVersion[cullable] = gStateVersion;
    }
    RasterPool& pool = RasterPool::get();
    if (p.fast) {
        pool.submit(&a, &b, &c, p);
    } else {
        RasterParams q = p;
        q.snap = pool.snapshot();
        pool.submit(&a, &b, &c, q);
    }
}

// The draw state of quads (their triangles cullable), kept until the state changes.
RasterParams gQuadParams;
u32 gQuadParamsVersion = ~0u;  // of the draw state gQuadParams holds
const RasterParams& quadParams() {
    if (gQuadParamsVersion != gStateVersion) {
        captureParams(gQuadParams, true);
        gQuadParamsVersion = gStateVersion;
    }
    return gQuadParams;
}

// The triangles (a, b, c) and (a, c, d), queued as one job where the specialised path draws them.
void submitQuad(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& d) {
    const RasterParams& p = quadParams();
    if (!p.fast) {
        submit(a, b, c, true);
        submit(a, c, d, true);
        return;
    }
    RasterPool::get().submit(&a, &b, &c, p, &d);
}

}  // namespace

void flushRaster() {
    if (RasterPool* pool = RasterPool::existing()) pool->flush();
}
void runOnRows(RowTask task, void* ctx) { RasterPool::get().runOnRows(task, ctx); }
bool ownsRow(int y, int worker, int workers) { return workers <= 1 || (bandsOf(worker, workers) >> (y / kBandRows) & 1); }
void setRasterThreads(int n) { RasterPool::get().setThreads(n); }

bool alphaTest(u8 alpha) { return alphaTestWith(state(), alpha); }

namespace {
bool alphaTestWith(const State& s, u8 alpha) {
    bool t0 = compare(s.alphaComp0, alpha, s.alphaRef0), t1 = compare(s.alphaComp1, alpha, s.alphaRef1);
    switch (s.alphaOp) {
        case GX_AOP_AND: return t0 && t1;
        case GX_AOP_OR: return t0 || t1;
        case GX_AOP_XOR: return t0 != t1;
        default: return t0 == t1;
    }
}

// Whether any of four vertices whose clip positions lie in lanes is outside
// one of outcode's planes (the same tests, a lane each).
// A difference's sign is exact (a - b < 0 exactly when a < b, NaN never), so
// g - x < 0 or g + x < 0 is g < |x|.
inline bool anyOutside(F32x4 x, F32x4 y, F32x4 z, F32x4 w) {
    // The constants as whole vectors, so each is one operand, not a scalar spread.
    const F32x4 g = F32x4{kGuard, kGuard, kGuard, kGuard} * w;
    const S32x4 sign = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    const F32x4 ax = reinterpret_cast<F32x4>(reinterpret_cast<S32x4>(x) & ~sign);
    const F32x4 ay = reinterpret_cast<F32x4>(reinterpret_cast<S32x4>(y) & ~sign);
    const F32x4 zero = {0.0f, 0.0f, 0.0f, 0.0f}, least = {1e-6f, 1e-6f, 1e-6f, 1e-6f};
    const S32x4 out = (w < -z) | (zero < z) | (g < ax) | (g < ay) | (w < least);
#if defined(__SSE2__)
    return _mm_movemask_ps((__m128)out) != 0;
#else
    return (out[0] | out[1] | out[2] | out[3]) != 0;
#endif
}

unsigned outcode(const ClipVertex& v) {
    const f32* p = v.pos;
    const f32 g = kGuard * p[3];
    return (p[2] + p[3] < 0.0f) | (-p[2] < 0.0f) << 1 | (g - p[0] < 0.0f) << 2 | (g + p[0] < 0.0f) << 3 |
           (g - p[1] < 0.0f) << 4 | (g + p[1] < 0.0f) << 5 | (p[3] - 1e-6f < 0.0f) << 6;
}

}  // namespace

void drawQuad(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& d) {
    // The corners side by side, a lane each: outcode's tests and toScreen's
    // arithmetic for all four at once, the same operations on every lane.
    const F32x4 x = {a.pos[0], b.pos[0], c.pos[0], d.pos[0]};
    const F32x4 y = {a.pos[1], b.pos[1], c.pos[1], d.pos[1]};
    const F32x4 z = {a.pos[2], b.pos[2], c.pos[2], d.pos[2]};
    const F32x4 w = {a.pos[3], b.pos[3], c.pos[3], d.pos[3]};
    if (!anyOutside(x, y, z, w)) {
        // Corners shared by the two triangles go to the screen once.
        const ClipVertex* in[4] = {&a, &b, &c, &d};
        ScreenVertex sv[4];
        toScreenQuad(in, x, y, z, w, sv);
        submitQuad(sv[0], sv[1], sv[2], sv[3]);
        return;
    }
    drawTriangle(a, b, c, true);
    drawTriangle(a, c, d, true);
}

namespace {

// A plain quad's colours, a corner's to a vector: its sentColor bytes as floats where Sent, else its color.
template <bool Sent>
[[gnu::always_inline]] inline void quadColors(const PlainQuad& q, F32x4 out[4]) {
    if constexpr (Sent) {
        // A lane a component, its corners' bytes in order from the low one: corner k's by shifts alone.
        typedef u32 U32x4 __attribute__((vector_size(16)));
        U32x4 sent;
        std::memcpy(&sent, q.sentColor, sizeof(sent));
        out[0] = __builtin_convertvector(reinterpret_cast<S32x4>(sent << 24 >> 24), F32x4);
        out[1] = __builtin_convertvector(reinterpret_cast<S32x4>(sent << 16 >> 24), F32x4);
        out[2] = __builtin_convertvector(reinterpret_cast<S32x4>(sent << 8 >> 24), F32x4);
        out[3] = __builtin_convertvector(reinterpret_cast<S32x4>(sent >> 24), F32x4);
    } else {
        std::memcpy(out, q.color, sizeof(q.color));
    }
}

// A plain quad that needs clipping: its corners completed and clipped as drawQuad clips them.
template <bool Sent>
[[gnu::noinline]] void drawPlainClipped(const PlainQuad& q, F32x4 cx, F32x4 cy, F32x4 cz, F32x4 cw) {
    const F32x4 clip[4] = {cx, cy, cz, cw};
    F32x4 color[4];
    quadColors<Sent>(q, color);
    ClipVertex c[4] = {};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i) c[k].pos[i] = clip[i][k];
        std::memcpy(c[k].color[0], &color[k], sizeof(c[k].color[0]));
        c[k].tex[0][0] = q.s[k], c[k].tex[0][1] = q.t[k];
        completePlainCorner(c[k]);
    }
    drawTriangle(c[0], c[1], c[2], true);
    drawTriangle(c[0], c[2], c[3], true);
}

// A plain quad of the table-driven path: its two triangles submitted.
template <bool Sent>
[[gnu::noinline]] void submitPlainQuad(const PlainQuad& q, F32x4 cx, F32x4 cy, F32x4 cz, F32x4 cw) {
    const ScreenLanes sl(cx, cy, cz, cw);
    const F32x4 s = q.s * sl.iw;
    const F32x4 t = q.t * sl.iw;
    F32x4 color[4];
    quadColors<Sent>(q, color);
    ScreenVertex sv[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        ScreenVertex& o = sv[k];
        sl.position(k, o);
        std::memcpy(o.color[0], &color[k], sizeof(o.color[0]));
        o.color[1][0] = o.color[1][1] = o.color[1][2] = o.color[1][3] = 0.0f;
        o.tex[0][0] = s[k], o.tex[0][1] = t[k], o.tex[0][2] = sl.iw[k];
    }
    submit(sv[0], sv[1], sv[2], true);
    submit(sv[0], sv[2], sv[3], true);
}

// The corners of a quad of the specialised path, to the screen as toScreen
// takes them, in the queue's form at o: the colour as it is (the bytes sent
// where Sent), the coordinates (s, t, 1) over w (the one coordinate set is the
// stage's, if it has one).
template <bool Sent>
[[gnu::always_inline]] inline void toQueue(const PlainQuad& q, const ScreenLanes& sl, bool textured,
                                           RasterPool::QuadCorner<Sent>* o) {
    const F32x4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const F32x4 qs = textured ? q.s * sl.iw : zero, qt = textured ? q.t * sl.iw : zero;
    // Each corner's (x, y) and (s, t) side by side, two corners to a vector.
    const F32x4 xy01 = __builtin_shufflevector(sl.x, sl.y, 0, 4, 1, 5);
    const F32x4 xy23 = __builtin_shufflevector(sl.x, sl.y, 2, 6, 3, 7);
    const F32x4 st01 = __builtin_shufflevector(qs, qt, 0, 4, 1, 5);
    const F32x4 st23 = __builtin_shufflevector(qs, qt, 2, 6, 3, 7);
#if defined(__SSE2__)
    // Each pair by a 64-bit store from its half of the vector.
    auto pairs = [](f32* a, f32* b, F32x4 v) {
        _mm_storel_pi(reinterpret_cast<__m64*>(a), v), _mm_storeh_pi(reinterpret_cast<__m64*>(b), v);
    };
#else
    auto pairs = [](f32* a, f32* b, F32x4 v) {
        std::memcpy(a, &v, 8), std::memcpy(b, reinterpret_cast<const f32*>(&v) + 2, 8);
    };
#endif
    // The colours, read before the corners are written, which the compiler cannot tell apart from q:
    // as floats, or where Sent the bytes, a corner's four to a lane (red lowest).
    F32x4 color[4], rgba;
    if constexpr (Sent) {
        typedef u8 U8x16 __attribute__((vector_size(16)));
        U8x16 sent;  // a component's four to a lane
        std::memcpy(&sent, q.sentColor, sizeof(sent));
        rgba = reinterpret_cast<F32x4>(__builtin_shufflevector(sent, sent, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    } else {
        quadColors<Sent>(q, color);
    }
    pairs(&o[0].x, &o[1].x, xy01), pairs(&o[2].x, &o[3].x, xy23);
    pairs(&o[0].s, &o[1].s, st01), pairs(&o[2].s, &o[3].s, st23);
    if constexpr (Sent) {
        // Each corner's 1/w and colour side by side, two corners to a vector.
        static_assert(offsetof(ByteCorner, rgba) == offsetof(ByteCorner, invW) + sizeof(f32), "1/w, then the colour");
        pairs(&o[0].invW, &o[1].invW, __builtin_shufflevector(sl.iw, rgba, 0, 4, 1, 5));
        pairs(&o[2].invW, &o[3].invW, __builtin_shufflevector(sl.iw, rgba, 2, 6, 3, 7));
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) o[k].z = sl.z(k);
    } else {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            o[k].z = sl.z(k), o[k].invW = sl.iw[k];
            std::memcpy(o[k].col, &color[k], sizeof(o[k].col));
        }
    }
}

// drawPlainQuad of the clip positions x, y, z and w, whatever the draw state.
// A quad inside the clip planes queued (or drawn at once) with the quads' draw
// state, gQuadParams, once pool is ready for it.
template <bool Sent>
[[gnu::always_inline]] inline void queueQuad(RasterPool& pool, const PlainQuad& q, F32x4 cx, F32x4 cy, F32x4 cz,
                                             F32x4 cw) {
    RasterPool::QuadCorner<Sent>* o = pool.quadCorners<Sent>();
    const ScreenLanes sl(cx, cy, cz, cw);
    toQueue<Sent>(q, sl, gQuadParams.coord >= 0, o);
    pool.quadWritten<Sent>(gQuadParams, sl.y);
}

template <bool Sent>
[[gnu::noinline]] void plainQuadAfresh(const PlainQuad& q, F32x4 cx, F32x4 cy, F32x4 cz, F32x4 cw) {
    if (anyOutside(cx, cy, cz, cw)) return drawPlainClipped<Sent>(q, cx, cy, cz, cw);
    const RasterParams& p = quadParams();  // gQuadParams
    if (!p.fast) return submitPlainQuad<Sent>(q, cx, cy, cz, cw);
    RasterPool& pool = RasterPool::get();
    if (!pool.quadsReady()) pool.readyForQuads(p);
    queueQuad<Sent>(pool, q, cx, cy, cz, cw);
}
template <bool Sent>
[[gnu::noinline]] void heldQuadAfresh(const PlainQuad& q, const CornerTransform& m) {
    ClipLanes c[4];
    clipCorners(m, q.x, q.y, q.z, c);
    plainQuadAfresh<Sent>(q, c[0], c[1], c[2], c[3]);
}

// Whether a quad's draw state was seen before and it is queued (or drawn at once) as the one before.
// Quads are only readied (plainQuadAfresh) with gQuadParams of the specialised path, captured at the
// version they hold for; it is captured again only once the version changes, and with it quadsReady.
[[gnu::always_inline]] inline RasterPool* quadsAsBefore() {
    RasterPool* pool = RasterPool::existing();
    return pool && pool->quadsReady() ? pool : nullptr;
}

// A quad of the specialised path whose draw state is as before (quadsAsBefore), its clip
// positions x, y, z and w, in whichever instructions its caller's target allows: the same
// operations either way. Nothing is called but at the end, so nothing is kept across a call.
template <bool Sent>
[[gnu::always_inline]] inline void plainQuad(RasterPool& pool, const PlainQuad& q, F32x4 cx, F32x4 cy, F32x4 cz,
                                             F32x4 cw) {
    if (anyOutside(cx, cy, cz, cw)) return drawPlainClipped<Sent>(q, cx, cy, cz, cw);
    queueQuad<Sent>(pool, q, cx, cy, cz, cw);
}
[[gnu::always_inline]] inline void plainQuad(const PlainQuad& q, const ClipLanes clip[4]) {
    RasterPool* pool = quadsAsBefore();
    if (!pool) [[unlikely]] return plainQuadAfresh<false>(q, clip[0], clip[1], clip[2], clip[3]);
    plainQuad<false>(*pool, q, clip[0], clip[1], clip[2], clip[3]);
}
template <bool Sent>
[[gnu::always_inline]] inline void heldQuad(const PlainQuad& q, const CornerTransform& m) {
    RasterPool* pool = quadsAsBefore();
    if (!pool) [[unlikely]] return heldQuadAfresh<Sent>(q, m);
    ClipLanes c[4];
    clipCorners(m, q.x, q.y, q.z, c);
    plainQuad<Sent>(*pool, q, c[0], c[1], c[2], c[3]);
}

[[gnu::noinline]] void plainQuadNarrow(const PlainQuad& q, const ClipLanes clip[4]) { plainQuad(q, clip); }
template <bool Sent>
[[gnu::noinline]] void heldQuadNarrow(const PlainQuad& q, const CornerTransform& m) { heldQuad<Sent>(q, m); }
#if defined(__x86_64__)
// Both in the three-operand forms (no fused operations).
[[gnu::target("avx2")]] void plainQuadWide(const PlainQuad& q, const ClipLanes clip[4]) { plainQuad(q, clip); }
template <bool Sent>
[[gnu::target("avx2")]] void heldQuadWide(const PlainQuad& q, const CornerTransform& m) { heldQuad<Sent>(q, m); }
#endif

}  // namespace

void drawPlainQuad(const PlainQuad& q, const ClipLanes clip[4]) {
#if defined(__x86_64__)
    if (gWideWalk) return plainQuadWide(q, clip);
#endif
    plainQuadNarrow(q, clip);
}

void drawHeldQuad(const PlainQuad& q, const CornerTransform& m) {
#if defined(__x86_64__)
    if (gWideWalk) return heldQuadWide<false>(q, m);
#endif
    heldQuadNarrow<false>(q, m);
}

void drawSentQuad(const PlainQuad& q, const CornerTransform& m) {
#if defined(__x86_64__)
    if (gWideWalk) return heldQuadWide<true>(q, m);
#endif
    heldQuadNarrow<true>(q, m);
}

void drawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, bool cullable) {
    const ClipVertex* in[3] = {&a, &b, &c};
    // Outcodes: bit p set when the vertex is outside plane p.
    unsigned oc[3];
    for (int v = 0; v < 3; ++v) oc[v] = outcode(*in[v]);
    if (oc[0] & oc[1] & oc[2]) return;
    const unsigned outMask = oc[0] | oc[1] | oc[2];
    if (!outMask) {
        ScreenVertex sv[3];
        for (int i = 0; i < 3; ++i) toScreen(*in[i], sv[i]);
        submit(sv[0], sv[1], sv[2], cullable);
        return;
    }
    ClipVertex bufA[12], bufB[12];
    int n = 3;
    bufA[0] = a, bufA[1] = b, bufA[2] = c;
    ClipVertex* src = bufA;
    ClipVertex* dst = bufB;
    for (int p = 0; p < 7 && n >= 3; ++p) {
        if (!(outMask & (1u << p))) continue;
        int m = 0;
        for (int i = 0; i < n && m < 11; ++i) {
            const ClipVertex& cur = src[i];
            const ClipVertex& nxt = src[(i + 1) % n];
            f32 dc = planeDist(cur, p), dn = planeDist(nxt, p);
            if (dc >= 0.0f) dst[m++] = cur;
            if ((dc >= 0.0f) != (dn >= 0.0f) && m < 12) dst[m++] = lerpVertex(cur, nxt, dc / (dc - dn));
        }
        n = m;
        std::swap(src, dst);
    }
    if (n < 3) return;
    ScreenVertex sv[12];
    for (int i = 0; i < n; ++i) toScreen(src[i], sv[i]);
    for (int i = 1; i + 1 < n; ++i) submit(sv[0], sv[i], sv[i + 1], cullable);
}

// Lines and points become screen-aligned quads of the set width.
void drawLine(const ClipVertex& a, const ClipVertex& b) {
    if (a.pos[3] <= 0.0f || b.pos[3] <= 0.0f) return;
    const State& s = state();
    f32 ax = a.pos[0] / a.pos[3], ay = a.pos[1] / a.pos[3];
    f32 bx = b.pos[0] / b.pos[3], by = b.pos[1] / b.pos[3];
    f32 dxp = (bx - ax) * s.vpW * 0.5f, dyp = (by - ay) * s.vpH * 0.5f;
    f32 half = s.lineWidth / 12.0f;
    f32 ox = 0, oy = 0;  // offset in clip units per unit w
    if (std::fabs(dxp) >= std::fabs(dyp)) oy = s.vpH > 0 ? half * 2.0f / s.vpH : 0.0f;
    else ox = s.vpW > 0 ? half * 2.0f / s.vpW : 0.0f;
    ClipVertex q[4] = {a, b, b, a};
    q[0].pos[0] -= ox * a.pos[3], q[0].pos[1] -= oy * a.pos[3];
    q[1].pos[0] -= ox * b.pos[3], q[1].pos[1] -= oy * b.pos[3];
    q[2].pos[0] += ox * b.pos[3], q[2].pos[1] += oy * b.pos[3];
    q[3].pos[0] += ox * a.pos[3], q[3].pos[1] += oy * a.pos[3];
    drawTriangle(q[0], q[1], q[2], false);
    drawTriangle(q[0], q[2], q[3], false);
}

void drawPoint(const ClipVertex& a) {
    if (a.pos[3] <= 0.0f) return;
    const State& s = state();
    f32 half = s.pointSize / 12.0f;
    f32 ox = s.vpW > 0 ? half * 2.0f / s.vpW * a.pos[3] : 0.0f;
    f32 oy = s.vpH > 0 ? half * 2.0f / s.vpH * a.pos[3] : 0.0f;
    ClipVertex q[4] = {a, a, a, a};
    q[0].pos[0] -= ox, q[0].pos[1] += oy;
    q[1].pos[0] += ox, q[1].pos[1] += oy;
    q[2].pos[0] += ox, q[2].pos[1] -= oy;
    q[3].pos[0] -= ox, q[3].pos[1] -= oy;
    drawTriangle(q[0], q[1], q[2], false);
    drawTriangle(q[0], q[2], q[3], false);
}

}  // namespace gxi
