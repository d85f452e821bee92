#pragma once
// The lane routines of short rows (gx_span_vector_across_*.cpp).
#include "sdk/gx/gx_span_vector_lanes.h"

namespace gxi {

#if defined(__x86_64__)
namespace {

// Short rows of one triangle side by side: each lane walks a row of its own,
// so the texels of one step lie on different rows and are gathered.
namespace across {

using plain::channelBytes;
using plain::colourFactors;
using plain::depthOf;
using plain::depthPassV;
using plain::firstLanes;
using plain::loadPairs;

// Elements k[0..3] of p, each by a scalar load.
GX_AVX2_INLINE __m128i loadFour(const u32* p, const u32* k) {
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(p[k[0]]));
    v = _mm_insert_epi32(v, static_cast<int>(p[k[1]]), 1);
    v = _mm_insert_epi32(v, static_cast<int>(p[k[2]]), 2);
    return _mm_insert_epi32(v, static_cast<int>(p[k[3]]), 3);
}

// Elements i of p for eight lanes: scalar loads cost fewer cycles than a gather.
GX_AVX2_INLINE __m256i loadEach(const u32* p, __m256i i) {
    alignas(32) u32 k[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(k), i);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(loadFour(p, k)), loadFour(p, k + 4), 1);
}

// The four texels as gathered::fourTexels reads them; where every xb is
// the texel after its xa in memory (no wrap, no edge held) each row's pair
// is one load.
GX_AVX2_INLINE void fourTexels(const TexturedRows& r, __m256i ya, __m256i yb, __m256i xa, __m256i xb, __m256i& p00,
                               __m256i& p10, __m256i& p01, __m256i& p11) {
    const __m256i next = _mm256_cmpeq_epi32(xb, _mm256_add_epi32(xa, gLaneConstants.one));
    if (_mm256_movemask_epi8(next) != -1) return gathered::fourTexels(r, ya, yb, xa, xb, p00, p10, p01, p11);
    loadPairs(r.texels, _mm256_add_epi32(ya, xa), p00, p10);
    loadPairs(r.texels, _mm256_add_epi32(yb, xa), p01, p11);
}

#define GX_LANE GX_AVX2_INLINE
#include "sdk/gx/gx_span_lanes.inc"
#undef GX_LANE

GX_AVX2_INLINE __m256i load(const void* p) { return _mm256_load_si256(static_cast<const __m256i*>(p)); }

// A lane mask of 32-bit lanes as masks of the 64-bit lanes 0-3 and 4-7.
GX_AVX2_INLINE __m256i lowWide(__m256i m) { return _mm256_cvtepi32_epi64(_mm256_castsi256_si128(m)); }
GX_AVX2_INLINE __m256i highWide(__m256i m) { return _mm256_cvtepi32_epi64(_mm256_extracti128_si256(m, 1)); }

// Eight rows' starting values, lane i row i; lanes without a row hold no pixels.
struct Starts {
    __m256i at, count;  // first pixel's index, pixels
    __m256i za, zb;  // depth in 16.16 fixed point: of rows 0, 1, 4, 5 and of rows 2, 3, 6, 7
    bool inRange;  // every depth of every row lies in the 24-bit range
    __m256 w, s, t;  // affine: the row's w, else 1/w; texture coordinates over w
    __m256i clo[4], chi[4];  // interpolated colour's channels in 16.16 fixed point
};

// A plane at the rows' first pixels: base + dx x + dy y, as Plane::at adds.
GX_AVX2_INLINE __m256 planeAt(const f32 (&p)[3], __m256 fx, __m256 fy) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(p[0]), _mm256_mul_ps(_mm256_set1_ps(p[1]), fx)),
                         _mm256_mul_ps(_mm256_set1_ps(p[2]), fy));
}

// Four depths where rows start (a, b: their first pixels' centres from the
// planes' origin along y and x), in 16.16 fixed point before rounding.
GX_AVX2_INLINE __m256d depthAt(const LanePlanes& P, __m256d a, __m256d b) {
    const __m256d zs = _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(P.zBase), _mm256_mul_pd(_mm256_set1_pd(P.zDy), a)),
                                     _mm256_mul_pd(_mm256_set1_pd(P.zDx), b));
    return _mm256_mul_pd(zs, _mm256_set1_pd(static_cast<f64>(kMaxDepth) * 65536.0));
}

