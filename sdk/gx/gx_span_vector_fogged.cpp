// Single-stage rows under fog in plain 256-bit lanes: each pixel's texture
// coordinates, colour and eye distance formed from the planes at that pixel
// as the scalar fogged rows form them (the same float operations in the same
// order, lane by lane), the fog's curve read from the same table, then
// fogged, blended and masked with the general write's integer rounding.
#include "sdk/gx/gx_span_vector_lanes.h"

namespace gxi {

#if defined(__x86_64__)
namespace {

using namespace plain;

// The scalar loop's toByte of eight values: 0 unless above 0 (not a number
// too), 255 from 255 up, else the value rounded half up.
GX_AVX2_INLINE __m256i toBytesV(__m256 v) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256i above = _mm256_castps_si256(_mm256_cmp_ps(v, zero, _CMP_GT_OQ));
    const __m256i top = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(255.0f), _CMP_GE_OQ));
    const __m256i b = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(v, gLaneConstants.half)), above);
    return _mm256_blendv_epi8(b, gLaneConstants.b255, top);
}

// A plane's values at the pixels fx: base + dx x, then the row's term.
GX_AVX2_INLINE __m256 planeAt(f32 base, f32 dx, f32 rowTerm, __m256 fx) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(base), _mm256_mul_ps(_mm256_set1_ps(dx), fx)),
                         _mm256_set1_ps(rowTerm));
}

// The fog table's 2^(-8x) at x of eight values in 0..1, as the scalar curve reads it.
GX_AVX2_INLINE __m256 fogExpo(const f32* table, __m256 x) {
    const __m256i i = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(x, gLaneConstants.k256), gLaneConstants.half));
    return _mm256_i32gather_ps(table, i, 4);
}

// fogFactor256 of eight eye distances: the share of the fog, its curve, in 1/256.
GX_AVX2_INLINE __m256i fogFactors(const FoggedRows& r, __m256 ze) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const f32 range = r.fogEnd - r.fogStart;
    __m256 f;
    if (range != 0.0f) {
        f = _mm256_div_ps(_mm256_sub_ps(ze, _mm256_set1_ps(r.fogStart)), _mm256_set1_ps(range));
    } else {
        f = _mm256_and_ps(_mm256_cmp_ps(ze, _mm256_set1_ps(r.fogEnd), _CMP_GE_OQ), one);
    }
    f = _mm256_and_ps(_mm256_cmp_ps(f, zero, _CMP_GT_OQ), f);  // not a number: 0
    f = _mm256_blendv_ps(f, one, _mm256_cmp_ps(f, one, _CMP_GT_OQ));
    const __m256 k256 = gLaneConstants.k256, half = gLaneConstants.half;
    const f32* table = r.fogTable;
    switch (r.fogType) {
        case GX_FOG_LIN: break;
        case GX_FOG_EXP: f = _mm256_sub_ps(one, fogExpo(table, f)); break;
        case GX_FOG_EXP2: f = _mm256_sub_ps(one, fogExpo(table, _mm256_mul_ps(f, f))); break;
        case GX_FOG_REVEXP: f = fogExpo(table, _mm256_sub_ps(one, f)); break;
        case GX_FOG_REVEXP2: {
            const __m256 g = _mm256_sub_ps(one, f);
            f = fogExpo(table, _mm256_mul_ps(g, g));
            break;
        }
        default: return _mm256_setzero_si256();
    }
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(f, k256), half));
}

// The scalar rows' fog of eight packed colours by their factors f (0..256):
// each of red, green and blue (c (256 - f) + fog f) >> 8, alpha kept. Two
// channels to a 32-bit lane in 16-bit halves: no sum passes 255 256, so each
// half holds its channel's sum exactly. fogRB: the fog's red and blue in the
// two halves of each lane, fogG its green in the low half.
GX_AVX2_INLINE __m256i foggedV(__m256i c, __m256i f, __m256i fogRB, __m256i fogG) {
    const __m256i m = gLaneConstants.lowBytes, k256 = _mm256_set1_epi32(0x01000100);
    const __m256i both = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    // Green's half takes 256 - f, alpha's 256 and no fog: alpha times 256, over 256.
    const __m256i rb = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(c, m), _mm256_sub_epi16(k256, both)),
                                        _mm256_mullo_epi16(fogRB, both));
    const __m256i ga = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(c, 8), m), _mm256_sub_epi16(k256, f)),
        _mm256_mullo_epi16(fogG, f));
    return _mm256_or_si256(_mm256_srli_epi16(rb, 8), _mm256_and_si256(ga, gLaneConstants.highBytes));
}

// The four channels' bytes of 32-bit lanes (each 0..255) packed into one colour.
GX_AVX2_INLINE __m256i packChannels(const __m256i (&c)[4]) {
    return _mm256_or_si256(_mm256_or_si256(c[0], _mm256_slli_epi32(c[1], 8)),
                           _mm256_or_si256(_mm256_slli_epi32(c[2], 16), _mm256_slli_epi32(c[3], 24)));
}

