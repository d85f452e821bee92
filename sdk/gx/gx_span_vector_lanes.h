#pragma once
// Eight-pixel textured rows in 256-bit lanes, compiled twice: with the
// per-lane masks of the wider instruction set, and with plain 256-bit lanes
// for machines without them; the one the machine has is chosen at run time. The running sums along the
// row (texture coordinates, 1/w) are still added one step after another, as
// the scalar loop adds them, so each lane sees the very same values; only the
// work on those values runs side by side. No fused multiply-add is enabled
// here: it would round differently. Where a row's sums are exact
// progressions (gx_span_vector_sums.h) the lanes form them apart instead.
//
// The routines of each family are built in files of their own
// (gx_span_vector_*.cpp), so they compile side by side; this header holds
// their shared lane helpers, each file's use of them its own.
#include "sdk/gx/gx_span_vector.h"
#include "sdk/gx/gx_span_vector_sums.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "sdk/gx/gx_state.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define GX_VEC [[gnu::target("avx2,avx512f,avx512vl")]]
#define GX_VEC_INLINE [[gnu::target("avx2,avx512f,avx512vl"), gnu::always_inline]] inline
#define GX_AVX2 [[gnu::target("avx2")]]
#define GX_AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline
#endif

namespace gxi {

#if defined(__x86_64__)
// Constants of the lanes held in memory, read where they are used: one the
// compiler knows it builds in a register from an immediate at every use.
struct LaneConstants {
    __m256i lowBytes, highBytes, round, one, seven, b255, b256, lift, ones;
    __m256 coordLow, coordHigh, floorLift, half, k256;  // -2^20, 2^20, 2^21, 0.5, 256
    __m256i byteHigh;  // a byte shuffle: each 32-bit lane's low byte to the high bytes of both its 16-bit halves
    __m256i b4096;     // 4096 in each 16-bit lane
};
extern LaneConstants gLaneConstants;

// The routine of one kind from each family (their files), or of the plain
// family's other kinds.
TexturedRowFn maskedRowFn(bool replace, RowBlend blend, RowSample s, bool affine);
TexturedRowFn plainRowFn(bool replace, RowBlend blend, RowSample s, bool affine);
TexturedRowFn plainInterpolatedRowFn(RowBlend blend, RowSample s, bool affine);
TexturedRowFn plainColourRowFn(RowBlend blend, bool flat);
ExactRowFn plainExactRowFn(RowSample sample);
FoggedRowFn plainFoggedRowFn(FoggedKind kind, RowBlend blend, RowSample sample);
// The lane routines of short rows, a file for each kind (the texture alone,
// modulated by one colour, by the interpolated colour) and blend (none, the
// source alpha, added).
using AcrossPick = LaneRowsFn (*)(RowSample s, bool affine);
LaneRowsFn acrossReplaceNone(RowSample s, bool affine);
LaneRowsFn acrossReplaceAlpha(RowSample s, bool affine);
LaneRowsFn acrossReplaceAdd(RowSample s, bool affine);
LaneRowsFn acrossModulateNone(RowSample s, bool affine);
LaneRowsFn acrossModulateAlpha(RowSample s, bool affine);
LaneRowsFn acrossModulateAdd(RowSample s, bool affine);
LaneRowsFn acrossInterpolatedNone(RowSample s, bool affine);
LaneRowsFn acrossInterpolatedAlpha(RowSample s, bool affine);
LaneRowsFn acrossInterpolatedAdd(RowSample s, bool affine);

namespace {

// Texels (xa, ya), (xb, ya), (xa, yb) and (xb, yb) for eight pixels (ya and
// yb: the rows' first texels' indices). Both lane kinds gather them alike.
namespace gathered {
GX_AVX2_INLINE void fourTexels(const TexturedRows& r, __m256i ya, __m256i yb, __m256i xa, __m256i xb, __m256i& p00,
                               __m256i& p10, __m256i& p01, __m256i& p11) {
    const int* tx = reinterpret_cast<const int*>(r.texels);
    p00 = _mm256_i32gather_epi32(tx, _mm256_add_epi32(ya, xa), 4);
    p10 = _mm256_i32gather_epi32(tx, _mm256_add_epi32(ya, xb), 4);
    p01 = _mm256_i32gather_epi32(tx, _mm256_add_epi32(yb, xa), 4);
    p11 = _mm256_i32gather_epi32(tx, _mm256_add_epi32(yb, xb), 4);
}
}  // namespace gathered

namespace plain {

// Texels xa and xa + 1 of one row for eight pixels (at: xa's index), each
// pair read by one 64-bit load: scalar loads cost fewer cycles than gathers.
GX_AVX2_INLINE void loadPairs(const u32* tx, __m256i at, __m256i& pa, __m256i& pb) {
    alignas(32) u32 i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), at);
    auto two = [tx, &i](int j) {
        const __m128d a = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tx + i[j])));
        return _mm_loadh_pd(a, reinterpret_cast<const f64*>(tx + i[j + 1]));
    };
    // Lanes 0, 1, 4, 5 in lo and 2, 3, 6, 7 in hi: one shuffle puts each half in order.
    const __m256 lo = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(two(0)), two(4), 1));
    const __m256 hi = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(two(2)), two(6), 1));
    pa = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, 0x88));
    pb = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, 0xDD));
}

// Texels xa and xb of one row (row: its first texel's index) for eight
// pixels. Where xb is the texel after xa in memory the two are read as one
// 64-bit pair: by scalar loads where every lane's are, else gathered; the
// lanes where they are apart (wrapped round or held at an edge) are read
// one texel at a time.
GX_AVX2_INLINE void texelPairs(const u32* tx, __m256i row, __m256i xa, __m256i xb, __m256i& pa, __m256i& pb) {
    const __m256i ia = _mm256_add_epi32(row, xa);
    const __m256i next = _mm256_cmpeq_epi32(xb, _mm256_add_epi32(xa, gLaneConstants.one));
    if (_mm256_movemask_epi8(next) == -1) return loadPairs(tx, ia, pa, pb);
    const auto* pairs = reinterpret_cast<const long long*>(tx);
    const __m256i lo = _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), pairs, _mm256_castsi256_si128(ia),
                                                   _mm256_cvtepi32_epi64(_mm256_castsi256_si128(next)), 4);
    const __m256i hi = _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), pairs, _mm256_extracti128_si256(ia, 1),
                                                   _mm256_cvtepi32_epi64(_mm256_extracti128_si256(next, 1)), 4);
    // Even 32-bit lanes are the texels at xa, odd ones their neighbours.
    pa = _mm256_permute4x64_epi64(
        _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(lo), _mm256_castsi256_ps(hi), 0x88)), 0xD8);
    pb = _mm256_permute4x64_epi64(
        _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(lo), _mm256_castsi256_ps(hi), 0xDD)), 0xD8);
    const __m256i ones = _mm256_set1_epi32(-1);
    if (!_mm256_testc_si256(next, ones)) {
        const __m256i apart = _mm256_xor_si256(next, ones);
        const auto* one = reinterpret_cast<const int*>(tx);
        pa = _mm256_mask_i32gather_epi32(pa, one, ia, apart, 4);
        pb = _mm256_mask_i32gather_epi32(pb, one, _mm256_add_epi32(row, xb), apart, 4);
    }
}

