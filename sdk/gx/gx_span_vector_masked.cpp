// Rows in the lanes of the wider instruction set, with per-lane masks.
#include "sdk/gx/gx_span_vector_lanes.h"

namespace gxi {

#if defined(__x86_64__)
namespace {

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

GX_ROW_PICKER(masked)
}  // namespace

TexturedRowFn maskedRowFn(bool replace, RowBlend blend, RowSample s, bool affine) {
    return maskedFor(replace, blend, s, affine);
}
#endif

}  // namespace gxi
