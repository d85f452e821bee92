// Eight-pixel textured rows in 256-bit lanes, compiled twice: with the
// per-lane masks of the wider instruction set, and with plain 256-bit lanes
// for machines without them; the one the machine has is chosen at run time. The running sums along the
// row (texture coordinates, 1/w) are still added one step after another, as
// the scalar loop adds them, so each lane sees the very same values; only the
// work on those values runs side by side. No fused multiply-add is enabled
// here: it would round differently.
#include "sdk/gx/gx_span_vector.h"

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
LaneConstants gLaneConstants = {
    {0x00FF00FF00FF00FFll, 0x00FF00FF00FF00FFll, 0x00FF00FF00FF00FFll, 0x00FF00FF00FF00FFll},
    {static_cast<long long>(0xFF00FF00FF00FF00ull), static_cast<long long>(0xFF00FF00FF00FF00ull),
     static_cast<long long>(0xFF00FF00FF00FF00ull), static_cast<long long>(0xFF00FF00FF00FF00ull)},
    {0x0080008000800080ll, 0x0080008000800080ll, 0x0080008000800080ll, 0x0080008000800080ll},
    {0x0000000100000001ll, 0x0000000100000001ll, 0x0000000100000001ll, 0x0000000100000001ll},
    {0x0000000700000007ll, 0x0000000700000007ll, 0x0000000700000007ll, 0x0000000700000007ll},
    {0x000000FF000000FFll, 0x000000FF000000FFll, 0x000000FF000000FFll, 0x000000FF000000FFll},
    {0x0000010000000100ll, 0x0000010000000100ll, 0x0000010000000100ll, 0x0000010000000100ll},
    {0x0020000000200000ll, 0x0020000000200000ll, 0x0020000000200000ll, 0x0020000000200000ll},
    {-1ll, -1ll, -1ll, -1ll},
    {-1048576.0f, -1048576.0f, -1048576.0f, -1048576.0f, -1048576.0f, -1048576.0f, -1048576.0f, -1048576.0f},
    {1048576.0f, 1048576.0f, 1048576.0f, 1048576.0f, 1048576.0f, 1048576.0f, 1048576.0f, 1048576.0f},
    {2097152.0f, 2097152.0f, 2097152.0f, 2097152.0f, 2097152.0f, 2097152.0f, 2097152.0f, 2097152.0f},
    {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
    {256.0f, 256.0f, 256.0f, 256.0f, 256.0f, 256.0f, 256.0f, 256.0f},
    {0x0480048000800080ll, 0x0C800C8008800880ll, 0x0480048000800080ll, 0x0C800C8008800880ll},
    {0x1000100010001000ll, 0x1000100010001000ll, 0x1000100010001000ll, 0x1000100010001000ll},
};
#endif

std::atomic<bool> gVectorRows{true};

namespace {

std::atomic<bool> gMaskedRows{true};

#if defined(__x86_64__)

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

namespace masked {

using gathered::fourTexels;

#define GX_LANE GX_VEC_INLINE
#include "sdk/gx/gx_span_lanes.inc"
#undef GX_LANE

// Depth functions as a mask of {less, equal, greater}.
GX_VEC_INLINE __mmask8 depthPassV(u8 func, __m256i z, __m256i d) {
    __mmask8 pass = 0;
    if (func & 1) pass |= _mm256_cmp_epu32_mask(z, d, _MM_CMPINT_LT);
    if (func & 2) pass |= _mm256_cmp_epu32_mask(z, d, _MM_CMPINT_EQ);
    if (func & 4) pass |= _mm256_cmp_epu32_mask(z, d, _MM_CMPINT_NLE);
    return pass;
}

// Eight values of a running sum as the scalar loop forms them: lane i holds
// the start plus i steps, added one after another.
GX_VEC_INLINE __m256 runningSum(f32 start, __m256 step) {
    __m256 v = _mm256_set1_ps(start);
    v = _mm256_mask_add_ps(v, 0xFE, v, step);
    v = _mm256_mask_add_ps(v, 0xFC, v, step);
    v = _mm256_mask_add_ps(v, 0xF8, v, step);
    v = _mm256_mask_add_ps(v, 0xF0, v, step);
    v = _mm256_mask_add_ps(v, 0xE0, v, step);
    v = _mm256_mask_add_ps(v, 0xC0, v, step);
    return _mm256_mask_add_ps(v, 0x80, v, step);
}

// The value after the last lane: one more step.
GX_VEC_INLINE f32 nextAfter(__m256 v, __m256 step) {
    return _mm256_cvtss_f32(_mm256_add_ps(_mm256_permutexvar_ps(_mm256_set1_epi32(7), v), step));
}

// Four depths of 16.16 fixed point to the 24-bit range.
GX_VEC_INLINE __m128i depthOf(__m256i z) {
    const __m256i v = _mm256_srai_epi64(z, 16);
    return _mm256_maskz_cvtepi64_epi32(0xFF,
        _mm256_min_epi64(_mm256_set1_epi64x(kMaxDepth), _mm256_max_epi64(_mm256_setzero_si256(), v)));
}

template <bool Replace, RowBlend Blend, RowSample S, bool Affine>
GX_VEC void texturedRow(const TexturedRows& r, const RowStart& row) {
    f32 s = row.s, t = row.t, iw = row.iw;
    const __m256 ds = _mm256_set1_ps(r.ds), dt = _mm256_set1_ps(r.dt), diw = _mm256_set1_ps(r.diw);
    // Depth steps are integers: lane i is the start plus i steps exactly.
    const s64 dz = r.dz;
    __m256i zlo = _mm256_setr_epi64x(row.z, row.z + dz, row.z + 2 * dz, row.z + 3 * dz);
    __m256i zhi = _mm256_add_epi64(zlo, _mm256_set1_epi64x(4 * dz));
    const __m256i dz8 = _mm256_set1_epi64x(8 * dz);
    const __m256i frb = _mm256_set1_epi32(static_cast<int>(r.mod[0] | r.mod[2] << 16));
    const __m256i fga = _mm256_set1_epi32(static_cast<int>(r.mod[1] | r.mod[3] << 16));
    for (int px = 0; px < row.count; px += 8) {
        const __m256 sv = runningSum(s, ds), tv = runningSum(t, dt);
        s = nextAfter(sv, ds), t = nextAfter(tv, dt);
        __m256 iwv;
        if constexpr (!Affine) iwv = runningSum(iw, diw), iw = nextAfter(iwv, diw);
        const __m256i zvec = _mm256_inserti128_si256(_mm256_castsi128_si256(depthOf(zlo)), depthOf(zhi), 1);
        zlo = _mm256_add_epi64(zlo, dz8), zhi = _mm256_add_epi64(zhi, dz8);
        const int left = row.count - px;
        const __mmask8 live = left >= 8 ? 0xFF : static_cast<__mmask8>((1u << left) - 1);
        __mmask8 mask = live;
        u32* dp = row.depth + px;
        u32* cp = row.color + px;
        if (r.zTest) mask &= depthPassV(r.zFunc, zvec, _mm256_maskz_loadu_epi32(live, dp));
        if (!mask) continue;
        __m256 w;
        if constexpr (Affine) {
            w = _mm256_set1_ps(row.w);
        } else {
            w = _mm256_andnot_ps(_mm256_cmp_ps(iwv, _mm256_setzero_ps(), _CMP_EQ_OQ),
                                 _mm256_div_ps(_mm256_set1_ps(1.0f), iwv));
        }
        const __m256 u = _mm256_mul_ps(sv, w), v = _mm256_mul_ps(tv, w);
        __m256i color = sampleV<S>(r, u, v);
        if constexpr (!Replace) color = modulateV(color, frb, fga);
        if (r.zWrite) _mm256_mask_storeu_epi32(dp, mask, zvec);
        if constexpr (Blend == RowBlend::kAlpha) {
            // Alpha 0 keeps the frame buffer's pixel, 255 gives the colour itself.
            const __m256i a = _mm256_srli_epi32(color, 24);
            mask &= _mm256_cmpneq_epi32_mask(a, _mm256_setzero_si256());
            const __mmask8 opaque = _mm256_cmpeq_epi32_mask(a, _mm256_set1_epi32(255));
            color = _mm256_mask_blend_epi32(opaque, blendV(color, _mm256_maskz_loadu_epi32(mask, cp)), color);
        } else if constexpr (Blend == RowBlend::kAdd) {
            color = _mm256_adds_epu8(color, _mm256_maskz_loadu_epi32(mask, cp));
        }
        _mm256_mask_storeu_epi32(cp, mask, color);
    }
}

}  // namespace masked

namespace plain {

// Texels xa and xb of one row (row: its first texel's index) for eight
// pixels. Where xb is the texel after xa in memory the two are read as one
// 64-bit pair, half the elements to gather; the lanes where they are apart
// (wrapped round or held at an edge) are read one texel at a time.
GX_AVX2_INLINE void texelPairs(const u32* tx, __m256i row, __m256i xa, __m256i xb, __m256i& pa, __m256i& pb) {
    const __m256i ia = _mm256_add_epi32(row, xa);
    const __m256i next = _mm256_cmpeq_epi32(xb, _mm256_add_epi32(xa, gLaneConstants.one));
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

// Whether every lane of v equals its first.
GX_AVX2_INLINE bool uniform(__m256i v) {
    const __m256i first = _mm256_permutevar8x32_epi32(v, _mm256_setzero_si256());
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(v, first)) == -1;
}

// Texels (xa, ya), (xb, ya), (xa, yb) and (xb, yb) for eight pixels (ya and
// yb: the rows' first texels' indices). Where the eight pixels share their
// two rows and their texels lie within nine neighbours of one row (the
// texture drawn near its own size, or larger), each row's texels are two
// loads picked from by lane; elsewhere they are gathered.
GX_AVX2_INLINE void fourTexels(const TexturedRows& r, __m256i ya, __m256i yb, __m256i xa, __m256i xb, __m256i& p00,
                               __m256i& p10, __m256i& p01, __m256i& p11) {
    const int first = _mm256_cvtsi256_si32(xa);
    const __m256i ra = _mm256_sub_epi32(xa, _mm256_set1_epi32(first));
    const __m256i rb = _mm256_sub_epi32(xb, _mm256_set1_epi32(first + 1));
    const __m256i seven = gLaneConstants.seven;
    // Unsigned: a lane left of the first is far out of range.
    const __m256i near = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(ra, seven), seven),
                                          _mm256_cmpeq_epi32(_mm256_max_epu32(rb, seven), seven));
    if (first + 9 <= r.texW && _mm256_movemask_epi8(near) == -1 && uniform(ya) && uniform(yb)) {
        const u32* top = r.texels + _mm256_cvtsi256_si32(ya) + first;
        const u32* bottom = r.texels + _mm256_cvtsi256_si32(yb) + first;
        p00 = _mm256_permutevar8x32_epi32(loadTexels(top), ra);
        p10 = _mm256_permutevar8x32_epi32(loadTexels(top + 1), rb);
        p01 = _mm256_permutevar8x32_epi32(loadTexels(bottom), ra);
        p11 = _mm256_permutevar8x32_epi32(loadTexels(bottom + 1), rb);
        return;
    }
    texelPairs(r.texels, ya, xa, xb, p00, p10);
    texelPairs(r.texels, yb, xa, xb, p01, p11);
}

#define GX_LANE GX_AVX2_INLINE
#include "sdk/gx/gx_span_lanes.inc"
#undef GX_LANE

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

// FixedT: an affine row whose t does not change along it (a texture drawn
// square to the screen): the texels' rows and weights along v are the same
// for every pixel, so they are formed once (t + 0 steps stays t).
// Interpolated: the texture is modulated by the interpolated colour.
template <bool Replace, RowBlend Blend, RowSample S, bool Affine, bool FixedT = false, bool Interpolated = false>
GX_AVX2 void texturedRow(const TexturedRows& r, const RowStart& row) {
    static_assert((Affine || !FixedT) && !(Replace && Interpolated));
    if constexpr (Affine && !FixedT)
        if (r.dt == 0.0f) return texturedRow<Replace, Blend, S, true, true, Interpolated>(r, row);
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
    constexpr bool kLinear = S == RowSample::kLinearPow2 || S == RowSample::kLinearClamp;
    const bool onTexelRow = FixedT && kLinear && _mm256_testz_si256(fixedRows.ay, fixedRows.ay);
    __m256 st = _mm256_set_m128(_mm_set1_ps(row.t), _mm_set1_ps(row.s));
    const __m256 dst = _mm256_set_m128(_mm_set1_ps(r.dt), _mm_set1_ps(r.ds)), diw = _mm256_set1_ps(r.diw);
    const bool depth = r.zTest || r.zWrite;
    DepthLanes zl = depthLanes(row.z, r.dz, row.count);
    const __m256i frb = _mm256_set1_epi32(static_cast<int>(r.mod[0] | r.mod[2] << 16));
    const __m256i fga = _mm256_set1_epi32(static_cast<int>(r.mod[1] | r.mod[3] << 16));
    const __m256i ones = _mm256_set1_epi32(-1);
    for (int px = 0; px < row.count; px += 8) {
        __m256 sv, tv;
        runningSums(st, dst, sv, tv);
        // The colour's factors of 0..256, as the scalar loop scales each byte.
        __m256i lrb = frb, lga = fga;
        if constexpr (Interpolated) {
            colourFactors(clo, chi, lrb, lga);
            for (int k = 0; k < 4; ++k) clo[k] = _mm256_add_epi64(clo[k], dc8[k]), chi[k] = _mm256_add_epi64(chi[k], dc8[k]);
        }
        __m256 iwv;
        if constexpr (!Affine) iwv = runningSum(iw, diw), iw = nextAfter(iwv, diw);
        __m256i zvec = _mm256_setzero_si256();
        if (depth) zvec = nextDepths(zl);
        const int left = row.count - px;
        const bool whole = left >= 8;
        const __m256i live = whole ? ones : firstLanes(left);
        __m256i mask = live;
        u32* dp = row.depth + px;
        u32* cp = row.color + px;
        __m256i oldDepth = _mm256_setzero_si256();
        if (depth) oldDepth = loadLanes(dp, whole, live);
        if (r.zTest) mask = _mm256_and_si256(mask, depthPassV(r.zFunc, zvec, oldDepth));
        if (_mm256_testz_si256(mask, mask)) continue;
        __m256 w;
        if constexpr (Affine) {
            w = _mm256_set1_ps(row.w);
        } else {
            w = _mm256_andnot_ps(_mm256_cmp_ps(iwv, _mm256_setzero_ps(), _CMP_EQ_OQ),
                                 _mm256_div_ps(_mm256_set1_ps(1.0f), iwv));
        }
        const __m256 u = _mm256_mul_ps(sv, w);
        __m256i color;
        if constexpr (FixedT && kLinear)
            color = onTexelRow ? sampleOnTexelRowV<S>(r, u, fixedRows) : sampleAtRowsV<S, true>(r, u, fixedRows);
        else if constexpr (FixedT) color = sampleAtRowsV<S, true>(r, u, fixedRows);
        else color = sampleV<S>(r, u, _mm256_mul_ps(tv, w));
        if constexpr (!Replace) color = modulateV(color, lrb, lga);
        if (r.zWrite) storeLanes(dp, whole, live, oldDepth, zvec, mask);
        if constexpr (Blend == RowBlend::kAlpha) {
            // Eight opaque pixels all written: the colour itself, nothing to read.
            const __m256i full = _mm256_and_si256(mask, _mm256_cmpeq_epi32(_mm256_srli_epi32(color, 24), gLaneConstants.b255));
            if (whole && _mm256_testc_si256(full, ones)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(cp), color);
                continue;
            }
        }
        const __m256i old = loadLanes(cp, whole, live);
        if constexpr (Blend == RowBlend::kAlpha) {
            // Alpha 0 keeps the frame buffer's pixel, 255 gives the colour itself.
            const __m256i a = _mm256_srli_epi32(color, 24);
            mask = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()), mask);
            const __m256i opaque = _mm256_cmpeq_epi32(a, gLaneConstants.b255);
            color = _mm256_blendv_epi8(blendV(color, old), color, opaque);
        } else if constexpr (Blend == RowBlend::kAdd) {
            // Each byte c + d held at 255, as the scalar loop adds.
            color = _mm256_adds_epu8(color, old);
        }
        storeLanes(cp, whole, live, old, color, mask);
    }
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
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i written = _mm256_set1_epi32(static_cast<int>(r.mask));
    const __m256i keepOut = _mm256_set1_epi32(static_cast<int>(r.keepOut));
    const __m256i setAlpha = _mm256_set1_epi32(static_cast<int>(r.setAlpha));
    for (int px = 0; px < row.count; px += 8) {
        const __m256 fx = _mm256_set_m128(_mm256_cvtpd_ps(fxhi), _mm256_cvtpd_ps(fxlo));
        fxlo = _mm256_add_pd(fxlo, eight), fxhi = _mm256_add_pd(fxhi, eight);
        __m256i zvec = _mm256_setzero_si256();
        if (depth) zvec = nextDepths(zl);
        const int left = row.count - px;
        const bool whole = left >= 8;
        const __m256i live = whole ? ones : firstLanes(left);
        __m256i mask = live;
        u32* dp = row.depth + px;
        u32* cp = row.color + px;
        __m256i oldDepth = _mm256_setzero_si256();
        if (depth) oldDepth = loadLanes(dp, whole, live);
        if (tx.zTest) mask = _mm256_and_si256(mask, depthPassV(tx.zFunc, zvec, oldDepth));
        if (_mm256_testz_si256(mask, mask)) continue;
        // Plane::at: base + dx x, then the row's term.
        const __m256 q = _mm256_add_ps(_mm256_add_ps(qB, _mm256_mul_ps(qDx, fx)), qy);
        const __m256 inv = _mm256_andnot_ps(_mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_EQ_OQ),
                                            _mm256_div_ps(_mm256_set1_ps(1.0f), q));
        const __m256 u = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(sB, _mm256_mul_ps(sDx, fx)), sy), inv);
        const __m256 v = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(tB, _mm256_mul_ps(tDx, fx)), ty), inv);
        const __m256i color = modulateV(sampleV<S>(tx, u, v), frb, fga);
        if (tx.zWrite) storeLanes(dp, whole, live, oldDepth, zvec, mask);
        const __m256i old = loadLanes(cp, whole, live);
        __m256i out = _mm256_or_si256(_mm256_and_si256(scaleByInverseV(old, color), keepOut), setAlpha);
        out = _mm256_or_si256(_mm256_and_si256(out, written), _mm256_andnot_si256(written, old));
        storeLanes(cp, whole, live, old, out, mask);
    }
}