GX_AVX2_INLINE __m256i loadTexels(const u32* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Texels (xa, ya), (xb, ya), (xa, yb) and (xb, yb) for eight pixels (ya and
// yb: the rows' first texels' indices), each row's as pairs. Picking them
// by lane from one window of the row where they lie close (the texture drawn
// near its own size) took more instructions than the pairs' scalar loads,
// and no less time.
GX_AVX2_INLINE void fourTexels(const TexturedRows& r, __m256i ya, __m256i yb, __m256i xa, __m256i xb, __m256i& p00,
                               __m256i& p10, __m256i& p01, __m256i& p11) {
    texelPairs(r.texels, ya, xa, xb, p00, p10);
    texelPairs(r.texels, yb, xa, xb, p01, p11);
}

#define GX_LANE GX_AVX2_INLINE
#include "sdk/gx/gx_span_lanes.inc"
#undef GX_LANE

// The two texel rows a row of samples square to the screen weighs (the same
// for every pixel), where the texture is at most 16 texels wide: read once
// for the row, texels 0-7 of each in lo and 8-15 in hi (wide), so that each
// sample's four texels are picked out of lanes, not loaded one by one.
struct HeldRows {
    __m256i lo[2], hi[2];
    bool wide;
};

// The first n (1-8) texels from p, nothing past them read.
GX_AVX2_INLINE __m256i firstTexels(const u32* p, int n) {
    if (n == 8) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), live);
}

GX_AVX2_INLINE HeldRows holdRows(const TexturedRows& r, const TexelRows& t) {
    HeldRows h;
    h.wide = r.texW > 8;
    const int rows[2] = {_mm256_cvtsi256_si32(t.ya), _mm256_cvtsi256_si32(t.yb)};
    for (int k = 0; k < 2; ++k) {
        const u32* p = r.texels + rows[k];
        h.lo[k] = firstTexels(p, std::min(r.texW, 8));
        h.hi[k] = h.wide ? firstTexels(p + 8, r.texW - 8) : h.lo[k];
    }
    return h;
}

// Elements x (0-15) of the sixteen held in lo and hi.
GX_AVX2_INLINE __m256i pickOf16(__m256i lo, __m256i hi, __m256i x) {
    // Bit 3 of x picks the half: the float blend reads it as the lane's top bit.
    return pickLanes(_mm256_permutevar8x32_epi32(lo, x), _mm256_permutevar8x32_epi32(hi, x), _mm256_slli_epi32(x, 28));
}

// Texels x (each below the texture's width) of one held row.
GX_AVX2_INLINE __m256i heldTexels(const HeldRows& h, int k, __m256i x) {
    return h.wide ? pickOf16(h.lo[k], h.hi[k], x) : _mm256_permutevar8x32_epi32(h.lo[k], x);
}

// sampleAtRowsV<S, true> of the held rows (modulated: modulatedColour by
// frb and fga): the same texels, weighed alike.
template <RowSample S, bool Modulated = false>
GX_AVX2_INLINE __m256i sampleHeldRowsV(const TexturedRows& r, __m256 u, const TexelRows& t, const HeldRows& h,
                                       __m256i frb = __m256i{}, __m256i fga = __m256i{}) {
    const TexelColumns c = texelColumnsV<S>(r, u);
    const Filtered f = filterTexels<true>(heldTexels(h, 0, c.xa), heldTexels(h, 0, c.xb), heldTexels(h, 1, c.xa),
                                          heldTexels(h, 1, c.xb), c.ix, t);
    if constexpr (Modulated) return modulatedColour(f, frb, fga);
    else return filteredColour(f);
}

// Filtered samples (modulated: by frb and fga) on two texel rows the same
// for every pixel (t, its weights made by withWeights): where each pixel's
// two columns lie within the sixteen texels from the first pixel's on, both
// rows' texels are picked out of one window of each; else read as pairs.
template <RowSample S, bool Modulated>
GX_AVX2_INLINE __m256i sampleOnRowsV(const TexturedRows& r, __m256 u, const TexelRows& t, __m256i frb, __m256i fga) {
    const TexelColumns c = texelColumnsV<S>(r, u);
    const int first = _mm256_cvtsi256_si32(c.xa);
    const __m256i from = _mm256_set1_epi32(first), fifteen = _mm256_set1_epi32(15);
    const __m256i ra = _mm256_sub_epi32(c.xa, from), rb = _mm256_sub_epi32(c.xb, from);
    // Unsigned: a column left of the first is far out of the window.
    const __m256i within = _mm256_cmpeq_epi32(_mm256_max_epu32(_mm256_max_epu32(ra, rb), fifteen), fifteen);
    __m256i p00, p10, p01, p11;
    if (first + 16 <= r.texW && _mm256_movemask_epi8(within) == -1) {
        const u32* a = r.texels + _mm256_cvtsi256_si32(t.ya) + first;
        const u32* b = r.texels + _mm256_cvtsi256_si32(t.yb) + first;
        const __m256i a0 = loadTexels(a), a1 = loadTexels(a + 8), b0 = loadTexels(b), b1 = loadTexels(b + 8);
        p00 = pickOf16(a0, a1, ra), p10 = pickOf16(a0, a1, rb);
        p01 = pickOf16(b0, b1, ra), p11 = pickOf16(b0, b1, rb);
    } else {
        fourTexels(r, t.ya, t.yb, c.xa, c.xb, p00, p10, p01, p11);
    }
    const Filtered f = filterTexels<true>(p00, p10, p01, p11, c.ix, t);
    if constexpr (Modulated) return modulatedColour(f, frb, fga);
    else return filteredColour(f);
}