// Whole numbers below 2^51 in size sit in the low bits of their sum with 1.5 2^52.
constexpr f64 kWholeBits = 6755399441055744.0;
constexpr f64 kWholeLimit = 1125899906842624.0;  // 2^50

// Whether four values are numbers below 2^50 in size.
GX_AVX2_INLINE __m256d moderate(__m256d v) {
    return _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), v), _mm256_set1_pd(kWholeLimit), _CMP_LT_OQ);
}

// Moderate depths rounded half away from zero, as the scalar loop rounds
// them (-0 + -0.5 and -0 + 0.5 both cut to 0), offset by half a step.
GX_AVX2_INLINE __m256i roundModerate(__m256d v) {
    const __m256d half = _mm256_or_pd(_mm256_and_pd(v, _mm256_set1_pd(-0.0)), _mm256_set1_pd(0.5));
    const __m256d whole = _mm256_round_pd(_mm256_add_pd(v, half), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d magic = _mm256_set1_pd(kWholeBits);
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(whole, magic)),
                            _mm256_sub_epi64(_mm256_castpd_si256(magic), _mm256_set1_epi64x(32768)));
}

// Any depths as the scalar loop rounds them: held to +-4e15, half away from
// zero, not-a-number 0, then offset by half a step.
GX_AVX2_INLINE __m256i roundAny(__m256d v) {
    const __m256d number = _mm256_cmp_pd(v, v, _CMP_ORD_Q);
    const __m256d held = _mm256_min_pd(_mm256_set1_pd(4.0e15), _mm256_max_pd(_mm256_set1_pd(-4.0e15), v));
    const __m256d r = _mm256_blendv_pd(_mm256_add_pd(held, _mm256_set1_pd(0.5)), _mm256_sub_pd(held, _mm256_set1_pd(0.5)),
                                       _mm256_cmp_pd(held, _mm256_setzero_pd(), _CMP_LT_OQ));
    const __m256d whole = _mm256_round_pd(r, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d magic = _mm256_set1_pd(kWholeBits);
    __m256i z = _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(whole, magic)), _mm256_castpd_si256(magic));
    const __m256d small = moderate(whole);
    if (_mm256_movemask_pd(small) != 15) {
        alignas(32) f64 rs[4];
        alignas(32) s64 zs[4];
        _mm256_store_pd(rs, r);
        for (int i = 0; i < 4; ++i) zs[i] = static_cast<s64>(rs[i]);
        z = load(zs);
    }
    z = _mm256_and_si256(z, _mm256_castpd_si256(number));
    return _mm256_add_epi64(z, _mm256_set1_epi64x(32768));
}

// A colour channel where rows start, as ColorStep takes it: held to
// +-16384, in 16.16 fixed point, offset by half a step; not-a-number 0.
GX_AVX2_INLINE void channelStarts(__m256 a, __m256i& lo, __m256i& hi) {
    const __m256i number = _mm256_castps_si256(_mm256_cmp_ps(a, a, _CMP_ORD_Q));
    const __m256 held = _mm256_min_ps(_mm256_set1_ps(16384.0f), _mm256_max_ps(_mm256_set1_ps(-16384.0f), a));
    const __m256i v = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(held, _mm256_set1_ps(65536.0f))), number);
    const __m256i half = _mm256_set1_epi64x(32768);
    lo = _mm256_and_si256(_mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)), half), lowWide(number));
    hi = _mm256_and_si256(_mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1)), half), highWide(number));
}

// Eight rows' fields, lane i row i.
struct RowFields {
    __m256i py, xa, xb;
};

// The first n (1-8) rows, lane i row i, the lanes past them 0; nothing past
// the last row is read.
GX_AVX2_INLINE RowFields rowsUpTo(const LaneRowArrays& rows, int n) {
    const __m256i live = firstLanes(n);
    return {_mm256_maskload_epi32(rows.py, live), _mm256_maskload_epi32(rows.xa, live), _mm256_maskload_epi32(rows.xb, live)};
}