template <RowBlend Blend, bool Flat>
GX_AVX2 void colourRow(const TexturedRows& r, const RowStart& row) {
    const bool depth = r.zTest || r.zWrite;
    DepthLanes zl = depthLanes(row.z, r.dz, row.count);
    // Channel steps are integers too: lane i is the start plus i steps exactly.
    __m256i clo[4], chi[4], dc8[4];
    if constexpr (!Flat)
        for (int k = 0; k < 4; ++k) {
            const s64 v = row.c[k], d = r.dc[k];
            clo[k] = _mm256_setr_epi64x(v, v + d, v + 2 * d, v + 3 * d);
            chi[k] = _mm256_add_epi64(clo[k], _mm256_set1_epi64x(4 * d));
            dc8[k] = _mm256_set1_epi64x(8 * d);
        }
    const __m256i flat = _mm256_set1_epi32(static_cast<int>(r.flat));
    const __m256i ones = _mm256_set1_epi32(-1);
    for (int px = 0; px < row.count; px += 8) {
        __m256i color = flat;
        if constexpr (!Flat) {
            color = channelBytes(clo[0], chi[0]);
            for (int k = 1; k < 4; ++k)
                color = _mm256_or_si256(color, _mm256_slli_epi32(channelBytes(clo[k], chi[k]), 8 * k));
            for (int k = 0; k < 4; ++k) clo[k] = _mm256_add_epi64(clo[k], dc8[k]), chi[k] = _mm256_add_epi64(chi[k], dc8[k]);
        }
        __m256i zvec = _mm256_setzero_si256();
        if (depth) zvec = nextDepths(zl);
        const int left = row.count - px;
        const bool whole = left >= 8;
        const __m256i live = whole ? ones : firstLanes(left);
        __m256i mask = live;
        u32* dp = row.depth + px;
        u32* cp = row.color + px;
        __m256i oldDepth = _mm256_setzero_si256();
        if (depth) oldDepth = loadLanes(dp, whole, live);
        if (r.zTest) mask = _mm256_and_si256(mask, depthPassV(r.zFunc, zvec, oldDepth));
        if (_mm256_testz_si256(mask, mask)) continue;
        if (r.zWrite) storeLanes(dp, whole, live, oldDepth, zvec, mask);
        const __m256i old = loadLanes(cp, whole, live);
        if constexpr (Blend == RowBlend::kAlpha) {
            // Alpha 0 keeps the frame buffer's pixel, 255 gives the colour itself.
            const __m256i a = _mm256_srli_epi32(color, 24);
            mask = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()), mask);
            const __m256i opaque = _mm256_cmpeq_epi32(a, gLaneConstants.b255);
            color = _mm256_blendv_epi8(blendV(color, old), color, opaque);
        } else if constexpr (Blend == RowBlend::kAdd) {
            color = _mm256_adds_epu8(color, old);
        } else if constexpr (Blend == RowBlend::kInvDst) {
            color = scaleByInverseV(color, old);
        }
        storeLanes(cp, whole, live, old, color, mask);
    }
}

}  // namespace plain

