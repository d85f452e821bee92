// Single-stage rows that form every pixel's texture coordinates and colour
// from the triangle's planes, as spanGeneral does (the same float operations
// in the same order), and blend with the general blend's own rounding. They
// take the triangles whose blend the stepped rows of spanFast lack: stepping
// the coordinates along the row rounds differently, so those triangles
// cannot move to the stepped rows without changing pixels.
#include "sdk/gx/gx_raster_pixels.h"

namespace gxi::raster {
namespace {

// The blends these rows add: the frame buffer's pixel scaled by the inverse
// of the colour (a shadow laid on), and the colour by its own alpha added to
// the pixel.
enum ExactBlend : u8 { kExactInvSrc, kExactAlphaAdd };

inline bool exactBlend(const State& s, ExactBlend* kind) {
    if (s.blendType != GX_BM_BLEND) return false;
    if (s.blendSrc == GX_BL_ZERO && s.blendDst == GX_BL_INVSRCCLR) *kind = kExactInvSrc;
    else if (s.blendSrc == GX_BL_SRCALPHA && s.blendDst == GX_BL_ONE) *kind = kExactAlphaAdd;
    else return false;
    return true;
}

// Source alpha and one: each channel's rounded (c * a + d * 255) / 255, held at 255.
inline u32 blendAlphaAdd(u32 c, u32 d) {
    const u32 a = c >> 24;
    u32 out = 0;
    for (int sh = 0; sh < 32; sh += 8)
        out |= std::min<u32>(div255(((c >> sh) & 255) * a + ((d >> sh) & 255) * 255), 255) << sh;
    return out;
}

// How the stage forms the colour: the texture modulated by one colour over
// the triangle or by the interpolated one, or the texture alone.
enum ExactKind : u8 { kExactModulateFlat, kExactModulate, kExactReplace };

template <ExactKind Kind, ExactBlend Blend, SampleKind S>
void spanExact(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow) {
    const StageProg& P = T.prog[0];
    const Sampler& smp = P.sampler;
    const Plane* tp = T.tex[P.coord];
    const Plane* cp = T.col[P.ras < 0 ? 0 : P.ras];
    const f32 fy = static_cast<f32>(py) + 0.5f - T.y0;
    // Plane::at adds the row's term last; it is the same along the row.
    const f32 sy = tp[0].dy * fy, ty = tp[1].dy * fy, qy = tp[2].dy * fy;
    f32 cy[4];
    for (int i = 0; i < 4; ++i) cy[i] = cp[i].dy * fy;
    const u32 fc = T.flatColor;
    u32 mod[4];
    for (int i = 0; i < 4; ++i) mod[i] = ((fc >> (8 * i)) & 255) + (((fc >> (8 * i)) & 255) >> 7);
    // What writePixel keeps of the frame buffer's pixel and sets of its alpha.
    const State& s = *T.st;
    const u32 mask = (s.colorUpdate ? 0x00FFFFFFu : 0u) | (s.alphaUpdate ? 0xFF000000u : 0u);
    const u32 keepOut = s.dstAlphaEnable ? 0x00FFFFFFu : ~0u;
    const u32 setAlpha = s.dstAlphaEnable ? u32(s.dstAlpha) << 24 : 0u;
    const bool zTest = T.zTest, zWrite = T.zWrite;
    const u8 zFunc = T.zFunc;
    DepthStep zs(T, py, xa);
    for (int px = xa; px < xb; ++px, zs.z += zs.dz) {
        const u32 z = zs.value();
        if (zTest && !depthPass(zFunc, z, drow[px])) continue;
        const f32 fx = static_cast<f32>(static_cast<f64>(px) + 0.5 - T.x0);
        const f32 tq = tp[2].base + tp[2].dx * fx + qy;
        const f32 inv = tq != 0.0f ? 1.0f / tq : 0.0f;
        const f32 tu = (tp[0].base + tp[0].dx * fx + sy) * inv, tv = (tp[1].base + tp[1].dx * fx + ty) * inv;
        const u32 texel = smp.template sampleAs<S>(tu, tv);
        u32 color;
        if constexpr (Kind == kExactReplace) {
            color = texel;
        } else {
            u32 m[4];
            if constexpr (Kind == kExactModulateFlat) {
                for (int i = 0; i < 4; ++i) m[i] = mod[i];
            } else {
                for (int i = 0; i < 4; ++i) {
                    const u32 r = static_cast<u32>(toByte(cp[i].base + cp[i].dx * fx + cy[i]));
                    m[i] = r + (r >> 7);
                }
            }
            color = (((texel & 255) * m[0]) >> 8) | ((((texel >> 8) & 255) * m[1]) >> 8) << 8 |
                    ((((texel >> 16) & 255) * m[2]) >> 8) << 16 | (((texel >> 24) * m[3]) >> 8) << 24;
        }
        if (zWrite) drow[px] = z;
        const u32 d = crow[px];
        u32 out;
        if constexpr (Blend == kExactInvSrc) out = blendByInverse(d, color);
        else out = blendAlphaAdd(color, d);
        crow[px] = (((out & keepOut) | setAlpha) & mask) | (d & ~mask);
    }
}

template <ExactKind Kind, ExactBlend Blend>
SpanFn exactSpanFor(SampleKind sk) {
    switch (sk) {
        case kNearestPow2: return spanExact<Kind, Blend, kNearestPow2>;
        case kNearestClamp: return spanExact<Kind, Blend, kNearestClamp>;
        case kNearestAny: return spanExact<Kind, Blend, kNearestAny>;
        case kLinearPow2: return spanExact<Kind, Blend, kLinearPow2>;
        case kLinearClamp: return spanExact<Kind, Blend, kLinearClamp>;
        default: return spanExact<Kind, Blend, kLinearAny>;
    }
}

template <ExactKind Kind>
SpanFn exactSpanFor(ExactBlend blend, SampleKind sk) {
    return blend == kExactInvSrc ? exactSpanFor<Kind, kExactInvSrc>(sk) : exactSpanFor<Kind, kExactAlphaAdd>(sk);
}

// A row of an exact triangle with a vector routine: its start as spanExact
// forms it. Short rows stay scalar, as the specialised rows' do.
void spanExactVector(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow) {
    if (xb - xa < kVectorRowMin) {
        T.shortRow(T, py, xa, xb, crow, drow);
        return;
    }
    const Plane* tp = T.tex[T.prog[0].coord];
    const f32 fy = static_cast<f32>(py) + 0.5f - T.y0;
    ExactRowStart r;
    r.color = crow + xa, r.depth = drow + xa, r.count = xb - xa;
    r.z = DepthStep(T, py, xa).z;
    r.fx = static_cast<f64>(xa) + 0.5 - T.x0;
    r.sy = tp[0].dy * fy, r.ty = tp[1].dy * fy, r.qy = tp[2].dy * fy;
    T.exactRows(T.exactConst, r);
}

// The vector routine for a shadow laid on by a texture of one colour, if this
// machine has one: filled in with what its rows share.
SpanFn exactVectorSpan(Triangle& T, const State& s, SpanFn scalar) {
    RowSample rs;
    switch (sampleKind(T.prog[0].sampler)) {
        case kNearestPow2: rs = RowSample::kNearestPow2; break;
        case kNearestClamp: rs = RowSample::kNearestClamp; break;
        case kLinearPow2: rs = RowSample::kLinearPow2; break;
        case kLinearClamp: rs = RowSample::kLinearClamp; break;
        default: return scalar;
    }
    if (!vectorRows() || !(T.exactRows = exactRowFn(rs))) return scalar;
    fillRowConst(T);
    ExactRows& c = T.exactConst;
    c.tex = T.rowConst;
    const Plane* tp = T.tex[T.prog[0].coord];
    c.sBase = tp[0].base, c.sDx = tp[0].dx, c.tBase = tp[1].base, c.tDx = tp[1].dx;
    c.qBase = tp[2].base, c.qDx = tp[2].dx;
    c.mask = (s.colorUpdate ? 0x00FFFFFFu : 0u) | (s.alphaUpdate ? 0xFF000000u : 0u);
    c.keepOut = s.dstAlphaEnable ? 0x00FFFFFFu : ~0u;
    c.setAlpha = s.dstAlphaEnable ? u32(s.dstAlpha) << 24 : 0u;
    T.shortRow = scalar;
    return spanExactVector;
}

}  // namespace

// The exact row routine for a single-stage triangle whose stage program is
// filled in, or null where only the table-driven loop draws it (fog, an
// alpha test, more stages, a stage set by hand, a mipmapped texture, or a
// blend these rows do not have). A triangle of one colour has it in
// T.flatColor.
SpanFn exactSpan(Triangle& T, const State& s) {
    const TevStage& st0 = s.stage[0];
    ExactBlend blend;
    if (T.numStages != 1 || s.fogType != GX_FOG_NONE || !T.alphaAlways || st0.preset < 0 || !exactBlend(s, &blend))
        return nullptr;
    const StageProg& P = T.prog[0];
    if (P.coord < 0 || !P.sampler.tx || P.sampler.mip) return nullptr;
    const SampleKind sk = sampleKind(P.sampler);
    if (st0.preset == GX_REPLACE) return exactSpanFor<kExactReplace>(blend, sk);
    if (st0.preset != GX_MODULATE || P.ras < 0) return nullptr;
    const Plane* cp = T.col[P.ras];
    bool flat = true;
    for (int k = 0; k < 4 && flat; ++k) flat = cp[k].dx == 0.0f && cp[k].dy == 0.0f;
    if (!flat) return exactSpanFor<kExactModulate>(blend, sk);
    // base + 0 x + 0 y is the base itself.
    T.flatColor = 0;
    for (int k = 0; k < 4; ++k) T.flatColor |= static_cast<u32>(toByte(cp[k].base)) << (8 * k);
    const SpanFn scalar = exactSpanFor<kExactModulateFlat>(blend, sk);
    return blend == kExactInvSrc ? exactVectorSpan(T, s, scalar) : scalar;
}

}  // namespace gxi::raster