GX_AVX2_INLINE __m256i loadValues(const s32* f) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f)); }

// The eight values from f + k where the lanes of first are clear, those from f
// where they are set; lane i then taking value order[i].
GX_AVX2_INLINE __m256i pairedValues(const s32* f, int k, __m256i first, __m256i order) {
    return _mm256_permutevar8x32_epi32(_mm256_blendv_epi8(loadValues(f + k), loadValues(f), first), order);
}

// Of n (9-16) rows paired in lanes, k = n - 8 lanes taking two, the first of
// each lane: lane i below k row i, the others row i + k (lane i of the last
// eight); reversed, lane i row n - 1 - that, the lanes in order turned end
// for end.
GX_AVX2_INLINE RowFields firstOfPairs(const LaneRowArrays& rows, int n, bool reversed) {
    const int k = n - 8;
    const __m256i fromFirst = firstLanes(reversed ? 8 - k : k);
    const __m256i order = reversed ? _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0) : _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return {pairedValues(rows.py, k, fromFirst, order), pairedValues(rows.xa, k, fromFirst, order),
            pairedValues(rows.xb, k, fromFirst, order)};
}

// The second rows of the first k lanes there: lane i row 2k - 1 - i (lane
// k - 1 - i of the last eight), reversed n - 2k + i (lane 8 - k + i of the
// first eight). The other lanes hold rows of no use.
GX_AVX2_INLINE RowFields secondOfPairs(const LaneRowArrays& rows, int n, bool reversed) {
    const int k = n - 8;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i order =
        reversed ? _mm256_add_epi32(_mm256_set1_epi32(8 - k), lane) : _mm256_sub_epi32(_mm256_set1_epi32(k - 1), lane);
    const int from = reversed ? 0 : k;
    return {_mm256_permutevar8x32_epi32(loadValues(rows.py + from), order),
            _mm256_permutevar8x32_epi32(loadValues(rows.xa + from), order),
            _mm256_permutevar8x32_epi32(loadValues(rows.xb + from), order)};
}

// Eight rows' fields started as spanFastRow starts them; live: the lanes
// holding rows. Rows starting above low and below high keep all their
// depths in range. Affine rows of one w (oneW) take w as it is.
template <bool Affine, bool Interpolated>
GX_AVX2_INLINE void startRows(const LanePlanes& P, const RowFields& f, __m256i live, __m256i low, __m256i high, bool oneW,
                              __m256 w, Starts& o) {
    const __m256i py = f.py, xa = f.xa, xb = f.xb;
    o.at = _mm256_add_epi32(_mm256_mullo_epi32(py, _mm256_set1_epi32(kEfbWidth)), xa);
    o.count = _mm256_sub_epi32(xb, xa);
    const __m256 fy = _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(py), _mm256_set1_ps(0.5f)), _mm256_set1_ps(P.y0));
    // The first pixels' centres from the planes' origin in double, as the scalar loop forms them.
    const __m256d half = _mm256_set1_pd(0.5), x0 = _mm256_set1_pd(P.x0), y0 = _mm256_set1_pd(P.y0);
    const __m256d blo = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(xa)), half), x0);
    const __m256d bhi = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(xa, 1)), half), x0);
    const __m256d alo = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(py)), half), y0);
    const __m256d ahi = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(py, 1)), half), y0);
    const __m256 fx = _mm256_set_m128(_mm256_cvtpd_ps(bhi), _mm256_cvtpd_ps(blo));
    const __m256d vlo = depthAt(P, alo, blo), vhi = depthAt(P, ahi, bhi);
    __m256i zlo, zhi;
    if (_mm256_movemask_pd(_mm256_and_pd(moderate(vlo), moderate(vhi))) == 15) {
        zlo = roundModerate(vlo), zhi = roundModerate(vhi);
    } else {
        zlo = roundAny(vlo), zhi = roundAny(vhi);
    }
    o.za = _mm256_permute2x128_si256(zlo, zhi, 0x20), o.zb = _mm256_permute2x128_si256(zlo, zhi, 0x31);
    const __m256i inA = _mm256_and_si256(_mm256_cmpgt_epi64(o.za, low), _mm256_cmpgt_epi64(high, o.za));
    const __m256i inB = _mm256_and_si256(_mm256_cmpgt_epi64(o.zb, low), _mm256_cmpgt_epi64(high, o.zb));
    const __m256i in = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(inA), _mm256_castsi256_ps(inB), 0x88));
    o.inRange = _mm256_testc_si256(in, live);
    if (Affine && oneW) {
        o.w = w;
    } else {
        const __m256 iw = planeAt(P.iw, fx, fy);
        if constexpr (Affine)
            o.w = _mm256_andnot_ps(_mm256_cmp_ps(iw, _mm256_setzero_ps(), _CMP_EQ_OQ), _mm256_div_ps(_mm256_set1_ps(1.0f), iw));
        else o.w = iw;
    }
    o.s = planeAt(P.s, fx, fy), o.t = planeAt(P.t, fx, fy);
    if constexpr (Interpolated)
        for (int k = 0; k < 4; ++k) channelStarts(planeAt(P.c[k], fx, fy), o.clo[k], o.chi[k]);
}