// Short rows of one triangle side by side: each lane walks a row of its own,
// so the texels of one step lie on different rows and are gathered.
namespace across {

using plain::channelBytes;
using plain::colourFactors;
using plain::depthOf;
using plain::depthPassV;
using plain::firstLanes;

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
GX_ROW_PICKER(masked)
GX_ROW_PICKER(plain)
#undef GX_ROW_PICKER

// Modulated by the interpolated colour: plain lanes on every machine with them.
template <RowBlend Blend, RowSample S>
TexturedRowFn plainInterpolatedFor(bool affine) {
    return affine ? plain::texturedRow<false, Blend, S, true, false, true> : plain::texturedRow<false, Blend, S, false, false, true>;
}
template <RowBlend Blend>
TexturedRowFn plainInterpolatedFor(RowSample s, bool affine) {
    switch (s) {
        case RowSample::kNearestPow2: return plainInterpolatedFor<Blend, RowSample::kNearestPow2>(affine);
        case RowSample::kNearestClamp: return plainInterpolatedFor<Blend, RowSample::kNearestClamp>(affine);
        case RowSample::kLinearPow2: return plainInterpolatedFor<Blend, RowSample::kLinearPow2>(affine);
        default: return plainInterpolatedFor<Blend, RowSample::kLinearClamp>(affine);
    }
}

// Both may be asked while the programs' statics start (the row routines are chosen then).
bool haveMasked() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    }();
    return have;
}