template <FoggedKind Kind, RowBlend Blend, RowSample S>
GX_AVX2 void foggedRow(const FoggedRows& r, const FoggedRowStart& row) {
    const TexturedRows& tx = r.tex;
    // The pixels' centres in double as the scalar loop forms them: whole steps from the first are exact.
    __m256d fxlo = _mm256_add_pd(_mm256_set1_pd(row.fx), _mm256_setr_pd(0, 1, 2, 3));
    __m256d fxhi = _mm256_add_pd(fxlo, _mm256_set1_pd(4));
    const __m256d eight = _mm256_set1_pd(8);
    const bool depth = tx.zTest || tx.zWrite || r.ortho;
    DepthLanes zl = depthLanes(row.z, tx.dz, row.count);
    const __m256i frb = _mm256_set1_epi32(static_cast<int>(tx.mod[0] | tx.mod[2] << 16));
    const __m256i fga = _mm256_set1_epi32(static_cast<int>(tx.mod[1] | tx.mod[3] << 16));
    const __m256i written = _mm256_set1_epi32(static_cast<int>(r.mask));
    const __m256i keepOut = _mm256_set1_epi32(static_cast<int>(r.keepOut));
    const __m256i setAlpha = _mm256_set1_epi32(static_cast<int>(r.setAlpha));
    const __m256i fogRB = _mm256_set1_epi32(r.fogColor[0] | r.fogColor[2] << 16);
    const __m256i fogG = _mm256_set1_epi32(r.fogColor[1]);
    const f32 fogSpan = r.fogFar - r.fogNear;
    // Where q's plane is 1/w's, the texture's division gives the eye distance too.
    const bool sameW = Kind != FoggedKind::kPass && r.qIsW && !r.ortho;
    // Planes without a step along x take one value along the row (see
    // exactRow): 1/q, the texel rows and their weights along v (the rows
    // held where the texture is at most 16 texels wide), and the fog of an
    // eye distance from such a plane, each formed once for the row.
    constexpr bool kLinear = S == RowSample::kLinearPow2 || S == RowSample::kLinearClamp;
    const bool fixedQ = Kind != FoggedKind::kPass && r.qDx == 0.0f;
    const bool fixedV = kLinear && fixedQ && r.tDx == 0.0f, held = fixedV && tx.texW <= 16;
    const bool fixedFog = !r.ortho && (sameW ? fixedQ : r.wDx == 0.0f);
    __m256 inv0 = _mm256_setzero_ps();
    TexelRows rows0{};
    HeldRows heldRows{};
    __m256i fog0 = _mm256_setzero_si256();
    if (fixedQ || fixedFog) {
        const __m256 fx = _mm256_set_m128(_mm256_cvtpd_ps(fxhi), _mm256_cvtpd_ps(fxlo));
        if (fixedQ) {
            const __m256 q = planeAt(r.qBase, r.qDx, row.qy, fx);
            inv0 = _mm256_andnot_ps(_mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_EQ_OQ), _mm256_div_ps(_mm256_set1_ps(1.0f), q));
        }
        if (fixedV) rows0 = withWeights(texelRowsV<S>(tx, _mm256_mul_ps(planeAt(r.tBase, r.tDx, row.ty, fx), inv0)));
        if (held) heldRows = holdRows(tx, rows0);
        if (fixedFog) {
            __m256 ze = inv0;
            if (!sameW) {
                const __m256 iw = planeAt(r.wBase, r.wDx, row.wy, fx);
                ze = _mm256_andnot_ps(_mm256_cmp_ps(iw, _mm256_setzero_ps(), _CMP_EQ_OQ), _mm256_div_ps(_mm256_set1_ps(1.0f), iw));
            }
            fog0 = fogFactors(r, ze);
        }
    }
    for (int px = 0; px < row.count; px += 8) {
        const __m256 fx = _mm256_set_m128(_mm256_cvtpd_ps(fxhi), _mm256_cvtpd_ps(fxlo));
        fxlo = _mm256_add_pd(fxlo, eight), fxhi = _mm256_add_pd(fxhi, eight);
        __m256i zvec = _mm256_setzero_si256();
        if (depth) zvec = nextDepths(zl);
        LaneStep step;
        if (!laneStep(row.color, row.depth, row.count, px, tx.zTest || tx.zWrite, tx.zTest, tx.zFunc, zvec, step)) continue;
        auto& [whole, live, mask, oldDepth, dp, cp] = step;
        // The colour, packed.
        __m256i colour;
        __m256 inv = _mm256_setzero_ps();
        if constexpr (Kind == FoggedKind::kPass) {
            __m256i c[4];
            for (int k = 0; k < 4; ++k) c[k] = toBytesV(planeAt(r.cBase[k], r.cDx[k], row.cy[k], fx));
            colour = packChannels(c);
        } else {
            inv = inv0;
            if (!fixedQ) {
                const __m256 q = planeAt(r.qBase, r.qDx, row.qy, fx);
                inv = _mm256_andnot_ps(_mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_EQ_OQ), _mm256_div_ps(_mm256_set1_ps(1.0f), q));
            }
            const __m256 u = _mm256_mul_ps(planeAt(r.sBase, r.sDx, row.sy, fx), inv);
            // The colour's factors: the one colour's, or the interpolated colour's at each pixel.
            __m256i mrb = frb, mga = fga;
            if constexpr (Kind == FoggedKind::kModulate) {
                __m256i m[4];
                for (int k = 0; k < 4; ++k) {
                    const __m256i b = toBytesV(planeAt(r.cBase[k], r.cDx[k], row.cy[k], fx));
                    m[k] = _mm256_add_epi32(b, _mm256_srli_epi32(b, 7));
                }
                mrb = _mm256_or_si256(m[0], _mm256_slli_epi32(m[2], 16));
                mga = _mm256_or_si256(m[1], _mm256_slli_epi32(m[3], 16));
            }
            constexpr bool kModulated = Kind != FoggedKind::kReplace;
            if (held) {
                colour = sampleHeldRowsV<S, kModulated>(tx, u, rows0, heldRows, mrb, mga);
            } else if (fixedV) {
                colour = sampleOnRowsV<S, kModulated>(tx, u, rows0, mrb, mga);
            } else {
                const __m256 v = _mm256_mul_ps(planeAt(r.tBase, r.tDx, row.ty, fx), inv);
                colour = kModulated ? sampleModulatedV<S>(tx, u, v, mrb, mga) : sampleV<S>(tx, u, v);
            }
        }
        // Read before the depths' store: the planes lie whole pages apart (see texturedRow).
        const __m256i old = loadLanes(cp, whole, live);
        if (tx.zWrite) storeLanes(dp, whole, live, oldDepth, zvec, mask);
        // The eye distance: from the depth in an orthographic view, else 1/w.
        __m256i fog = fog0;
        if (!fixedFog) {
            __m256 ze = inv;
            if (r.ortho) {
                const __m256d scale = _mm256_set1_pd(static_cast<f64>(kMaxDepth));
                const __m128i z4lo = _mm256_castsi256_si128(zvec), z4hi = _mm256_extracti128_si256(zvec, 1);
                const __m256 z01 = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtepi32_pd(z4hi), scale)),
                                                   _mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtepi32_pd(z4lo), scale)));
                ze = _mm256_add_ps(_mm256_set1_ps(r.fogNear), _mm256_mul_ps(z01, _mm256_set1_ps(fogSpan)));
            } else if (!sameW) {
                const __m256 iw = planeAt(r.wBase, r.wDx, row.wy, fx);
                ze = _mm256_andnot_ps(_mm256_cmp_ps(iw, _mm256_setzero_ps(), _CMP_EQ_OQ),
                                      _mm256_div_ps(_mm256_set1_ps(1.0f), iw));
            }
            fog = fogFactors(r, ze);
        }
        __m256i out = foggedV(colour, fog, fogRB, fogG);
        // The blends of writePixel, each channel's rounding as the scalar blends round it.
        if constexpr (Blend == RowBlend::kAlpha) out = blendV(out, old);
        else if constexpr (Blend == RowBlend::kAdd) out = _mm256_adds_epu8(out, old);
        else if constexpr (Blend == RowBlend::kInvDst) out = scaleByInverseV(out, old);
        out = _mm256_or_si256(_mm256_and_si256(out, keepOut), setAlpha);
        out = _mm256_or_si256(_mm256_and_si256(out, written), _mm256_andnot_si256(written, old));
        storeLanes(cp, whole, live, old, out, mask);
    }
}

