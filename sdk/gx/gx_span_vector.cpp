// Eight-pixel textured rows in 256-bit lanes, compiled twice: with the
// per-lane masks of the wider instruction set, and with plain 256-bit lanes
// for machines without them; the one the machine has is chosen at run time. The running sums along the
// row (texture coordinates, 1/w) are still added one step after another, as
// the scalar loop adds them, so each lane sees the very same values; only the
// work on those values runs side by side. No fused multiply-add is enabled
// here: it would round differently.
#include "sdk/gx/gx_span_vector.h"

#include <atomic>

#include "sdk/gx/gx_state.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define GX_VEC [[gnu::target("avx2,avx512f,avx512vl")]]
#define GX_VEC_INLINE [[gnu::target("avx2,avx512f,avx512vl"), gnu::always_inline]] inline
#define GX_AVX2 [[gnu::target("avx2")]]
#define GX_AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline
#endif

namespace gxi {
namespace {

std::atomic<bool> gVectorRows{true};
std::atomic<bool> gMaskedRows{true};

#if defined(__x86_64__)

namespace masked {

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

template <bool Replace, bool Blend, RowSample S, bool Affine>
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
        if constexpr (Blend) {
            // Alpha 0 keeps the frame buffer's pixel, 255 gives the colour itself.
            const __m256i a = _mm256_srli_epi32(color, 24);
            mask &= _mm256_cmpneq_epi32_mask(a, _mm256_setzero_si256());
            const __mmask8 opaque = _mm256_cmpeq_epi32_mask(a, _mm256_set1_epi32(255));
            color = _mm256_mask_blend_epi32(opaque, blendV(color, _mm256_maskz_loadu_epi32(mask, cp)), color);
        }
        _mm256_mask_storeu_epi32(cp, mask, color);
    }
}

}  // namespace masked

namespace plain {

#define GX_LANE GX_AVX2_INLINE
#include "sdk/gx/gx_span_lanes.inc"
#undef GX_LANE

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

// The value after the last lane: one more step.
GX_AVX2_INLINE f32 nextAfter(__m256 v, __m256 step) {
    return _mm256_cvtss_f32(_mm256_add_ps(_mm256_permutevar8x32_ps(v, _mm256_set1_epi32(7)), step));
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

template <bool Replace, bool Blend, RowSample S, bool Affine>
GX_AVX2 void texturedRow(const TexturedRows& r, const RowStart& row) {
    f32 s = row.s, t = row.t, iw = row.iw;
    const __m256 ds = _mm256_set1_ps(r.ds), dt = _mm256_set1_ps(r.dt), diw = _mm256_set1_ps(r.diw);
    // Depth steps are integers: lane i is the start plus i steps exactly.
    const s64 dz = r.dz;
    __m256i zlo = _mm256_setr_epi64x(row.z, row.z + dz, row.z + 2 * dz, row.z + 3 * dz);
    __m256i zhi = _mm256_add_epi64(zlo, _mm256_set1_epi64x(4 * dz));
    const __m256i dz8 = _mm256_set1_epi64x(8 * dz);
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i frb = _mm256_set1_epi32(static_cast<int>(r.mod[0] | r.mod[2] << 16));
    const __m256i fga = _mm256_set1_epi32(static_cast<int>(r.mod[1] | r.mod[3] << 16));
    const __m256i ones = _mm256_set1_epi32(-1);
    for (int px = 0; px < row.count; px += 8) {
        const __m256 sv = runningSum(s, ds), tv = runningSum(t, dt);
        s = nextAfter(sv, ds), t = nextAfter(tv, dt);
        __m256 iwv;
        if constexpr (!Affine) iwv = runningSum(iw, diw), iw = nextAfter(iwv, diw);
        const __m256i zvec = _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(depthOf(zlo), even),
                                                       _mm256_permutevar8x32_epi32(depthOf(zhi), even), 0x20);
        zlo = _mm256_add_epi64(zlo, dz8), zhi = _mm256_add_epi64(zhi, dz8);
        const int left = row.count - px;
        const bool whole = left >= 8;
        const __m256i live = whole ? ones : firstLanes(left);
        __m256i mask = live;
        u32* dp = row.depth + px;
        u32* cp = row.color + px;
        __m256i oldDepth = _mm256_setzero_si256();
        if (r.zTest || r.zWrite) oldDepth = loadLanes(dp, whole, live);
        if (r.zTest) mask = _mm256_and_si256(mask, depthPassV(r.zFunc, zvec, oldDepth));
        if (_mm256_testz_si256(mask, mask)) continue;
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
        if (r.zWrite) storeLanes(dp, whole, live, oldDepth, zvec, mask);
        const __m256i old = loadLanes(cp, whole, live);
        if constexpr (Blend) {
            // Alpha 0 keeps the frame buffer's pixel, 255 gives the colour itself.
            const __m256i a = _mm256_srli_epi32(color, 24);
            mask = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()), mask);
            const __m256i opaque = _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255));
            color = _mm256_blendv_epi8(blendV(color, old), color, opaque);
        }
        storeLanes(cp, whole, live, old, color, mask);
    }
}

}  // namespace plain

// The routine of one kind from one instruction set's family.
#define GX_ROW_PICKER(NS)                                                                                    \
    template <bool Replace, bool Blend, RowSample S>                                                        \
    TexturedRowFn NS##For(bool affine) {                                                                    \
        return affine ? NS::texturedRow<Replace, Blend, S, true> : NS::texturedRow<Replace, Blend, S, false>; \
    }                                                                                                       \
    template <bool Replace, bool Blend>                                                                     \
    TexturedRowFn NS##For(RowSample s, bool affine) {                                                       \
        switch (s) {                                                                                        \
            case RowSample::kNearestPow2: return NS##For<Replace, Blend, RowSample::kNearestPow2>(affine);  \
            case RowSample::kNearestClamp: return NS##For<Replace, Blend, RowSample::kNearestClamp>(affine); \
            case RowSample::kLinearPow2: return NS##For<Replace, Blend, RowSample::kLinearPow2>(affine);    \
            default: return NS##For<Replace, Blend, RowSample::kLinearClamp>(affine);                       \
        }                                                                                                   \
    }                                                                                                       \
    TexturedRowFn NS##For(bool replace, bool blend, RowSample s, bool affine) {                             \
        if (replace) return blend ? NS##For<true, true>(s, affine) : NS##For<true, false>(s, affine);       \
        return blend ? NS##For<false, true>(s, affine) : NS##For<false, false>(s, affine);                  \
    }
GX_ROW_PICKER(masked)
GX_ROW_PICKER(plain)
#undef GX_ROW_PICKER

bool haveMasked() {
    static const bool have =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return have;
}

bool havePlain() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

#endif

}  // namespace

TexturedRowFn texturedRowFn(bool replace, bool blend, RowSample sample, bool affine) {
#if defined(__x86_64__)
    if (haveMasked() && gMaskedRows.load(std::memory_order_relaxed)) return maskedFor(replace, blend, sample, affine);
    if (havePlain()) return plainFor(replace, blend, sample, affine);
#endif
    (void)replace, (void)blend, (void)sample, (void)affine;
    return nullptr;
}

void setVectorRows(bool on, bool masked) {
    gVectorRows.store(on, std::memory_order_relaxed);
    gMaskedRows.store(masked, std::memory_order_relaxed);
}
bool vectorRows() { return gVectorRows.load(std::memory_order_relaxed); }

}  // namespace gxi