bool havePlain() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

#endif

}  // namespace

TexturedRowFn texturedRowFn(bool replace, RowBlend blend, RowSample sample, bool affine, bool interpolated) {
#if defined(__x86_64__)
    if (interpolated) {
        if (replace || !havePlain()) return nullptr;
        switch (blend) {
            case RowBlend::kAlpha: return plainInterpolatedFor<RowBlend::kAlpha>(sample, affine);
            case RowBlend::kAdd: return plainInterpolatedFor<RowBlend::kAdd>(sample, affine);
            default: return plainInterpolatedFor<RowBlend::kNone>(sample, affine);
        }
    }
    if (haveMasked() && gMaskedRows.load(std::memory_order_relaxed)) return maskedFor(replace, blend, sample, affine);
    if (havePlain()) return plainFor(replace, blend, sample, affine);
#endif
    (void)replace, (void)blend, (void)sample, (void)affine, (void)interpolated;
    return nullptr;
}

TexturedRowFn colourRowFn(RowBlend blend, bool flat) {
#if defined(__x86_64__)
    if (havePlain()) {
        switch (blend) {
            case RowBlend::kAlpha: return flat ? plain::colourRow<RowBlend::kAlpha, true> : plain::colourRow<RowBlend::kAlpha, false>;
            case RowBlend::kAdd: return flat ? plain::colourRow<RowBlend::kAdd, true> : plain::colourRow<RowBlend::kAdd, false>;
            case RowBlend::kInvDst:
                return flat ? plain::colourRow<RowBlend::kInvDst, true> : plain::colourRow<RowBlend::kInvDst, false>;
            default: return flat ? plain::colourRow<RowBlend::kNone, true> : plain::colourRow<RowBlend::kNone, false>;
        }
    }
#endif
    (void)blend, (void)flat;
    return nullptr;
}