// Row i started as startRows starts a lane's, for the first lane, the one
// that takes it (its arithmetic one value at a time; the other lanes of at,
// count and the depths 0); low, high, oneW and w as there.
template <bool Affine>
GX_AVX2_INLINE void startRow(const LanePlanes& P, const LaneRowArrays& rows, int i, s64 low, s64 high, bool oneW, __m256 w,
                             Starts& o) {
    const s32 py = rows.py[i], xa = rows.xa[i], xb = rows.xb[i];
    o.at = _mm256_zextsi128_si256(_mm_cvtsi32_si128(py * kEfbWidth + xa));
    o.count = _mm256_zextsi128_si256(_mm_cvtsi32_si128(xb - xa));
    const f32 fy = static_cast<f32>(py) + 0.5f - P.y0;
    const f64 b = static_cast<f64>(xa) + 0.5 - static_cast<f64>(P.x0);
    const f64 a = static_cast<f64>(py) + 0.5 - static_cast<f64>(P.y0);
    const f32 fx = static_cast<f32>(b);
    f64 v = (P.zBase + P.zDy * a + P.zDx * b) * (static_cast<f64>(kMaxDepth) * 65536.0);
    // Half away from zero after holding to +-4e15, not-a-number 0, as roundModerate and roundAny.
    s64 z = 0;
    if (v == v) {
        // Held and rounded by lane operations, not branches on the value (-0 rounds to 0 either way).
        const __m128d held = _mm_min_sd(_mm_set_sd(4.0e15), _mm_max_sd(_mm_set_sd(-4.0e15), _mm_set_sd(v)));
        const __m128d half = _mm_or_pd(_mm_and_pd(held, _mm_set_sd(-0.0)), _mm_set_sd(0.5));
        z = _mm_cvttsd_si64(_mm_add_sd(held, half));
    }
    z += 32768;
    o.za = o.zb = _mm256_zextsi128_si256(_mm_cvtsi64_si128(z));
    o.inRange = z > low && z < high;
    if (Affine && oneW) {
        o.w = w;
    } else {
        const f32 iw = P.iw[0] + P.iw[1] * fx + P.iw[2] * fy;
        if constexpr (Affine) o.w = _mm256_set1_ps(iw != 0.0f ? 1.0f / iw : 0.0f);
        else o.w = _mm256_set1_ps(iw);
    }
    o.s = _mm256_set1_ps(P.s[0] + P.s[1] * fx + P.s[2] * fy);
    o.t = _mm256_set1_ps(P.t[0] + P.t[1] * fx + P.t[2] * fy);
}

// For each mask of eight lanes, the lanes set in it in order, a byte each:
// what gathers the passing pixels of a step into the first lanes.
struct PackTable {
    u64 order[256];
    constexpr PackTable() : order{} {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int b = 0; b < 8; ++b)
                if ((m >> b) & 1) order[m] |= u64(b) << (8 * k++);
        }
    }
};
constexpr PackTable kPack;

// Eight rows' depths from the low halves of the 64-bit lanes of rows 0, 1, 4, 5 (a) and 2, 3, 6, 7 (b), in order.
GX_AVX2_INLINE __m256i interleaved(__m256i a, __m256i b) {
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
}