// Filtered samples on a row whose weight along v is 0 for every pixel (the
// texel rows meet the pixel centres): the second row of texels has weight 0,
// so only the first is read. Each channel's sum is then p00 (256 - ax) +
// p10 ax, over 256, as sampleAtRowsV forms it (the weights are exactly
// 256 - ax and ax, and four equal texels come out as the texel itself
// without the test); where ax is 0 for all eight it is p00 itself.
template <RowSample S>
GX_AVX2_INLINE __m256i sampleOnTexelRowV(const TexturedRows& r, __m256 u, const TexelRows& t) {
    constexpr bool kPow2 = S == RowSample::kLinearPow2;
    const __m256i mx = lastX(r), one = gLaneConstants.one;
    const __m256i ix = filterFloor(scaledCoord(u, scaleU(r)));
    const __m256i x0 = _mm256_srai_epi32(ix, 8);
    const __m256i ax = _mm256_and_si256(ix, gLaneConstants.b255);
    __m256i xa, xb;
    if constexpr (kPow2) xa = _mm256_and_si256(x0, mx), xb = _mm256_and_si256(_mm256_add_epi32(x0, one), mx);
    else xa = clampInt(x0, mx), xb = clampInt(_mm256_add_epi32(x0, one), mx);
    // The row's texels from one window where the eight lie within nine neighbours (t.ya is the same in every lane).
    const int first = _mm256_cvtsi256_si32(xa);
    const __m256i ra = _mm256_sub_epi32(xa, _mm256_set1_epi32(first));
    const __m256i rb = _mm256_sub_epi32(xb, _mm256_set1_epi32(first + 1));
    const __m256i seven = gLaneConstants.seven;
    const __m256i near = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(ra, seven), seven),
                                          _mm256_cmpeq_epi32(_mm256_max_epu32(rb, seven), seven));
    __m256i p00, p10;
    if (first + 9 <= r.texW && _mm256_movemask_epi8(near) == -1) {
        const u32* top = r.texels + _mm256_cvtsi256_si32(t.ya) + first;
        p00 = _mm256_permutevar8x32_epi32(loadTexels(top), ra);
        if (_mm256_testz_si256(ax, ax)) return p00;
        p10 = _mm256_permutevar8x32_epi32(loadTexels(top + 1), rb);
    } else {
        texelPairs(r.texels, t.ya, xa, xb, p00, p10);
        if (_mm256_testz_si256(ax, ax)) return p00;
    }
    const __m256i m = gLaneConstants.lowBytes;
    const __m256i nx = _mm256_sub_epi32(gLaneConstants.b256, ax);
    const __m256i rbs = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(p00, m), nx),
                                         _mm256_mullo_epi32(_mm256_and_si256(p10, m), ax));
    const __m256i gas = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p00, 8), m), nx),
                                         _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p10, 8), m), ax));
    return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rbs, 8), m),
                           _mm256_and_si256(gas, gLaneConstants.highBytes));
}

// Lane masks are whole 32-bit lanes of ones here.
GX_AVX2_INLINE __m256i depthPassV(u8 func, __m256i z, __m256i d) {
    // The common test: unsigned, z is at most d where the larger of the two is d.
    if (func == GX_LEQUAL) return _mm256_cmpeq_epi32(_mm256_max_epu32(z, d), d);
    // Unsigned order through the signed compare, both sides' top bits flipped.
    const __m256i flip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    const __m256i zs = _mm256_xor_si256(z, flip), ds = _mm256_xor_si256(d, flip);
    __m256i pass = _mm256_setzero_si256();
    if (func & 1) pass = _mm256_or_si256(pass, _mm256_cmpgt_epi32(ds, zs));
    if (func & 2) pass = _mm256_or_si256(pass, _mm256_cmpeq_epi32(zs, ds));
    if (func & 4) pass = _mm256_or_si256(pass, _mm256_cmpgt_epi32(zs, ds));
    return pass;
}

// Eight values of a running sum as the scalar loop forms them: lane i holds
// the start plus i steps, added one after another.
GX_AVX2_INLINE __m256 runningSum(f32 start, __m256 step) {
    __m256 v = _mm256_set1_ps(start);
    v = _mm256_blend_ps(v, _mm256_add_ps(v, step), 0xFE);
    v = _mm256_blend_ps(v, _mm256_add_ps(v, step), 0xFC);
    v = _mm256_blend_ps(v, _mm256_add_ps(v, step), 0xF8);
    v = _mm256_blend_ps(v, _mm256_add_ps(v, step), 0xF0);
    v = _mm256_blend_ps(v, _mm256_add_ps(v, step), 0xE0);
    v = _mm256_blend_ps(v, _mm256_add_ps(v, step), 0xC0);
    return _mm256_blend_ps(v, _mm256_add_ps(v, step), 0x80);
}

// The texture coordinates of eight pixels, both running sums at once: lanes
// 0-3 of x hold s and lanes 4-7 t, each lane one step on from the one before
// it as in runningSum; on return x holds the next group's starts.
GX_AVX2_INLINE void runningSums(__m256& x, __m256 step, __m256& sv, __m256& tv) {
    __m256 a = x;
    a = _mm256_blend_ps(a, _mm256_add_ps(a, step), 0xEE);
    a = _mm256_blend_ps(a, _mm256_add_ps(a, step), 0xCC);
    a = _mm256_blend_ps(a, _mm256_add_ps(a, step), 0x88);
    __m256 b = _mm256_add_ps(_mm256_permute_ps(a, 0xFF), step);
    b = _mm256_blend_ps(b, _mm256_add_ps(b, step), 0xEE);
    b = _mm256_blend_ps(b, _mm256_add_ps(b, step), 0xCC);
    b = _mm256_blend_ps(b, _mm256_add_ps(b, step), 0x88);
    sv = _mm256_permute2f128_ps(a, b, 0x20);
    tv = _mm256_permute2f128_ps(a, b, 0x31);
    x = _mm256_add_ps(_mm256_permute_ps(b, 0xFF), step);
}

// The value after the last lane: one more step.
GX_AVX2_INLINE f32 nextAfter(__m256 v, __m256 step) {
    return _mm256_cvtss_f32(_mm256_add_ps(_mm256_permutevar8x32_ps(v, gLaneConstants.seven), step));
}

// Four depths of 16.16 fixed point to the 24-bit range, in the even 32-bit lanes.
GX_AVX2_INLINE __m256i depthOf(__m256i z) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i below = _mm256_cmpgt_epi64(zero, z);
    const __m256i above = _mm256_cmpgt_epi64(z, _mm256_set1_epi64x((s64(kMaxDepth) << 16) | 0xFFFF));
    const __m256i v = _mm256_andnot_si256(below, _mm256_srli_epi64(z, 16));
    return _mm256_blendv_epi8(v, _mm256_set1_epi64x(kMaxDepth), above);
}