LaneRowsFn laneRowsFn(bool replace, RowBlend blend, RowSample sample, bool affine, bool interpolated) {
#if defined(__x86_64__)
    if (havePlain() && blend != RowBlend::kInvDst) {
        if (interpolated) return replace ? nullptr : across::pick<false, true>(blend, sample, affine);
        return replace ? across::pick<true, false>(blend, sample, affine) : across::pick<false, false>(blend, sample, affine);
    }
#endif
    (void)replace, (void)blend, (void)sample, (void)affine, (void)interpolated;
    return nullptr;
}

ExactRowFn exactRowFn(RowSample sample) {
#if defined(__x86_64__)
    if (havePlain()) {
        switch (sample) {
            case RowSample::kNearestPow2: return plain::exactRow<RowSample::kNearestPow2>;
            case RowSample::kNearestClamp: return plain::exactRow<RowSample::kNearestClamp>;
            case RowSample::kLinearPow2: return plain::exactRow<RowSample::kLinearPow2>;
            default: return plain::exactRow<RowSample::kLinearClamp>;
        }
    }
#endif
    (void)sample;
    return nullptr;
}

void setVectorRows(bool on, bool masked) {
    gVectorRows.store(on, std::memory_order_relaxed);
    gMaskedRows.store(masked, std::memory_order_relaxed);
}

}  // namespace gxi
