#pragma once
// The specialised rows of single-stage triangles without fog, alpha test or
// masks, as templates of their kind, blend, colour, sampling and 1/w. Each
// blend's routines are built in a file of their own (gx_raster_fast_*.cpp),
// so they compile side by side.
#include "sdk/gx/gx_raster_pixels.h"

namespace gxi::raster {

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

#if defined(__SSE2__) && defined(__x86_64__)
// Pixels [px, xb) of a row of one colour written over the frame buffer's,
// depths in range (no holding), four at a time while four are left: each
// pixel's depth, test and writes as spanFastRow's loop forms them (no pixel
// of a row reads another's). px and zz end where that loop takes over.
[[gnu::always_inline]] inline void flatRowBy4(int& px, int xb, s64& zz, s64 dz, u32 colour, bool zTest, bool zWrite,
                                              u8 zFunc, u32* crow, u32* drow) {
    if (xb - px < 4) return;
    const __m128i all = _mm_set1_epi32(-1), none = _mm_setzero_si128();
    // depthPass's bits (less, equal, greater) as masks; without a test every pixel passes.
    const __m128i less = zFunc & 1 ? all : none, equal = zFunc & 2 ? all : none, greater = zFunc & 4 ? all : none;
    const __m128i any = zTest ? none : all, keepDepth = zWrite ? none : all;
    const __m128i fill = _mm_set1_epi32(static_cast<int>(colour));
    // Each pixel's 16.16 depth (in range: not negative, so a logical shift takes its whole part).
    __m128i z01 = _mm_set_epi64x(zz + dz, zz), z23 = _mm_set_epi64x(zz + 3 * dz, zz + 2 * dz);
    const __m128i step = _mm_set1_epi64x(4 * dz);
    for (; xb - px >= 4; px += 4) {
        const __m128 lo = _mm_castsi128_ps(_mm_srli_epi64(z01, 16)), hi = _mm_castsi128_ps(_mm_srli_epi64(z23, 16));
        const __m128i z = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
        __m128i* const dp = reinterpret_cast<__m128i*>(drow + px);
        __m128i* const cp = reinterpret_cast<__m128i*>(crow + px);
        // Depths are 24-bit: signed compares order them.
        const __m128i d = _mm_loadu_si128(dp);
        const __m128i pass = _mm_or_si128(
            any, _mm_or_si128(_mm_or_si128(_mm_and_si128(less, _mm_cmpgt_epi32(d, z)), _mm_and_si128(equal, _mm_cmpeq_epi32(z, d))),
                              _mm_and_si128(greater, _mm_cmpgt_epi32(z, d))));
        const __m128i written = _mm_andnot_si128(keepDepth, pass);
        _mm_storeu_si128(dp, _mm_or_si128(_mm_and_si128(written, z), _mm_andnot_si128(written, d)));
        const __m128i c = _mm_loadu_si128(cp);
        _mm_storeu_si128(cp, _mm_or_si128(_mm_and_si128(pass, fill), _mm_andnot_si128(pass, c)));
        z01 = _mm_add_epi64(z01, step), z23 = _mm_add_epi64(z23, step);
    }
    zz = _mm_cvtsi128_si64(z01);
}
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
#if defined(__SSE2__) && defined(__x86_64__)
    if constexpr (Kind == kFastPass && Flat && Blend == kBlendNone)
        if (zInRange) flatRowBy4(xa, xb, zz, dz, fc, zTest, zWrite, zFunc, crow, drow);
#endif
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
inline void spanVectorRow(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow) {
    const f32 fy = static_cast<f32>(py) + 0.5f - T.y0;
    const f32 fx0 = static_cast<f32>(static_cast<f64>(xa) + 0.5 - T.x0);
    RowStart r;
    r.color = crow + xa, r.depth = drow + xa, r.count = xb - xa;
    r.z = DepthStep(T, py, xa).z;
    // Rows of the colour alone (no coordinates) read no 1/w.
    const int coord = T.prog[0].coord;
    if (coord >= 0) {
        r.iw = T.invW.at(fx0, fy);
        r.w = r.iw != 0.0f ? 1.0f / r.iw : 0.0f;
        r.s = T.tex[coord][0].at(fx0, fy), r.t = T.tex[coord][1].at(fx0, fy);
    }
    if (T.numColors > 0 && T.rowConst.rowColours) {
        // The colour's channels where the row starts, as spanFast takes them
        // (rows of one colour read none).
        for (int k = 0; k < 4; ++k) {
            ColorStep c;
            c.init(T.col[0][k], fx0, fy);
            r.c[k] = c.v;
        }
    }
    T.rows(T.rowConst, r);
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
    const bool readDepth = T.zTest;
    for (int i = 0; i < n; ++i) {
        if (!T.rows || r[i].xb - r[i].xa < kVectorRowMin) {
            // The lanes draw the queued rows later: their lines are asked for now.
            prefetchRow(r[i], color, depth, readDepth);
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
    const bool readDepth = T.zTest;
    for (int i = 0; i < n; ++i) {
        if (i + 1 < n) prefetchRow(r[i + 1], color, depth, readDepth);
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

}  // namespace gxi::raster