// v in the live lanes, lane 0's value in the others.
GX_AVX2_INLINE __m256i firstPast(__m256i v, __m256i live) {
    return pickLanes(_mm256_permutevar8x32_epi32(v, _mm256_setzero_si256()), v, live);
}

// The first count lanes' pixels shaded and stored: u and v the texture
// coordinates (of the texture of tex, r's), px the pixels' indices, zs
// their depths, frb and fga the colour's factors.
template <bool Replace, RowBlend Blend, RowSample S>
GX_AVX2_INLINE void shadeLanes(const TexturedRows& r, const TextureLanes& tex, __m256 u, __m256 v, __m256i px, __m256i zs,
                               __m256i frb, __m256i fga, int count, u32* color, u32* depth) {
    __m256i c;
    if constexpr (Replace) c = sampleV<S>(tex, u, v);
    else c = sampleModulatedV<S>(tex, u, v, frb, fga);
    u32 bits = count >= 8 ? 255u : (1u << count) - 1;
    u32 cbits = bits;
    if constexpr (Blend != RowBlend::kNone) {
        const __m256i live = firstLanes(count), zero = _mm256_setzero_si256();
        // The lanes past count read lane 0's pixel: one this worker draws,
        // where another one's (pixel 0) would race with its owner's stores.
        const __m256i old = loadEach(color, firstPast(px, live));
        if constexpr (Blend == RowBlend::kAlpha) {
            // Alpha 0 keeps the frame buffer's pixel, 255 gives the colour itself.
            const __m256i alpha = _mm256_srli_epi32(c, 24);
            cbits &= ~static_cast<u32>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(alpha, zero))));
            c = _mm256_blendv_epi8(blendV(c, old), c, _mm256_cmpeq_epi32(alpha, gLaneConstants.b255));
        } else {
            c = _mm256_adds_epu8(c, old);
        }
    }
    if (Blend != RowBlend::kAlpha && r.zWrite && count < 8) {
        // The lanes past count take lane 0's pixel, colour and depth: stored
        // again to the same place, the same values, so a group of any size
        // is stored as a whole one, without a test a pixel.
        const __m256i live = firstLanes(count);
        px = firstPast(px, live), c = firstPast(c, live), zs = firstPast(zs, live);
    }
    // No scatter: each lane's pixel is stored by itself (indices are never
    // negative: unsigned, they need no widening).
    alignas(32) u32 idx[8];
    alignas(32) u32 cs[8], zl[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(idx), px);
    _mm256_store_si256(reinterpret_cast<__m256i*>(cs), c);
    if (r.zWrite) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(zl), zs);
        if (Blend != RowBlend::kAlpha) {
            // Depth and colour of the same pixels.
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) depth[idx[j]] = zl[j], color[idx[j]] = cs[j];
            return;
        }
        for (u32 m = bits; m; m &= m - 1) {
            const int j = __builtin_ctz(m);
            depth[idx[j]] = zl[j];
        }
    }
    for (; cbits; cbits &= cbits - 1) {
        const int j = __builtin_ctz(cbits);
        color[idx[j]] = cs[j];
    }
}