// The first count lanes, as a lane mask.
GX_AVX2_INLINE __m256i firstLanes(int count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// A group of eight pixels is read whole and written whole, the lanes left out
// written back as they were (the row is this thread's alone); the row's last,
// partial group loads and stores only its own lanes.
GX_AVX2_INLINE __m256i loadLanes(const u32* p, bool whole, __m256i live) {
    return whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
                 : _mm256_maskload_epi32(reinterpret_cast<const int*>(p), live);
}
GX_AVX2_INLINE void storeLanes(u32* p, bool whole, __m256i live, __m256i old, __m256i v, __m256i mask) {
    const __m256i out = _mm256_blendv_epi8(old, v, mask);
    if (whole) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
    else _mm256_maskstore_epi32(reinterpret_cast<int*>(p), live, out);
}

// Eight bytes of one colour channel from its 16.16 running values (lanes 0-3
// in lo, 4-7 in hi), held at 0 and 255 as the scalar loop's byte() holds them.
GX_AVX2_INLINE __m256i heldByte(__m256i v) {
    const __m256i top = _mm256_set1_epi64x((s64(255) << 16) | 0xFFFF);
    const __m256i r = _mm256_blendv_epi8(_mm256_srli_epi64(v, 16), _mm256_set1_epi64x(255), _mm256_cmpgt_epi64(v, top));
    return _mm256_andnot_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), v), r);
}
GX_AVX2_INLINE __m256i channelBytes(__m256i lo, __m256i hi) {
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(heldByte(lo), even),
                                     _mm256_permutevar8x32_epi32(heldByte(hi), even), 0x20);
}

// The interpolated colour's modulating factors of 0..256 for eight pixels, as
// the scalar loop scales each byte: red and blue in the two 16-bit halves of
// rb, green and alpha in those of ga.
GX_AVX2_INLINE void colourFactors(const __m256i (&lo)[4], const __m256i (&hi)[4], __m256i& rb, __m256i& ga) {
    __m256i m[4];
    for (int k = 0; k < 4; ++k) {
        const __m256i b = channelBytes(lo[k], hi[k]);
        m[k] = _mm256_add_epi32(b, _mm256_srli_epi32(b, 7));
    }
    rb = _mm256_or_si256(m[0], _mm256_slli_epi32(m[2], 16));
    ga = _mm256_or_si256(m[1], _mm256_slli_epi32(m[3], 16));
}

// A row's depths eight pixels at a time, in 48.16 fixed point: lanes 0-3 and 4-7.
// Depth steps are integers, so lane i is the start plus i steps exactly.
struct DepthLanes {
    __m256i lo, hi, step8;
    bool inRange;  // every depth of the row lies in the 24-bit range: none needs clamping
};

GX_AVX2_INLINE DepthLanes depthLanes(s64 z, s64 dz, int count) {
    // Depths run straight from the first to the last, so the two ends bound them all.
    const s64 last = z + s64(count - 1) * dz, top = (s64(kMaxDepth) << 16) | 0xFFFF;
    DepthLanes d;
    d.lo = _mm256_setr_epi64x(z, z + dz, z + 2 * dz, z + 3 * dz);
    d.hi = _mm256_add_epi64(d.lo, _mm256_set1_epi64x(4 * dz));
    d.step8 = _mm256_set1_epi64x(8 * dz);
    d.inRange = std::min(z, last) >= 0 && std::max(z, last) <= top;
    return d;
}

// The depths of the next eight pixels, the lanes then stepped on by eight.
GX_AVX2_INLINE __m256i nextDepths(DepthLanes& d) {
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i a = d.inRange ? _mm256_srli_epi64(d.lo, 16) : depthOf(d.lo);
    const __m256i b = d.inRange ? _mm256_srli_epi64(d.hi, 16) : depthOf(d.hi);
    d.lo = _mm256_add_epi64(d.lo, d.step8), d.hi = _mm256_add_epi64(d.hi, d.step8);
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(a, even), _mm256_permutevar8x32_epi32(b, even), 0x20);
}

// The eight pixels of a row of count pixels from px on, as each row routine
// takes them: which lanes lie in the row (live; all eight where whole), their
// depths and colours (dp, cp), the depths stored there (oldDepth, read where
// readDepth, else 0) and the lanes of the row that pass the depth test where
// zTest (mask). Gives whether any lane is left to draw.
struct LaneStep {
    bool whole;
    __m256i live, mask, oldDepth;
    u32 *dp, *cp;
};
GX_AVX2_INLINE bool laneStep(u32* color, u32* depth, int count, int px, bool readDepth, bool zTest, u8 zFunc,
                             __m256i zvec, LaneStep& s) {
    const int left = count - px;
    s.whole = left >= 8;
    s.live = s.whole ? _mm256_set1_epi32(-1) : firstLanes(left);
    s.mask = s.live;
    s.dp = depth + px;
    s.cp = color + px;
    s.oldDepth = _mm256_setzero_si256();
    // The next row of a triangle mostly covers these columns too: its lines are
    // asked for now, so they have arrived by the time it is drawn.
    _mm_prefetch(reinterpret_cast<const char*>(s.cp + kEfbWidth), _MM_HINT_T0);
    if (readDepth) {
        _mm_prefetch(reinterpret_cast<const char*>(s.dp + kEfbWidth), _MM_HINT_T0);
        s.oldDepth = loadLanes(s.dp, s.whole, s.live);
    }
    if (zTest) s.mask = _mm256_and_si256(s.mask, depthPassV(zFunc, zvec, s.oldDepth));
    return !_mm256_testz_si256(s.mask, s.mask);
}

// The frame buffer's pixels d scaled by the inverse of the colours c, each
// channel's rounded d (255 - c) / 255 in a 16-bit lane (no sum passes 16 bits).
GX_AVX2_INLINE __m256i scaleByInverseV(__m256i d, __m256i c) {
    const __m256i m = gLaneConstants.lowBytes, round = gLaneConstants.round;
    const __m256i ic = _mm256_xor_si256(c, _mm256_set1_epi32(-1));
    __m256i lo = _mm256_mullo_epi16(_mm256_and_si256(d, m), _mm256_and_si256(ic, m));
    __m256i hi = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), m),
                                    _mm256_and_si256(_mm256_srli_epi32(ic, 8), m));
    lo = _mm256_add_epi16(lo, round), hi = _mm256_add_epi16(hi, round);
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
    return _mm256_or_si256(lo, _mm256_slli_epi32(hi, 8));
}

