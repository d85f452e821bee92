// Eight-pixel textured rows in 256-bit lanes with per-lane masks, compiled for
// machines that have them and chosen at run time. The running sums along the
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
#endif

namespace gxi {
namespace {

std::atomic<bool> gVectorRows{true};

#if defined(__x86_64__)

// The scalar loop's floor: (int)(v + 2^21) - 2^21, and 0 for a value that is not a number.
GX_VEC_INLINE __m256i floorToIntV(__m256 v) {
    const __m256i i = _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(2097152.0f))),
                                       _mm256_set1_epi32(2097152));
    return _mm256_and_si256(i, _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_ORD_Q)));
}

// std::clamp(v, -2^20, 2^20): a value that is not a number stays one.
GX_VEC_INLINE __m256 clampCoord(__m256 v) {
    return _mm256_min_ps(_mm256_set1_ps(1048576.0f), _mm256_max_ps(_mm256_set1_ps(-1048576.0f), v));
}

GX_VEC_INLINE __m256i clampInt(__m256i v, __m256i hi) {
    return _mm256_min_epi32(hi, _mm256_max_epi32(_mm256_setzero_si256(), v));
}

GX_VEC_INLINE __m256i gather(const u32* tx, __m256i idx) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(tx), idx, 4);
}

// Two channels of four texels (the 0x00FF00FF bits) summed by their weights in 32-bit lanes.
GX_VEC_INLINE __m256i weighted(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i w00, __m256i w10,
                               __m256i w01, __m256i w11) {
    const __m256i m = _mm256_set1_epi32(0x00FF00FF);
    __m256i s = _mm256_mullo_epi32(_mm256_and_si256(p00, m), w00);
    s = _mm256_add_epi32(s, _mm256_mullo_epi32(_mm256_and_si256(p10, m), w10));
    s = _mm256_add_epi32(s, _mm256_mullo_epi32(_mm256_and_si256(p01, m), w01));
    return _mm256_add_epi32(s, _mm256_mullo_epi32(_mm256_and_si256(p11, m), w11));
}

template <RowSample S>
GX_VEC_INLINE __m256i sampleV(const TexturedRows& r, __m256 u, __m256 v) {
    constexpr bool kLinear = S == RowSample::kLinearPow2 || S == RowSample::kLinearClamp;
    constexpr bool kPow2 = S == RowSample::kNearestPow2 || S == RowSample::kLinearPow2;
    const __m256 fu = clampCoord(_mm256_mul_ps(u, _mm256_set1_ps(r.fw)));
    const __m256 fv = clampCoord(_mm256_mul_ps(v, _mm256_set1_ps(r.fh)));
    const __m256i w = _mm256_set1_epi32(r.texW);
    const __m256i mx = _mm256_set1_epi32(r.texW - 1), my = _mm256_set1_epi32(r.texH - 1);
    if constexpr (!kLinear) {
        __m256i x = floorToIntV(fu), y = floorToIntV(fv);
        if constexpr (kPow2) x = _mm256_and_si256(x, mx), y = _mm256_and_si256(y, my);
        else x = clampInt(x, mx), y = clampInt(y, my);
        return gather(r.texels, _mm256_add_epi32(_mm256_mullo_epi32(y, w), x));
    } else {
        const __m256 half = _mm256_set1_ps(0.5f), k256 = _mm256_set1_ps(256.0f);
        const __m256i ix = floorToIntV(_mm256_mul_ps(_mm256_sub_ps(fu, half), k256));
        const __m256i iy = floorToIntV(_mm256_mul_ps(_mm256_sub_ps(fv, half), k256));
        const __m256i one = _mm256_set1_epi32(1), b255 = _mm256_set1_epi32(255), b256 = _mm256_set1_epi32(256);
        const __m256i x0 = _mm256_srai_epi32(ix, 8), y0 = _mm256_srai_epi32(iy, 8);
        const __m256i ax = _mm256_and_si256(ix, b255), ay = _mm256_and_si256(iy, b255);
        __m256i xa, xb, ya, yb;
        if constexpr (kPow2) {
            xa = _mm256_and_si256(x0, mx), xb = _mm256_and_si256(_mm256_add_epi32(x0, one), mx);
            ya = _mm256_and_si256(y0, my), yb = _mm256_and_si256(_mm256_add_epi32(y0, one), my);
        } else {
            xa = clampInt(x0, mx), xb = clampInt(_mm256_add_epi32(x0, one), mx);
            ya = clampInt(y0, my), yb = clampInt(_mm256_add_epi32(y0, one), my);
        }
        ya = _mm256_mullo_epi32(ya, w), yb = _mm256_mullo_epi32(yb, w);
        const __m256i p00 = gather(r.texels, _mm256_add_epi32(ya, xa));
        const __m256i p10 = gather(r.texels, _mm256_add_epi32(ya, xb));
        const __m256i p01 = gather(r.texels, _mm256_add_epi32(yb, xa));
        const __m256i p11 = gather(r.texels, _mm256_add_epi32(yb, xb));
        const __m256i nx = _mm256_sub_epi32(b256, ax), ny = _mm256_sub_epi32(b256, ay);
        const __m256i w00 = _mm256_srli_epi32(_mm256_mullo_epi32(nx, ny), 8);
        const __m256i w10 = _mm256_srli_epi32(_mm256_mullo_epi32(ax, ny), 8);
        const __m256i w01 = _mm256_srli_epi32(_mm256_mullo_epi32(nx, ay), 8);
        const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi32(ax, ay), 8);
        const __m256i m = _mm256_set1_epi32(0x00FF00FF);
        const __m256i rb = weighted(p00, p10, p01, p11, w00, w10, w01, w11);
        const __m256i ga = weighted(_mm256_srli_epi32(p00, 8), _mm256_srli_epi32(p10, 8), _mm256_srli_epi32(p01, 8),
                                    _mm256_srli_epi32(p11, 8), w00, w10, w01, w11);
        const __m256i mixed = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rb, 8), m),
                                              _mm256_and_si256(ga, _mm256_set1_epi32(static_cast<int>(0xFF00FF00u))));
        // Four equal texels are the texel itself (the weights' floors need not sum to one).
        const __m256i same = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(p00, p10), _mm256_cmpeq_epi32(p00, p01)),
                                              _mm256_cmpeq_epi32(p00, p11));
        return _mm256_blendv_epi8(mixed, p00, same);
    }
}