// Up to eight rows, lane i row i; or (Two) 8 + k rows up to sixteen, k
// lanes taking two. A triangle's rows are shortest at its ends, so the 2k
// rows at its shorter end share lanes, longest with shortest, and the
// lanes end nearer together.
template <bool Replace, RowBlend Blend, RowSample S, bool Affine, bool Interpolated, bool Two>
GX_AVX2_INLINE void walkRows(const TexturedRows& r, const LanePlanes& P, const LaneRowArrays& rows, int n, u32* color,
                             u32* depth) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i seven = gLaneConstants.seven;
    const TextureLanes tex = textureLanes(r);
    // Seen by the stores of pixels, the sizes are read where they are used, not held in registers over the walk.
    asm("" : : "r"(&tex) : "memory");
    // Depth is linear along a row of at most fifteen steps (|dz| is at most 4e15).
    const s64 reach = 15 * (r.dz < 0 ? -r.dz : r.dz);
    constexpr s64 kTop = (static_cast<s64>(kMaxDepth) << 16) | 0xFFFF;
    const __m256i low = _mm256_set1_epi64x(reach - 1), high = _mm256_set1_epi64x(kTop - reach + 1);
    // 1/w with no step across or down: every row's w is that of the planes' base (0 + 0 x + 0 y adds nothing).
    u64 iwSteps;  // the two steps' bits side by side, read as one
    std::memcpy(&iwSteps, &P.iw[1], sizeof(iwSteps));
    const bool oneW = Affine && (iwSteps & ~u64(0x8000000080000000)) == 0;  // both +-0
    // That w as startRows takes it (0 where 1/w is 0), worked out whether or not it is used: no branch.
    const __m128 iw0 = _mm_load_ss(&P.iw[0]);
    const __m256 wAll =
        _mm256_broadcastss_ps(_mm_andnot_ps(_mm_cmpeq_ss(iw0, _mm_setzero_ps()), _mm_div_ss(_mm_set_ss(1.0f), iw0)));
    Starts a, b;
    if constexpr (Two) {
        const int k = n - 8;
        // The shorter end is the one whose end row is shorter.
        const bool reversed = rows.xb[0] - rows.xa[0] > rows.xb[n - 1] - rows.xa[n - 1];
        startRows<Affine, Interpolated>(P, firstOfPairs(rows, n, reversed), _mm256_set1_epi32(-1), low, high, oneW, wAll, a);
        // The second rows' start reads the planes again: the values of the first held for it would be spilled.
        const LanePlanes* planes = &P;
        asm("" : "+r"(planes));
        if (!Interpolated && k == 1) {
            // One row takes two lanes' worth: started by itself.
            startRow<Affine>(*planes, rows, reversed ? n - 2 : 1, reach - 1, kTop - reach + 1, oneW, wAll, b);
        } else {
            startRows<Affine, Interpolated>(*planes, secondOfPairs(rows, n, reversed), firstLanes(k), low, high, oneW, wAll, b);
        }
    } else {
        startRows<Affine, Interpolated>(P, rowsUpTo(rows, n), firstLanes(n), low, high, oneW, wAll, a);
    }
    const bool inRange = a.inRange && (!Two || b.inRange);
    // A lane done with its rows reads lane 0's first pixel in their place: a
    // pixel of this worker's rows, where another one's would race with its
    // owner's stores (the result is masked either way).
    const __m256i park = _mm256_permutevar8x32_epi32(a.at, zero);
    // A lane's pixels run from at to last; a lane past it steps on all the same.
    const __m256i ones = gLaneConstants.ones;
    __m256i at = a.at, last = _mm256_add_epi32(_mm256_add_epi32(a.at, a.count), ones), za = a.za, zb = a.zb;
    __m256 w = a.w, s = a.s, t = a.t;
    __m256i clo[4], chi[4];
    if constexpr (Interpolated)
        for (int k = 0; k < 4; ++k) clo[k] = a.clo[k], chi[k] = a.chi[k];
    // Lanes whose second row is still to come.
    __m256i second = Two ? firstLanes(n - 8) : zero;
    const __m256i dz = _mm256_set1_epi64x(r.dz);
    const __m256 ds = _mm256_set1_ps(r.ds), dt = _mm256_set1_ps(r.dt), diw = _mm256_set1_ps(r.diw);
    __m256i dc[4];
    if constexpr (Interpolated)
        for (int k = 0; k < 4; ++k) dc[k] = _mm256_set1_epi64x(r.dc[k]);
    const __m256i frb = _mm256_set1_epi32(static_cast<int>(r.mod[0] | r.mod[2] << 16));
    const __m256i fga = _mm256_set1_epi32(static_cast<int>(r.mod[1] | r.mod[3] << 16));
    const bool zTest = r.zTest;
    const u8 zFunc = r.zFunc;
    // The common test on depths that need no clamping: one branch a step.
    const bool common = zTest && zFunc == GX_LEQUAL && inRange;
    // Pixels passed and not yet shaded, in the first held lanes.
    __m256 hu = _mm256_setzero_ps(), hv = hu;
    __m256i hat = zero, hz = zero, hrb = frb, hga = fga;
    int held = 0;
    for (;;) {
        __m256i done = _mm256_cmpgt_epi32(at, last);
        // A lane done with its first row starts its second.
        const __m256i take = _mm256_and_si256(done, second);
        if (Two && !_mm256_testz_si256(take, take)) {
            const __m256 f = _mm256_castsi256_ps(take);
            at = pickLanes(at, b.at, take);
            last = pickLanes(last, _mm256_add_epi32(_mm256_add_epi32(b.at, b.count), ones), take);
            za = pickLanes(za, b.za, _mm256_permutevar8x32_epi32(take, _mm256_setr_epi32(0, 0, 1, 1, 4, 4, 5, 5)));
            zb = pickLanes(zb, b.zb, _mm256_permutevar8x32_epi32(take, _mm256_setr_epi32(2, 2, 3, 3, 6, 6, 7, 7)));
            w = _mm256_blendv_ps(w, b.w, f);
            s = _mm256_blendv_ps(s, b.s, f);
            t = _mm256_blendv_ps(t, b.t, f);
            if constexpr (Interpolated) {
                const __m256i lo = lowWide(take), hi = highWide(take);
                for (int k = 0; k < 4; ++k) {
                    clo[k] = _mm256_blendv_epi8(clo[k], b.clo[k], lo);
                    chi[k] = _mm256_blendv_epi8(chi[k], b.chi[k], hi);
                }
            }
            second = _mm256_andnot_si256(take, second);
            done = _mm256_cmpgt_epi32(at, last);
        }
        if (_mm256_testc_si256(done, ones)) break;
        __m256i zv, mask = _mm256_andnot_si256(done, ones);
        if (common) {
            zv = interleaved(_mm256_srli_epi64(za, 16), _mm256_srli_epi64(zb, 16));
            // Unsigned: at most the old depth where the larger of the two is the old one.
            const __m256i old = loadEach(depth, pickLanes(at, park, done));
            mask = _mm256_andnot_si256(done, _mm256_cmpeq_epi32(_mm256_max_epu32(zv, old), old));
        } else {
            zv = inRange ? interleaved(_mm256_srli_epi64(za, 16), _mm256_srli_epi64(zb, 16))
                         : interleaved(depthOf(za), depthOf(zb));
            if (zTest) mask = _mm256_and_si256(mask, depthPassV(zFunc, zv, loadEach(depth, pickLanes(at, park, done))));
        }
        if (!_mm256_testz_si256(mask, mask)) {
            __m256 wv;
            if constexpr (Affine) wv = w;
            else wv = _mm256_andnot_ps(_mm256_cmp_ps(w, _mm256_setzero_ps(), _CMP_EQ_OQ), _mm256_div_ps(_mm256_set1_ps(1.0f), w));
            const __m256 u = _mm256_mul_ps(s, wv), v = _mm256_mul_ps(t, wv);
            __m256i lrb = frb, lga = fga;
            if constexpr (Interpolated) colourFactors(clo, chi, lrb, lga);
            const u32 bits = static_cast<u32>(_mm256_movemask_ps(_mm256_castsi256_ps(mask)));
            if (bits == 0xFF && held == 0) {
                // All eight pass and none is held: shaded as they stand.
                shadeLanes<Replace, Blend, S>(r, tex, u, v, at, zv, lrb, lga, 8, color, depth);
            } else {
                // The passing pixels join those held, after them; eight are shaded at once.
                const int count = __builtin_popcount(bits);
                const __m256i order = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kPack.order[bits])));
                // Lanes below held keep the pixels held.
                const __m256i h = _mm256_set1_epi32(held);
                const __m256i idx = _mm256_permutevar8x32_epi32(order, _mm256_and_si256(_mm256_sub_epi32(lane, h), seven));
                const __m256i before = _mm256_cmpgt_epi32(h, lane);
                const __m256 cu = _mm256_permutevar8x32_ps(u, idx), cv = _mm256_permutevar8x32_ps(v, idx);
                const __m256i cat = _mm256_permutevar8x32_epi32(at, idx), cz = _mm256_permutevar8x32_epi32(zv, idx);
                const __m256 mu = _mm256_blendv_ps(cu, hu, _mm256_castsi256_ps(before));
                const __m256 mv = _mm256_blendv_ps(cv, hv, _mm256_castsi256_ps(before));
                const __m256i mat = pickLanes(cat, hat, before), mz = pickLanes(cz, hz, before);
                __m256i crb = lrb, cga = lga, mrb = lrb, mga = lga;
                if constexpr (Interpolated) {
                    crb = _mm256_permutevar8x32_epi32(lrb, idx), cga = _mm256_permutevar8x32_epi32(lga, idx);
                    mrb = pickLanes(crb, hrb, before), mga = pickLanes(cga, hga, before);
                }
                if (held + count >= 8) {
                    shadeLanes<Replace, Blend, S>(r, tex, mu, mv, mat, mz, mrb, mga, 8, color, depth);
                    hu = cu, hv = cv, hat = cat, hz = cz, hrb = crb, hga = cga;
                    held += count - 8;
                } else {
                    hu = mu, hv = mv, hat = mat, hz = mz, hrb = mrb, hga = mga;
                    held += count;
                }
            }
        }
        za = _mm256_add_epi64(za, dz), zb = _mm256_add_epi64(zb, dz);
        s = _mm256_add_ps(s, ds), t = _mm256_add_ps(t, dt);
        if constexpr (!Affine) w = _mm256_add_ps(w, diw);
        if constexpr (Interpolated)
            for (int k = 0; k < 4; ++k) clo[k] = _mm256_add_epi64(clo[k], dc[k]), chi[k] = _mm256_add_epi64(chi[k], dc[k]);
        at = _mm256_add_epi32(at, gLaneConstants.one);
    }
    if (held) shadeLanes<Replace, Blend, S>(r, tex, hu, hv, hat, hz, hrb, hga, held, color, depth);
}