// The colours of a step's lanes in mask, blended with the frame buffer's as
// Blend blends them, stored.
template <RowBlend Blend>
GX_AVX2_INLINE void blendStore(const LaneStep& s, __m256i old, __m256i mask, __m256i color) {
    if constexpr (Blend == RowBlend::kAlpha) {
        // Alpha 0 keeps the frame buffer's pixel, 255 gives the colour itself.
        const __m256i a = _mm256_srli_epi32(color, 24);
        mask = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()), mask);
        const __m256i opaque = _mm256_cmpeq_epi32(a, gLaneConstants.b255);
        color = _mm256_blendv_epi8(blendV(color, old), color, opaque);
    } else if constexpr (Blend == RowBlend::kAdd) {
        // Each byte c + d held at 255, as the scalar loop adds.
        color = _mm256_adds_epu8(color, old);
    } else if constexpr (Blend == RowBlend::kInvDst) {
        color = scaleByInverseV(color, old);
    }
    storeLanes(s.cp, s.whole, s.live, old, color, mask);
}

// FixedT: an affine row whose t does not change along it (a texture drawn
// square to the screen): the texels' rows and weights along v are the same
// for every pixel, so they are formed once (t + 0 steps stays t).
// Interpolated: the texture is modulated by the interpolated colour.
// Held: a FixedT row of a texture at most 16 texels wide, its texel rows
// held (a routine of its own, so the other rows' keep their registers).
template <bool Replace, RowBlend Blend, RowSample S, bool Affine, bool FixedT = false, bool Interpolated = false,
          bool Held = false>
GX_AVX2 void texturedRow(const TexturedRows& r, const RowStart& row) {
    static_assert((Affine || !FixedT) && !(Replace && Interpolated) && (FixedT || !Held));
    constexpr bool kLinear = S == RowSample::kLinearPow2 || S == RowSample::kLinearClamp;
    if constexpr (Affine && !FixedT)
        if (r.dt == 0.0f) return texturedRow<Replace, Blend, S, true, true, Interpolated>(r, row);
    if constexpr (FixedT && kLinear && !Held)
        if (r.texW <= 16) return texturedRow<Replace, Blend, S, true, true, Interpolated, true>(r, row);
    // Channel steps are integers: lane i is the start plus i steps exactly.
    __m256i clo[4], chi[4], dc8[4];
    if constexpr (Interpolated)
        for (int k = 0; k < 4; ++k) {
            const s64 c = row.c[k], d = r.dc[k];
            clo[k] = _mm256_setr_epi64x(c, c + d, c + 2 * d, c + 3 * d);
            chi[k] = _mm256_add_epi64(clo[k], _mm256_set1_epi64x(4 * d));
            dc8[k] = _mm256_set1_epi64x(8 * d);
        }
    f32 iw = row.iw;
    TexelRows fixedRows{};
    if constexpr (FixedT) fixedRows = withWeights(texelRowsV<S>(r, _mm256_set1_ps((row.t + r.dt) * row.w)));
    const bool onTexelRow = FixedT && kLinear && _mm256_testz_si256(fixedRows.ay, fixedRows.ay);
    HeldRows heldRows{};
    if constexpr (Held) heldRows = holdRows(r, fixedRows);
    __m256 st = _mm256_set_m128(_mm_set1_ps(row.t), _mm_set1_ps(row.s));
    const __m256 dst = _mm256_set_m128(_mm_set1_ps(r.dt), _mm_set1_ps(r.ds)), diw = _mm256_set1_ps(r.diw);
    // Where the row's sums are progressions of exact values (see
    // sumsAlongRun) the lanes' values are formed apart, none waiting on the
    // sum before it; lanes past the row's end carry the sums on too.
    const int last = ((row.count + 7) & ~7) - 1;
    f32 sd = 0.0f, td = 0.0f, iwd = 0.0f;
    const bool apart = sumsAlongRun(row.s, r.ds, last, sd) && (FixedT || sumsAlongRun(row.t, r.dt, last, td));
    const bool iwApart = !Affine && sumsAlongRun(row.iw, r.diw, last, iwd);
    const __m256 sStart = _mm256_set1_ps(row.s), tStart = _mm256_set1_ps(row.t), iwStart = _mm256_set1_ps(row.iw);
    const __m256 sStep = _mm256_set1_ps(sd), tStep = _mm256_set1_ps(td), iwStep = _mm256_set1_ps(iwd);
    __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);  // each lane's pixel: whole numbers, stepped exactly
    const bool depth = r.zTest || r.zWrite;
    DepthLanes zl = depthLanes(row.z, r.dz, row.count);
    const __m256i frb = _mm256_set1_epi32(static_cast<int>(r.mod[0] | r.mod[2] << 16));
    const __m256i fga = _mm256_set1_epi32(static_cast<int>(r.mod[1] | r.mod[3] << 16));
    const __m256i ones = _mm256_set1_epi32(-1);
    // One colour of white (factors of 256): modulating gives the texel itself.
    const bool white = !Interpolated && r.mod[0] == 256 && r.mod[1] == 256 && r.mod[2] == 256 && r.mod[3] == 256;
    for (int px = 0; px < row.count; px += 8) {
        __m256 sv, tv = _mm256_setzero_ps();
        if (apart) {
            sv = _mm256_add_ps(sStart, _mm256_mul_ps(lane, sStep));
            if constexpr (!FixedT) tv = _mm256_add_ps(tStart, _mm256_mul_ps(lane, tStep));
        } else {
            runningSums(st, dst, sv, tv);
        }
        // The colour's factors of 0..256, as the scalar loop scales each byte.
        __m256i lrb = frb, lga = fga;
        if constexpr (Interpolated) {
            colourFactors(clo, chi, lrb, lga);
            for (int k = 0; k < 4; ++k) clo[k] = _mm256_add_epi64(clo[k], dc8[k]), chi[k] = _mm256_add_epi64(chi[k], dc8[k]);
        }
        __m256 iwv;
        if constexpr (!Affine) {
            if (iwApart) iwv = _mm256_add_ps(iwStart, _mm256_mul_ps(lane, iwStep));
            else iwv = runningSum(iw, diw), iw = nextAfter(iwv, diw);
        }
        lane = _mm256_add_ps(lane, _mm256_set1_ps(8.0f));
        __m256i zvec = _mm256_setzero_si256();
        if (depth) zvec = nextDepths(zl);
        LaneStep step;
        if (!laneStep(row.color, row.depth, row.count, px, depth, r.zTest, r.zFunc, zvec, step)) continue;
        auto& [whole, live, mask, oldDepth, dp, cp] = step;
        __m256 w;
        if constexpr (Affine) {
            w = _mm256_set1_ps(row.w);
        } else {
            w = _mm256_andnot_ps(_mm256_cmp_ps(iwv, _mm256_setzero_ps(), _CMP_EQ_OQ),
                                 _mm256_div_ps(_mm256_set1_ps(1.0f), iwv));
        }
        const __m256 u = _mm256_mul_ps(sv, w);
        __m256i color;
        if constexpr (FixedT && kLinear) {
            if constexpr (Held) {
                // Modulated straight from the filter's sums.
                color = Replace || white ? sampleHeldRowsV<S>(r, u, fixedRows, heldRows)
                                         : sampleHeldRowsV<S, !Replace>(r, u, fixedRows, heldRows, lrb, lga);
            } else {
                color = onTexelRow ? sampleOnTexelRowV<S>(r, u, fixedRows) : sampleAtRowsV<S, true>(r, u, fixedRows);
                if constexpr (!Replace)
                    if (!white) color = modulateV(color, lrb, lga);
            }
        } else if constexpr (FixedT) {
            color = sampleAtRowsV<S, true>(r, u, fixedRows);
            if constexpr (!Replace)
                if (!white) color = modulateV(color, lrb, lga);
        } else if constexpr (!Replace) {
            // Modulated straight from the filter's sums.
            const __m256 v = _mm256_mul_ps(tv, w);
            color = white ? sampleV<S>(r, u, v) : sampleModulatedV<S>(r, u, v, lrb, lga);
        } else {
            color = sampleV<S>(r, u, _mm256_mul_ps(tv, w));
        }
        if constexpr (Blend == RowBlend::kAlpha) {
            // Eight opaque pixels all written: the colour itself, nothing to read.
            const __m256i full = _mm256_and_si256(mask, _mm256_cmpeq_epi32(_mm256_srli_epi32(color, 24), gLaneConstants.b255));
            if (whole && _mm256_testc_si256(full, ones)) {
                if (r.zWrite) storeLanes(dp, whole, live, oldDepth, zvec, mask);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(cp), color);
                continue;
            }
        }
        // The frame buffer's pixels are read before the depths are stored: the
        // two planes lie a whole number of pages apart, and a read after a
        // store to the same place in a page waits on that store.
        const __m256i old = loadLanes(cp, whole, live);
        if (r.zWrite) storeLanes(dp, whole, live, oldDepth, zvec, mask);
        blendStore<Blend>(step, old, mask, color);
    }
}