template <FoggedKind Kind, RowBlend Blend>
FoggedRowFn foggedFor(RowSample s) {
    switch (s) {
        case RowSample::kNearestPow2: return foggedRow<Kind, Blend, RowSample::kNearestPow2>;
        case RowSample::kNearestClamp: return foggedRow<Kind, Blend, RowSample::kNearestClamp>;
        case RowSample::kLinearPow2: return foggedRow<Kind, Blend, RowSample::kLinearPow2>;
        default: return foggedRow<Kind, Blend, RowSample::kLinearClamp>;
    }
}

template <FoggedKind Kind>
FoggedRowFn foggedFor(RowBlend blend, RowSample s) {
    switch (blend) {
        case RowBlend::kAlpha: return foggedFor<Kind, RowBlend::kAlpha>(s);
        case RowBlend::kAdd: return foggedFor<Kind, RowBlend::kAdd>(s);
        case RowBlend::kInvDst: return foggedFor<Kind, RowBlend::kInvDst>(s);
        default: return foggedFor<Kind, RowBlend::kNone>(s);
    }
}

}  // namespace

FoggedRowFn plainFoggedRowFn(FoggedKind kind, RowBlend blend, RowSample s) {
    switch (kind) {
        case FoggedKind::kModulateFlat: return foggedFor<FoggedKind::kModulateFlat>(blend, s);
        case FoggedKind::kModulate: return foggedFor<FoggedKind::kModulate>(blend, s);
        case FoggedKind::kReplace: return foggedFor<FoggedKind::kReplace>(blend, s);
        default: return foggedFor<FoggedKind::kPass>(blend, RowSample::kNearestPow2);
    }
}
#endif

}  // namespace gxi