template <bool Replace, RowBlend Blend, RowSample S, bool Affine, bool Interpolated>
[[gnu::noinline]] GX_AVX2 void laneRows(const TexturedRows& r, const LanePlanes& P, const LaneRowArrays& rows, int n, u32* color,
                                        u32* depth) {
    if (n > 16) [[unlikely]] {
        // Sixteen rows at a time, each set by a call of its own: the walk of
        // one set (nearly every triangle's) then counts no sets.
        for (int i = 0; i < n; i += 16) {
            const LaneRowArrays part = {rows.py + i, rows.xa + i, rows.xb + i};
            laneRows<Replace, Blend, S, Affine, Interpolated>(r, P, part, std::min(n - i, 16), color, depth);
        }
        return;
    }
    if (n > 8) walkRows<Replace, Blend, S, Affine, Interpolated, true>(r, P, rows, n, color, depth);
    else if (n > 0) walkRows<Replace, Blend, S, Affine, Interpolated, false>(r, P, rows, n, color, depth);
}

template <bool Replace, RowBlend Blend, RowSample S, bool Interpolated>
LaneRowsFn pick(bool affine) {
    return affine ? laneRows<Replace, Blend, S, true, Interpolated> : laneRows<Replace, Blend, S, false, Interpolated>;
}
template <bool Replace, RowBlend Blend, bool Interpolated>
LaneRowsFn pick(RowSample s, bool affine) {
    switch (s) {
        case RowSample::kNearestPow2: return pick<Replace, Blend, RowSample::kNearestPow2, Interpolated>(affine);
        case RowSample::kNearestClamp: return pick<Replace, Blend, RowSample::kNearestClamp, Interpolated>(affine);
        case RowSample::kLinearPow2: return pick<Replace, Blend, RowSample::kLinearPow2, Interpolated>(affine);
        default: return pick<Replace, Blend, RowSample::kLinearClamp, Interpolated>(affine);
    }
}
template <bool Replace, bool Interpolated>
LaneRowsFn pick(RowBlend blend, RowSample s, bool affine) {
    switch (blend) {
        case RowBlend::kAlpha: return pick<Replace, RowBlend::kAlpha, Interpolated>(s, affine);
        case RowBlend::kAdd: return pick<Replace, RowBlend::kAdd, Interpolated>(s, affine);
        default: return pick<Replace, RowBlend::kNone, Interpolated>(s, affine);
    }
}

}  // namespace across

}  // namespace
#endif

}  // namespace gxi