template <RowSample S>
GX_AVX2 void exactRow(const ExactRows& r, const ExactRowStart& row) {
    const __m256 sB = _mm256_set1_ps(r.sBase), sDx = _mm256_set1_ps(r.sDx), sy = _mm256_set1_ps(row.sy);
    const __m256 tB = _mm256_set1_ps(r.tBase), tDx = _mm256_set1_ps(r.tDx), ty = _mm256_set1_ps(row.ty);
    const __m256 qB = _mm256_set1_ps(r.qBase), qDx = _mm256_set1_ps(r.qDx), qy = _mm256_set1_ps(row.qy);
    // The pixels' centres in double as the table-driven loop forms them:
    // whole steps from the first are exact.
    __m256d fxlo = _mm256_add_pd(_mm256_set1_pd(row.fx), _mm256_setr_pd(0, 1, 2, 3));
    __m256d fxhi = _mm256_add_pd(fxlo, _mm256_set1_pd(4));
    const __m256d eight = _mm256_set1_pd(8);
    const TexturedRows& tx = r.tex;
    const bool depth = tx.zTest || tx.zWrite;
    DepthLanes zl = depthLanes(row.z, tx.dz, row.count);
    const __m256i frb = _mm256_set1_epi32(static_cast<int>(tx.mod[0] | tx.mod[2] << 16));
    const __m256i fga = _mm256_set1_epi32(static_cast<int>(tx.mod[1] | tx.mod[3] << 16));
    const __m256i written = _mm256_set1_epi32(static_cast<int>(r.mask));
    const __m256i keepOut = _mm256_set1_epi32(static_cast<int>(r.keepOut));
    const __m256i setAlpha = _mm256_set1_epi32(static_cast<int>(r.setAlpha));
    // Every bit written, nothing set: the blend is the pixel's whole value.
    const bool plain = r.mask == ~0u && r.keepOut == ~0u && r.setAlpha == 0;
    // Modulating by white (factors of 256) gives the texel itself.
    const bool white = tx.mod[0] == 256 && tx.mod[1] == 256 && tx.mod[2] == 256 && tx.mod[3] == 256;
    // Planes without a step along x (+-0) take the same value at every pixel
    // of the row: base + 0 x is the base, fx being a number (a zero's sign
    // aside, which neither 1/q nor a texel's row depends on). Then 1/q is
    // formed once for the row, and where t's plane is such too, the texel
    // rows and their weights along v.
    constexpr bool kLinear = S == RowSample::kLinearPow2 || S == RowSample::kLinearClamp;
    const bool fixedQ = r.qDx == 0.0f, fixedV = kLinear && fixedQ && r.tDx == 0.0f;
    __m256 inv0 = _mm256_setzero_ps();
    TexelRows rows0{};
    if (fixedQ) {
        const __m256 fx = _mm256_set_m128(_mm256_cvtpd_ps(fxhi), _mm256_cvtpd_ps(fxlo));
        const __m256 q = _mm256_add_ps(_mm256_add_ps(qB, _mm256_mul_ps(qDx, fx)), qy);
        inv0 = _mm256_andnot_ps(_mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_EQ_OQ), _mm256_div_ps(_mm256_set1_ps(1.0f), q));
        if (fixedV)
            rows0 = withWeights(texelRowsV<S>(tx, _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(tB, _mm256_mul_ps(tDx, fx)), ty), inv0)));
    }
    for (int px = 0; px < row.count; px += 8) {
        const __m256 fx = _mm256_set_m128(_mm256_cvtpd_ps(fxhi), _mm256_cvtpd_ps(fxlo));
        fxlo = _mm256_add_pd(fxlo, eight), fxhi = _mm256_add_pd(fxhi, eight);
        __m256i zvec = _mm256_setzero_si256();
        if (depth) zvec = nextDepths(zl);
        LaneStep step;
        if (!laneStep(row.color, row.depth, row.count, px, depth, tx.zTest, tx.zFunc, zvec, step)) continue;
        auto& [whole, live, mask, oldDepth, dp, cp] = step;
        // Plane::at: base + dx x, then the row's term.
        __m256 inv = inv0;
        if (!fixedQ) {
            const __m256 q = _mm256_add_ps(_mm256_add_ps(qB, _mm256_mul_ps(qDx, fx)), qy);
            inv = _mm256_andnot_ps(_mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_EQ_OQ), _mm256_div_ps(_mm256_set1_ps(1.0f), q));
        }
        const __m256 u = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(sB, _mm256_mul_ps(sDx, fx)), sy), inv);
        __m256i color;
        if (fixedV) {
            color = white ? sampleOnRowsV<S, false>(tx, u, rows0, frb, fga) : sampleOnRowsV<S, true>(tx, u, rows0, frb, fga);
        } else {
            const __m256 v = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(tB, _mm256_mul_ps(tDx, fx)), ty), inv);
            color = white ? sampleV<S>(tx, u, v) : sampleModulatedV<S>(tx, u, v, frb, fga);
        }
        const __m256i old = loadLanes(cp, whole, live);  // before the depths' store, as in texturedRow
        if (tx.zWrite) storeLanes(dp, whole, live, oldDepth, zvec, mask);
        if (plain) {
            // A colour of 0 leaves the pixel as it is (each channel's d 255 / 255 is d).
            if (_mm256_testz_si256(color, mask)) continue;
            storeLanes(cp, whole, live, old, scaleByInverseV(old, color), mask);
            continue;
        }
        __m256i out = _mm256_or_si256(_mm256_and_si256(scaleByInverseV(old, color), keepOut), setAlpha);
        out = _mm256_or_si256(_mm256_and_si256(out, written), _mm256_andnot_si256(written, old));
        storeLanes(cp, whole, live, old, out, mask);
    }
}

