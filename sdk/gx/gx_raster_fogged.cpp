// Single-stage rows under fog.
#include "sdk/gx/gx_raster_pixels.h"

namespace gxi::raster {
namespace {

// Single-stage rows under fog: the colour formed as spanExact forms it (the
// untextured colour as the table-driven loop rounds it), then fogged,
// blended and masked as writePixel does, step for step. Fog takes the
// specialised rows' triangles out of their stepped rows; these keep them off
// the table-driven loop.
enum FogKind : u8 { kFogModulateFlat, kFogModulate, kFogReplace, kFogPass };

// writePixel's blend of a colour already fogged, for the blends fastBlend names.
template <BlendKind Blend>
inline u32 blendAsGeneral(const s32 c[4], u32 d) {
    if constexpr (Blend == kBlendNone) {
        return pack(c);
    } else {
        u32 out = 0;
        for (int i = 0; i < 4; ++i) {
            const u32 dc = (d >> (8 * i)) & 255, cc = static_cast<u32>(c[i]);
            u32 v;
            if constexpr (Blend == kBlendAlpha) v = cc * static_cast<u32>(c[3]) + dc * static_cast<u32>(255 - c[3]);
            else if constexpr (Blend == kBlendAdd) v = cc * 255 + dc * 255;
            else v = cc * (255 - dc);
            v = div255(v);
            out |= (v > 255 ? 255 : v) << (8 * i);
        }
        return out;
    }
}

// Whether a plane is the 1/w plane bit for bit: its values at every pixel
// are then 1/w's, and so are their reciprocals.
inline bool sameAsInvW(const Triangle& T, const Plane& p) { return std::memcmp(&p, &T.invW, sizeof(Plane)) == 0; }

typedef f32 FogLanes __attribute__((vector_size(16)));

// fogFactor256's share of 1 before its curve, four pixels at a time (the same
// float operations, each lane as the scalar one).
inline FogLanes fogShare(const State& s, FogLanes ze) {
    const f32 range = s.fogEnd - s.fogStart;
    FogLanes f;
    if (range != 0.0f) {
        f = (ze - s.fogStart) / range;
    } else {
        const FogLanes one = {1, 1, 1, 1}, zero = {0, 0, 0, 0};
        f = ze >= s.fogEnd ? one : zero;
    }
    const FogLanes zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    f = f > 0.0f ? f : zero;  // a lane that is not a number fails the compare, as !(f > 0) holds for it
    return f > 1.0f ? one : f;
}

// The rest of fogFactor256 from its share f (held to 0..1).
inline int fogCurve(u8 type, f32 f) {
    auto expo = [](f32 x) { return kFog.v[static_cast<int>(x * 256.0f + 0.5f)]; };
    switch (type) {
        case GX_FOG_LIN: break;
        case GX_FOG_EXP: f = 1.0f - expo(f); break;
        case GX_FOG_EXP2: f = 1.0f - expo(f * f); break;
        case GX_FOG_REVEXP: f = expo(1.0f - f); break;
        case GX_FOG_REVEXP2: f = expo((1.0f - f) * (1.0f - f)); break;
        default: return 0;
    }
    return static_cast<int>(f * 256.0f + 0.5f);
}

template <FogKind Kind, BlendKind Blend, SampleKind S>
void spanFogged(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow) {
    const StageProg& P = T.prog[0];
    const Sampler& smp = P.sampler;
    constexpr bool kTextured = Kind != kFogPass;
    const Plane* tp = kTextured ? T.tex[P.coord] : nullptr;
    const Plane* cp = T.col[P.ras < 0 ? 0 : P.ras];
    const f32 fy = static_cast<f32>(py) + 0.5f - T.y0;
    f32 sy = 0, ty = 0, qy = 0;
    if constexpr (kTextured) sy = tp[0].dy * fy, ty = tp[1].dy * fy, qy = tp[2].dy * fy;
    f32 cy[4];
    for (int i = 0; i < 4; ++i) cy[i] = cp[i].dy * fy;
    const f32 wy = T.invW.dy * fy;
    const u32 fc = T.flatColor;
    u32 mod[4];
    for (int i = 0; i < 4; ++i) mod[i] = ((fc >> (8 * i)) & 255) + (((fc >> (8 * i)) & 255) >> 7);
    const State& s = *T.st;
    const bool ortho = s.ortho;
    const bool qIsW = kTextured && T.foggedConst.qIsW;
    const u8 fogType = s.fogType;
    const s32 fogR = s.fogColor.r, fogG = s.fogColor.g, fogB = s.fogColor.b;
    const u32 mask = (s.colorUpdate ? 0x00FFFFFFu : 0u) | (s.alphaUpdate ? 0xFF000000u : 0u);
    const u32 keepOut = s.dstAlphaEnable ? 0x00FFFFFFu : ~0u;
    const u32 setAlpha = s.dstAlphaEnable ? u32(s.dstAlpha) << 24 : 0u;
    const bool zTest = T.zTest, zWrite = T.zWrite;
    const u8 zFunc = T.zFunc;
    const FogLanes zero = {0, 0, 0, 0};
    DepthStep zs(T, py, xa);
    for (int px0 = xa; px0 < xb; px0 += 4) {
        // Four pixels' coordinates and fog shares at once: their divisions are most of a pixel's work.
        FogLanes fx, tu = zero, tv = zero, share, inv = zero;
        for (int i = 0; i < 4; ++i) fx[i] = static_cast<f32>(static_cast<f64>(px0 + i) + 0.5 - T.x0);
        if constexpr (kTextured) {
            const FogLanes tq = tp[2].base + tp[2].dx * fx + qy;
            inv = tq != 0.0f ? 1.0f / tq : zero;
            tu = (tp[0].base + tp[0].dx * fx + sy) * inv, tv = (tp[1].base + tp[1].dx * fx + ty) * inv;
        }
        if (ortho) {
            FogLanes z01;
            DepthStep at = zs;
            for (int i = 0; i < 4; ++i, at.z += at.dz) z01[i] = static_cast<f32>(static_cast<f64>(at.value()) / kMaxDepth);
            share = fogShare(s, s.fogNear + z01 * (s.fogFar - s.fogNear));
        } else if (qIsW) {
            share = fogShare(s, inv);
        } else {
            const FogLanes iw = T.invW.base + T.invW.dx * fx + wy;
            share = fogShare(s, iw != 0.0f ? 1.0f / iw : zero);
        }
        const int end = std::min(xb - px0, 4);
        for (int i = 0; i < end; ++i, zs.z += zs.dz) {
            const int px = px0 + i;
            const u32 z = zs.value();
            if (zTest && !depthPass(zFunc, z, drow[px])) continue;
            s32 c[4];
            if constexpr (Kind == kFogPass) {
                for (int k = 0; k < 4; ++k) c[k] = toByte(cp[k].base + cp[k].dx * fx[i] + cy[k]);
            } else {
                const u32 texel = smp.template sampleAs<S>(tu[i], tv[i]);
                if constexpr (Kind == kFogReplace) {
                    for (int k = 0; k < 4; ++k) c[k] = static_cast<s32>((texel >> (8 * k)) & 255);
                } else {
                    for (int k = 0; k < 4; ++k) {
                        u32 m;
                        if constexpr (Kind == kFogModulateFlat) {
                            m = mod[k];
                        } else {
                            const u32 r = static_cast<u32>(toByte(cp[k].base + cp[k].dx * fx[i] + cy[k]));
                            m = r + (r >> 7);
                        }
                        c[k] = static_cast<s32>((((texel >> (8 * k)) & 255) * m) >> 8);
                    }
                }
            }
            if (zWrite) drow[px] = z;
            const int f = fogCurve(fogType, share[i]);
            c[0] = (c[0] * (256 - f) + fogR * f) >> 8;
            c[1] = (c[1] * (256 - f) + fogG * f) >> 8;
            c[2] = (c[2] * (256 - f) + fogB * f) >> 8;
            const u32 d = crow[px];
            const u32 out = blendAsGeneral<Blend>(c, d);
            crow[px] = (((out & keepOut) | setAlpha) & mask) | (d & ~mask);
        }
    }
}

template <FogKind Kind, BlendKind Blend>
SpanFn foggedSpanFor(SampleKind sk) {
    if constexpr (Kind == kFogPass) {
        (void)sk;
        return spanFogged<Kind, Blend, kNearestAny>;
    } else {
        switch (sk) {
            case kNearestPow2: return spanFogged<Kind, Blend, kNearestPow2>;
            case kNearestClamp: return spanFogged<Kind, Blend, kNearestClamp>;
            case kNearestAny: return spanFogged<Kind, Blend, kNearestAny>;
            case kLinearPow2: return spanFogged<Kind, Blend, kLinearPow2>;
            case kLinearClamp: return spanFogged<Kind, Blend, kLinearClamp>;
            default: return spanFogged<Kind, Blend, kLinearAny>;
        }
    }
}

template <FogKind Kind>
SpanFn foggedSpanFor(BlendKind blend, SampleKind sk) {
    switch (blend) {
        case kBlendNone: return foggedSpanFor<Kind, kBlendNone>(sk);
        case kBlendAlpha: return foggedSpanFor<Kind, kBlendAlpha>(sk);
        case kBlendAdd: return foggedSpanFor<Kind, kBlendAdd>(sk);
        default: return foggedSpanFor<Kind, kBlendInvDst>(sk);
    }
}

// A row of a fogged triangle with a vector routine: its start as spanFogged
// forms it. Rows shorter than Shortest stay scalar. Fogged pixels cost
// several times the specialised rows' (the divisions, the fog), so even short
// rows gain from eight lanes; a textured row of one to three pixels takes as
// many instructions either way, and its lanes' masked loads and stores cost
// more.
template <int Shortest>
void spanFoggedVector(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow) {
    if (xb - xa < Shortest) {
        T.shortRow(T, py, xa, xb, crow, drow);
        return;
    }
    const StageProg& P = T.prog[0];
    const f32 fy = static_cast<f32>(py) + 0.5f - T.y0;
    FoggedRowStart r;
    r.color = crow + xa, r.depth = drow + xa, r.count = xb - xa;
    r.z = DepthStep(T, py, xa).z;
    r.fx = static_cast<f64>(xa) + 0.5 - T.x0;
    r.sy = r.ty = r.qy = 0.0f;
    if (P.coord >= 0) {
        const Plane* tp = T.tex[P.coord];
        r.sy = tp[0].dy * fy, r.ty = tp[1].dy * fy, r.qy = tp[2].dy * fy;
    }
    for (int k = 0; k < 4; ++k) r.cy[k] = 0.0f;
    if (P.ras >= 0) {
        const Plane* cp = T.col[P.ras];
        for (int k = 0; k < 4; ++k) r.cy[k] = cp[k].dy * fy;
    }
    r.wy = T.invW.dy * fy;
    T.foggedRows(T.foggedConst, r);
}

// The vector routine for a fogged triangle of one kind, if this machine has
// one: filled in with what its rows share.
SpanFn foggedVectorSpan(Triangle& T, const State& s, SpanFn scalar, FoggedKind kind, BlendKind blend) {
    if (!vectorRows()) return scalar;
    RowSample rs = RowSample::kNearestPow2;
    if (kind != FoggedKind::kPass) {
        switch (sampleKind(T.prog[0].sampler)) {
            case kNearestPow2: rs = RowSample::kNearestPow2; break;
            case kNearestClamp: rs = RowSample::kNearestClamp; break;
            case kLinearPow2: rs = RowSample::kLinearPow2; break;
            case kLinearClamp: rs = RowSample::kLinearClamp; break;
            default: return scalar;
        }
    }
    const RowBlend rb = blend == kBlendAlpha ? RowBlend::kAlpha
                        : blend == kBlendAdd ? RowBlend::kAdd
                        : blend == kBlendInvDst ? RowBlend::kInvDst
                                                : RowBlend::kNone;
    if (!(T.foggedRows = foggedRowFn(kind, rb, rs))) return scalar;
    fillRowConst(T);
    FoggedRows& c = T.foggedConst;
    c.tex = T.rowConst;
    const StageProg& P = T.prog[0];
    c.sBase = c.sDx = c.tBase = c.tDx = c.qBase = c.qDx = 0.0f;
    if (P.coord >= 0) {
        const Plane* tp = T.tex[P.coord];
        c.sBase = tp[0].base, c.sDx = tp[0].dx, c.tBase = tp[1].base, c.tDx = tp[1].dx;
        c.qBase = tp[2].base, c.qDx = tp[2].dx;
    }
    for (int k = 0; k < 4; ++k) c.cBase[k] = c.cDx[k] = 0.0f;
    if (P.ras >= 0)
        for (int k = 0; k < 4; ++k) c.cBase[k] = T.col[P.ras][k].base, c.cDx[k] = T.col[P.ras][k].dx;
    c.wBase = T.invW.base, c.wDx = T.invW.dx;
    c.fogType = s.fogType, c.ortho = s.ortho;
    c.fogStart = s.fogStart, c.fogEnd = s.fogEnd, c.fogNear = s.fogNear, c.fogFar = s.fogFar;
    c.fogColor[0] = s.fogColor.r, c.fogColor[1] = s.fogColor.g, c.fogColor[2] = s.fogColor.b;
    c.fogTable = kFog.v;
    c.mask = (s.colorUpdate ? 0x00FFFFFFu : 0u) | (s.alphaUpdate ? 0xFF000000u : 0u);
    c.keepOut = s.dstAlphaEnable ? 0x00FFFFFFu : ~0u;
    c.setAlpha = s.dstAlphaEnable ? u32(s.dstAlpha) << 24 : 0u;
    T.shortRow = scalar;
    return kind == FoggedKind::kPass ? spanFoggedVector<1> : spanFoggedVector<4>;
}

}  // namespace

// The fogged row routine for a single-stage triangle whose stage program is
// filled in, or null where only the table-driven loop draws it (no fog, an
// alpha test, more stages, a stage set by hand, a mipmapped texture, no
// colour to pass or modulate by, or a blend fastBlend lacks).
SpanFn foggedSpan(Triangle& T, const State& s) {
    const TevStage& st0 = s.stage[0];
    BlendKind blend;
    if (T.numStages != 1 || s.fogType == GX_FOG_NONE || !T.alphaAlways || st0.preset < 0 || !fastBlend(s, &blend))
        return nullptr;
    // Fog needs the eye distance: the table-driven loop forms it from 1/w only where it has it.
    if (!s.ortho && !T.needW) return nullptr;
    const StageProg& P = T.prog[0];
    T.foggedConst.qIsW = P.coord >= 0 && sameAsInvW(T, T.tex[P.coord][2]);
    if (st0.preset == GX_PASSCLR)
        return P.ras < 0 ? nullptr
                         : foggedVectorSpan(T, s, foggedSpanFor<kFogPass>(blend, kNearestAny), FoggedKind::kPass, blend);
    if (P.coord < 0 || !P.sampler.tx || P.sampler.mip) return nullptr;
    const SampleKind sk = sampleKind(P.sampler);
    if (st0.preset == GX_REPLACE)
        return foggedVectorSpan(T, s, foggedSpanFor<kFogReplace>(blend, sk), FoggedKind::kReplace, blend);
    if (st0.preset != GX_MODULATE || P.ras < 0) return nullptr;
    const Plane* cp = T.col[P.ras];
    bool flat = true;
    for (int k = 0; k < 4 && flat; ++k) flat = cp[k].dx == 0.0f && cp[k].dy == 0.0f;
    if (!flat) return foggedVectorSpan(T, s, foggedSpanFor<kFogModulate>(blend, sk), FoggedKind::kModulate, blend);
    T.flatColor = 0;
    for (int k = 0; k < 4; ++k) T.flatColor |= static_cast<u32>(toByte(cp[k].base)) << (8 * k);
    return foggedVectorSpan(T, s, foggedSpanFor<kFogModulateFlat>(blend, sk), FoggedKind::kModulateFlat, blend);
}

}  // namespace gxi::raster