// Each channel times its factor of 0..256, divided by 256: no product passes 16 bits.
GX_VEC_INLINE __m256i modulateV(__m256i t, __m256i frb, __m256i fga) {
    const __m256i m = _mm256_set1_epi32(0x00FF00FF);
    const __m256i rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(t, m), frb), 8);
    const __m256i ga = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(t, 8), m), fga), 8);
    return _mm256_or_si256(rb, _mm256_slli_epi32(ga, 8));
}

// The scalar loop's blend by source alpha, two channels to a 32-bit lane.
GX_VEC_INLINE __m256i blendV(__m256i c, __m256i d) {
    const __m256i m = _mm256_set1_epi32(0x00FF00FF), round = _mm256_set1_epi32(0x00800080);
    const __m256i a = _mm256_srli_epi32(c, 24), ia = _mm256_sub_epi32(_mm256_set1_epi32(255), a);
    __m256i rb = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(c, m), a),
                                                   _mm256_mullo_epi32(_mm256_and_si256(d, m), ia)),
                                  round);
    __m256i ga = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(c, 8), m), a),
                         _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(d, 8), m), ia)),
        round);
    rb = _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(rb, _mm256_and_si256(_mm256_srli_epi32(rb, 8), m)), 8), m);
    ga = _mm256_and_si256(_mm256_add_epi32(ga, _mm256_and_si256(_mm256_srli_epi32(ga, 8), m)),
                          _mm256_set1_epi32(static_cast<int>(0xFF00FF00u)));
    return _mm256_or_si256(rb, ga);
}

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

template <bool Replace, bool Blend, RowSample S>
TexturedRowFn rowFor(bool affine) {
    return affine ? texturedRow<Replace, Blend, S, true> : texturedRow<Replace, Blend, S, false>;
}

template <bool Replace, bool Blend>
TexturedRowFn rowFor(RowSample s, bool affine) {
    switch (s) {
        case RowSample::kNearestPow2: return rowFor<Replace, Blend, RowSample::kNearestPow2>(affine);
        case RowSample::kNearestClamp: return rowFor<Replace, Blend, RowSample::kNearestClamp>(affine);
        case RowSample::kLinearPow2: return rowFor<Replace, Blend, RowSample::kLinearPow2>(affine);
        default: return rowFor<Replace, Blend, RowSample::kLinearClamp>(affine);
    }
}

bool haveVectors() {
    static const bool have =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return have;
}

#endif

}  // namespace

TexturedRowFn texturedRowFn(bool replace, bool blend, RowSample sample, bool affine) {
#if defined(__x86_64__)
    if (!haveVectors()) return nullptr;
    if (replace) return blend ? rowFor<true, true>(sample, affine) : rowFor<true, false>(sample, affine);
    return blend ? rowFor<false, true>(sample, affine) : rowFor<false, false>(sample, affine);
#else
    (void)replace, (void)blend, (void)sample, (void)affine;
    return nullptr;
#endif
}

void setVectorRows(bool on) { gVectorRows.store(on, std::memory_order_relaxed); }
bool vectorRows() { return gVectorRows.load(std::memory_order_relaxed); }

}  // namespace gxi