// A row of one colour scaling the pixels by their inverse, depth untouched
// (a shadow's silhouette turned over): every pixel is read, scaled and
// stored, the colour's channels split once for the row. Each channel is the
// rounded c (255 - d) / 255 of scaleByInverseV.
GX_AVX2_INLINE __m256i scaledByInverse(__m256i clo, __m256i chi, __m256i d) {
    const __m256i m = gLaneConstants.lowBytes, round = gLaneConstants.round;
    const __m256i id = _mm256_xor_si256(d, gLaneConstants.ones);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(clo, _mm256_and_si256(id, m)), round);
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(chi, _mm256_and_si256(_mm256_srli_epi32(id, 8), m)), round);
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
    return _mm256_or_si256(lo, _mm256_slli_epi32(hi, 8));
}
GX_AVX2_INLINE void inverseRowFlat(u32 flat, u32* p, int count) {
    const __m256i m = gLaneConstants.lowBytes;
    const __m256i c = _mm256_set1_epi32(static_cast<int>(flat));
    const __m256i clo = _mm256_and_si256(c, m), chi = _mm256_and_si256(_mm256_srli_epi32(c, 8), m);
    int px = 0;
    for (; px + 8 <= count; px += 8) {
        auto* q = reinterpret_cast<__m256i*>(p + px);
        _mm256_storeu_si256(q, scaledByInverse(clo, chi, _mm256_loadu_si256(q)));
    }
    if (px < count) {
        const __m256i live = firstLanes(count - px);
        int* q = reinterpret_cast<int*>(p + px);
        _mm256_maskstore_epi32(q, live, scaledByInverse(clo, chi, _mm256_maskload_epi32(q, live)));
    }
}

// A channel's 16.16 values along a row of count pixels from v by d: whether
// each lies in the byte range, so that its byte is v >> 16 without holding,
// and whether each byte is held at 255 (the values run straight, so the two
// ends bound them).
GX_AVX2_INLINE bool inByteRange(s64 v, s64 d, int count) {
    const s64 last = v + s64(count - 1) * d;
    return std::min(v, last) >= 0 && std::max(v, last) <= ((s64(255) << 16) | 0xFFFF);
}
GX_AVX2_INLINE bool heldAt255(s64 v, s64 d, int count) { return std::min(v, v + s64(count - 1) * d) >= s64(255) << 16; }

// A row's colour channels in the byte range, eight pixels in 32-bit lanes:
// lane i the start plus i steps, exact as the 64-bit values (a sum wraps
// only in lanes past the row's end, which are not stored). Opaque: alpha
// is 255 throughout.
struct NarrowColours {
    __m256i c[4], step8[4];
    bool opaque;
};
GX_AVX2_INLINE NarrowColours narrowColours(const TexturedRows& r, const RowStart& row, bool opaque) {
    NarrowColours n;
    for (int k = 0; k < 4; ++k) {
        const s64 v = row.c[k], d = r.dc[k];
        n.c[k] = _mm256_setr_epi32(int(u32(v)), int(u32(v + d)), int(u32(v + 2 * d)), int(u32(v + 3 * d)),
                                   int(u32(v + 4 * d)), int(u32(v + 5 * d)), int(u32(v + 6 * d)), int(u32(v + 7 * d)));
        n.step8[k] = _mm256_set1_epi32(int(u32(8 * d)));
    }
    n.opaque = opaque;
    return n;
}
// The next eight pixels' colours, the lanes then stepped on by eight.
GX_AVX2_INLINE __m256i nextColours(NarrowColours& n) {
    const __m256i b255 = gLaneConstants.b255;
    __m256i c = _mm256_srli_epi32(n.c[0], 16);
    c = _mm256_or_si256(c, _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(n.c[1], 16), b255), 8));
    c = _mm256_or_si256(c, _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(n.c[2], 16), b255), 16));
    c = _mm256_or_si256(c, n.opaque ? _mm256_slli_epi32(b255, 24) : _mm256_slli_epi32(_mm256_srli_epi32(n.c[3], 16), 24));
    for (int k = 0; k < 4; ++k) n.c[k] = _mm256_add_epi32(n.c[k], n.step8[k]);
    return c;
}

template <RowBlend Blend, bool Flat>
GX_AVX2 void colourRow(const TexturedRows& r, const RowStart& row) {
    const bool depth = r.zTest || r.zWrite;
    const u32 fa = r.flat >> 24;
    // Rows of one colour: that of the triangle, or of an interpolated colour without steps along the row.
    const bool oneColour = Flat || (r.dc[0] == 0 && r.dc[1] == 0 && r.dc[2] == 0 && r.dc[3] == 0);
    u32 one = r.flat;
    if constexpr (!Flat)
        if (oneColour) {
            one = 0;
            for (int k = 0; k < 4; ++k) one |= u32(std::clamp<s64>(row.c[k] >> 16, 0, 255)) << (8 * k);
        }
    // Blended by an alpha of 255 throughout, the colours are written as they are.
    const bool opaque = Blend == RowBlend::kAlpha && (Flat ? fa == 255 : heldAt255(row.c[3], r.dc[3], row.count));
    const bool over = Blend == RowBlend::kNone || opaque;
    if (!depth) {
        // One colour over the pixels, depth untouched: the row is filled at memory speed.
        if (oneColour && over) return fillWords(row.color, size_t(row.count), one);
        if constexpr (Flat && Blend == RowBlend::kInvDst) return inverseRowFlat(r.flat, row.color, row.count);
    }
    // One colour blended by alpha 0, depth unwritten: every pixel stays.
    if (Flat && Blend == RowBlend::kAlpha && fa == 0 && !r.zWrite) return;
    DepthLanes zl = depthLanes(row.z, r.dz, row.count);
    // Channel steps are integers too: lane i is the start plus i steps exactly.
    __m256i clo[4], chi[4], dc8[4];
    NarrowColours nc{};
    bool narrow = false;
    if constexpr (!Flat) {
        narrow = !oneColour && inByteRange(row.c[0], r.dc[0], row.count) && inByteRange(row.c[1], r.dc[1], row.count) &&
                 inByteRange(row.c[2], r.dc[2], row.count) && (opaque || inByteRange(row.c[3], r.dc[3], row.count));
        if (narrow) {
            nc = narrowColours(r, row, opaque);
        } else {
            for (int k = 0; k < 4; ++k) {
                const s64 v = row.c[k], d = r.dc[k];
                clo[k] = _mm256_setr_epi64x(v, v + d, v + 2 * d, v + 3 * d);
                chi[k] = _mm256_add_epi64(clo[k], _mm256_set1_epi64x(4 * d));
                dc8[k] = _mm256_set1_epi64x(8 * d);
            }
        }
    }
    const __m256i flat = _mm256_set1_epi32(static_cast<int>(one));
    // One colour blended by an alpha strictly between 0 and 255: the colour's
    // half of each channel's sum (its product with the alpha, and the rounding)
    // is the same for every pixel, so only the frame buffer's half is formed.
    // Each channel's product with the inverse alpha stays under 2^16, so a
    // 16-bit product gives the 32-bit one's bits.
    const bool flatAlpha = Flat && Blend == RowBlend::kAlpha && fa != 0 && fa != 255;
    const __m256i colourRB = _mm256_set1_epi32(static_cast<int>((r.flat & 0x00FF00FFu) * fa + 0x00800080u));
    const __m256i colourGA = _mm256_set1_epi32(static_cast<int>(((r.flat >> 8) & 0x00FF00FFu) * fa + 0x00800080u));
    const __m256i inverse = _mm256_set1_epi16(static_cast<short>(255 - fa));
    for (int px = 0; px < row.count; px += 8) {
        __m256i color = flat;
        if constexpr (!Flat) {
            if (narrow) {
                color = nextColours(nc);
            } else if (!oneColour) {
                color = channelBytes(clo[0], chi[0]);
                for (int k = 1; k < 4; ++k)
                    color = _mm256_or_si256(color, _mm256_slli_epi32(channelBytes(clo[k], chi[k]), 8 * k));
                for (int k = 0; k < 4; ++k) clo[k] = _mm256_add_epi64(clo[k], dc8[k]), chi[k] = _mm256_add_epi64(chi[k], dc8[k]);
            }
        }
        __m256i zvec = _mm256_setzero_si256();
        if (depth) zvec = nextDepths(zl);
        LaneStep step;
        if (!laneStep(row.color, row.depth, row.count, px, depth, r.zTest, r.zFunc, zvec, step)) continue;
        auto& [whole, live, mask, oldDepth, dp, cp] = step;
        if (over && !r.zTest) {
            // Every lane of the row written as it is: the frame buffer's pixels are not read.
            if (r.zWrite) storeLanes(dp, whole, live, oldDepth, zvec, mask);
            storeLanes(cp, whole, live, color, color, mask);
            continue;
        }
        const __m256i old = loadLanes(cp, whole, live);  // before the depths' store, as in texturedRow
        if (r.zWrite) storeLanes(dp, whole, live, oldDepth, zvec, mask);
        if (opaque) {
            blendStore<RowBlend::kNone>(step, old, mask, color);
            continue;
        }
        if constexpr (Flat && Blend == RowBlend::kAlpha) {
            if (flatAlpha) {
                const __m256i m = gLaneConstants.lowBytes;
                __m256i rb = _mm256_add_epi32(colourRB, _mm256_mullo_epi16(_mm256_and_si256(old, m), inverse));
                __m256i ga = _mm256_add_epi32(colourGA,
                                              _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(old, 8), m), inverse));
                rb = _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(rb, _mm256_and_si256(_mm256_srli_epi32(rb, 8), m)), 8), m);
                ga = _mm256_and_si256(_mm256_add_epi32(ga, _mm256_and_si256(_mm256_srli_epi32(ga, 8), m)),
                                      gLaneConstants.highBytes);
                storeLanes(cp, whole, live, old, _mm256_or_si256(rb, ga), mask);
                continue;
            }
        }
        blendStore<Blend>(step, old, mask, color);
    }
}

}  // namespace plain

// The routine of one kind from one instruction set's family.
#define GX_ROW_PICKER(NS)                                                                                    \
    template <bool Replace, RowBlend Blend, RowSample S>                                                    \
    TexturedRowFn NS##For(bool affine) {                                                                    \
        return affine ? NS::texturedRow<Replace, Blend, S, true> : NS::texturedRow<Replace, Blend, S, false>; \
    }                                                                                                       \
    template <bool Replace, RowBlend Blend>                                                                 \
    TexturedRowFn NS##For(RowSample s, bool affine) {                                                       \
        switch (s) {                                                                                        \
            case RowSample::kNearestPow2: return NS##For<Replace, Blend, RowSample::kNearestPow2>(affine);  \
            case RowSample::kNearestClamp: return NS##For<Replace, Blend, RowSample::kNearestClamp>(affine); \
            case RowSample::kLinearPow2: return NS##For<Replace, Blend, RowSample::kLinearPow2>(affine);    \
            default: return NS##For<Replace, Blend, RowSample::kLinearClamp>(affine);                       \
        }                                                                                                   \
    }                                                                                                       \
    template <bool Replace>                                                                                 \
    TexturedRowFn NS##For(RowBlend blend, RowSample s, bool affine) {                                       \
        switch (blend) {                                                                                    \
            case RowBlend::kAlpha: return NS##For<Replace, RowBlend::kAlpha>(s, affine);                    \
            case RowBlend::kAdd: return NS##For<Replace, RowBlend::kAdd>(s, affine);                        \
            default: return NS##For<Replace, RowBlend::kNone>(s, affine);                                   \
        }                                                                                                   \
    }                                                                                                       \
    TexturedRowFn NS##For(bool replace, RowBlend blend, RowSample s, bool affine) {                         \
        return replace ? NS##For<true>(blend, s, affine) : NS##For<false>(blend, s, affine);                \
    }

}  // namespace
#endif

}  // namespace gxi
