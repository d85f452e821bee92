// The table-driven shading of any stage set-up (fog, blending, masks, the
// alpha test), and the choice of each triangle's row routine.
#include "sdk/gx/gx_raster_pixels.h"

namespace gxi {
namespace raster {
namespace {

// Returns the weight of the fog colour, 0 to 256. The top is 256, not 255, so that writePixel's
// shift by 8 gives the fog colour exactly at full fog. An unlisted fog type gives 0, which leaves
// the pixel unfogged.
int fogFactor256(const State& s, f32 ze) {
    f32 range = s.fogEnd - s.fogStart;
    // A zero-length fog range would divide by zero, so it becomes a hard step: no fog before
    // fogEnd, full fog from there on.
    f32 f = range != 0.0f ? (ze - s.fogStart) / range : (ze >= s.fogEnd ? 1.0f : 0.0f);
    // The negated test also sends a not-a-number to 0. The clamp must come before the table
    // lookups below, because expo turns 0..1 into an index from 0 to 256.
    f = !(f > 0.0f) ? 0.0f : f > 1.0f ? 1.0f : f;
    auto expo = [](f32 x) { return kFog.v[static_cast<int>(x * 256.0f + 0.5f)]; };
    switch (s.fogType) {
        case GX_FOG_LIN: break;
        case GX_FOG_EXP: f = 1.0f - expo(f); break;
        case GX_FOG_EXP2: f = 1.0f - expo(f * f); break;
        case GX_FOG_REVEXP: f = expo(1.0f - f); break;
        case GX_FOG_REVEXP2: f = expo((1.0f - f) * (1.0f - f)); break;
        default: return 0;
    }
    return static_cast<int>(f * 256.0f + 0.5f);
}

// 2^(k/8) for k = 0..8, by repeated products so no maths library is involved.
struct Log2Table {
    f64 v[9];
    Log2Table() {
        f64 acc = 1.0;
        for (int k = 0; k <= 8; ++k) {
            v[k] = acc;
            acc *= 1.0905077326652576592;  // 2^(1/8)
        }
    }
};
const Log2Table kLog2;

// floor(8 log2 x) for x > 0; very small or not-a-number values give a level far below 0.
int log2Eighths(f64 x) {
    // Written as a negated test so that zero, negatives and not-a-number all leave here, before
    // frexp sees them.
    if (!(x > 1e-30)) return -1 << 12;
    if (x > 1e30) return 1 << 12;
    int e;
    // frexp returns a mantissa in [0.5, 1), so doubling it means the true exponent is e - 1. For x
    // = 3, e is 2 and m is 1.5, which lies between 2^(4/8) and 2^(5/8); k is 4 and the result is 1
    // * 8 + 4 = 12, the floor of 12.68.
    const f64 m = std::frexp(x, &e) * 2.0;  // [1, 2)
    int k = 0;
    while (k < 7 && m >= kLog2.v[k + 1]) ++k;
    return (e - 1) * 8 + k;
}

// Works on whole packed pixels, so alpha goes through the same operation as colour; writePixel
// applies the update masks afterwards. Any value not listed sets all bits.
u32 logicOp(u8 op, u32 s, u32 d) {
    switch (op) {
        case GX_LO_CLEAR: return 0;
        case GX_LO_AND: return s & d;
        case GX_LO_REVAND: return s & ~d;
        case GX_LO_COPY: return s;
        case GX_LO_INVAND: return ~s & d;
        case GX_LO_NOOP: return d;
        case GX_LO_XOR: return s ^ d;
        case GX_LO_OR: return s | d;
        case GX_LO_NOR: return ~(s | d);
        case GX_LO_EQUIV: return ~(s ^ d);
        case GX_LO_INV: return ~d;
        case GX_LO_REVOR: return s | ~d;
        case GX_LO_INVCOPY: return ~s;
        case GX_LO_INVOR: return ~s | d;
        case GX_LO_NAND: return ~(s & d);
        default: return 0xFFFFFFFFu;
    }
}

// One factor code serves both sides: the source factor reads the destination's colour and the
// destination factor reads the source's, which is what isSrc decides. Components must already be
// 0..255, or the unsigned casts would wrap.
inline u32 blendFactor(u8 f, bool isSrc, int comp, const s32 src[4], const s32 dst[4]) {
    switch (f) {
        case GX_BL_ZERO: return 0;
        case GX_BL_ONE: return 255;
        case GX_BL_SRCCLR: return static_cast<u32>(isSrc ? dst[comp] : src[comp]);
        case GX_BL_INVSRCCLR: return static_cast<u32>(255 - (isSrc ? dst[comp] : src[comp]));
        case GX_BL_SRCALPHA: return static_cast<u32>(src[3]);
        case GX_BL_INVSRCALPHA: return static_cast<u32>(255 - src[3]);
        case GX_BL_DSTALPHA: return static_cast<u32>(dst[3]);
        default: return static_cast<u32>(255 - dst[3]);
    }
}

// Fog, blending, masks: the general frame-buffer write.
void writePixel(const State& s, u32* cp, s32 c[4], f32 eyeW, f64 depth01) {
    // Fog changes c in place and comes before blending, so the blend factors see the fogged
    // colour. Alpha, c[3], is left as it was.
    if (s.fogType != GX_FOG_NONE) {
        // Under an orthographic projection w carries no distance, so eye depth is rebuilt linearly
        // from the 0..1 depth between the near and far fog planes.
        f32 ze = s.ortho ? s.fogNear + static_cast<f32>(depth01) * (s.fogFar - s.fogNear) : eyeW;
        int f = fogFactor256(s, ze);
        const u8* fc = &s.fogColor.r;
        // With c = 200, fog 100 and f = 64 this is (200 * 192 + 100 * 64) >> 8 = 175.
        for (int i = 0; i < 3; ++i) c[i] = (c[i] * (256 - f) + fc[i] * f) >> 8;
    }
    // The old pixel is needed in every mode, since the final masking keeps its protected bits.
    u32 dstPix = *cp;
    s32 dst[4] = {s32(dstPix & 255), s32((dstPix >> 8) & 255), s32((dstPix >> 16) & 255), s32(dstPix >> 24)};
    u32 outPix;
    switch (s.blendType) {
        case GX_BM_BLEND:
            outPix = 0;
            for (int i = 0; i < 4; ++i) {
                u32 v = static_cast<u32>(c[i]) * blendFactor(s.blendSrc, true, i, c, dst) +
                        static_cast<u32>(dst[i]) * blendFactor(s.blendDst, false, i, c, dst);
                v = div255(v);
                // Two full factors can add up to 2 * 255 * 255, about 510 after the division, so
                // the sum is capped before it could spill into the next channel.
                outPix |= (v > 255 ? 255 : v) << (8 * i);
            }
            break;
        case GX_BM_SUBTRACT:
            outPix = 0;
            // Destination minus source, floored at 0; the blend factors play no part in this mode.
            for (int i = 0; i < 4; ++i) outPix |= static_cast<u32>(std::max(dst[i] - c[i], 0)) << (8 * i);
            break;
        case GX_BM_LOGIC: outPix = logicOp(s.logicOp, pack(c), dstPix); break;
        default: outPix = pack(c); break;
    }
    // The constant alpha replaces the result only after blending, so destination-alpha factors
    // still used the stored value. The alpha mask below still decides whether it is written.
    if (s.dstAlphaEnable) outPix = (outPix & 0x00FFFFFFu) | (u32(s.dstAlpha) << 24);
    u32 mask = (s.colorUpdate ? 0x00FFFFFFu : 0u) | (s.alphaUpdate ? 0xFF000000u : 0u);
    *cp = (outPix & mask) | (dstPix & ~mask);
}

// Level of detail in sixteenths at one pixel from the texture coordinate
// planes (s, t, q over w): log2 of the larger texel step along x or y.
int lodSixteenths(const Plane* tp, f32 inv, f32 u, f32 v, f32 texW, f32 texH) {
    // Quotient rule: with u = s/q, the change in u per pixel is (ds - u * dq) / q, and inv is that
    // 1/q. Scaling by the texture size turns it into texels. A step of 2 texels gives r = 4 and 8
    // log2 4 = 16, which is one whole level.
    const f64 dudx = (tp[0].dx - u * tp[2].dx) * inv * texW, dvdx = (tp[1].dx - v * tp[2].dx) * inv * texH;
    const f64 dudy = (tp[0].dy - u * tp[2].dy) * inv * texW, dvdy = (tp[1].dy - v * tp[2].dy) * inv * texH;
    const f64 rx = dudx * dudx + dvdx * dvdx, ry = dudy * dudy + dvdy * dvdy;
    // 16 log2 sqrt(r) = 8 log2 r.
    return log2Eighths(rx > ry ? rx : ry);
}

// Splits a colour input into a row of spanGeneral's input table and a component. Component 3 means
// alpha is spread over all three channels; spanGeneral replaces other values with the channel in
// hand, so prepareStages can pass i = 0 and store one entry per input.
void colorArgSrc(u8 arg, int stage, u8* src, u8* comp, int i) {
    switch (arg) {
        case GX_CC_CPREV: *src = kPrev, *comp = static_cast<u8>(i); break;
        case GX_CC_APREV: *src = kPrev, *comp = 3; break;
        case GX_CC_C0: *src = kReg0, *comp = static_cast<u8>(i); break;
        case GX_CC_A0: *src = kReg0, *comp = 3; break;
        case GX_CC_C1: *src = kReg1, *comp = static_cast<u8>(i); break;
        case GX_CC_A1: *src = kReg1, *comp = 3; break;
        case GX_CC_C2: *src = kReg2, *comp = static_cast<u8>(i); break;
        case GX_CC_A2: *src = kReg2, *comp = 3; break;
        case GX_CC_TEXC: *src = kTex, *comp = static_cast<u8>(i); break;
        case GX_CC_TEXA: *src = kTex, *comp = 3; break;
        case GX_CC_RASC: *src = kRas, *comp = static_cast<u8>(i); break;
        case GX_CC_RASA: *src = kRas, *comp = 3; break;
        case GX_CC_ONE: *src = kOne, *comp = 0; break;
        case GX_CC_HALF: *src = kHalf, *comp = 0; break;
        case GX_CC_KONST: *src = kKonst, *comp = static_cast<u8>(i); break;
        default: *src = kZero, *comp = 0; break;
    }
    (void)stage;
}

// Only a row is needed here, because the alpha combiner reads component 3 of whichever row is
// chosen. Unlisted inputs read as zero.
u8 alphaArgSrc(u8 arg) {
    switch (arg) {
        case GX_CA_APREV: return kPrev;
        case GX_CA_A0: return kReg0;
        case GX_CA_A1: return kReg1;
        case GX_CA_A2: return kReg2;
        case GX_CA_TEXA: return kTex;
        case GX_CA_RASA: return kRas;
        case GX_CA_KONST: return kKonst;
        default: return kZero;
    }
}

inline s32 tevCombine(s32 a, s32 b, s32 c, s32 d, u8 op, u8 bias, u8 scale, bool clamp) {
    // Only a, b and c are cut to 8 bits; d keeps its sign and wider range. A register holding -1
    // therefore reads as 255 in a, but as -1 in d.
    a &= 255, b &= 255, c &= 255;
    // Stretches 0..255 to 0..256 so that c = 255 selects b exactly: (a * 0 + b * 256) >> 8.
    c += c >> 7;
    s32 lerp = (a * (256 - c) + b * c) >> 8;
    s32 v = op == GX_TEV_SUB ? d - lerp : d + lerp;
    // The bias goes in before the scale, so a scale of 2 doubles it too.
    if (bias == GX_TB_ADDHALF) v += 128;
    else if (bias == GX_TB_SUBHALF) v -= 128;
    switch (scale) {
        case GX_CS_SCALE_2: v *= 2; break;
        case GX_CS_SCALE_4: v *= 4; break;
        case GX_CS_DIVIDE_2: v >>= 1; break;
        default: break;
    }
    if (clamp) return v < 0 ? 0 : v > 255 ? 255 : v;
    // Unclamped results keep a signed 11-bit range, so a later stage can still pick up a negative
    // or over-bright value through d.
    return v < -1024 ? -1024 : v > 1023 ? 1023 : v;
}

}  // namespace

// Table-driven shading of one span: any stage set-up, fog, blending, masks.
void spanGeneral(const Triangle& T, int py, int xa, int xb, u32* crow, u32* drow) {
    const State& s = *T.st;
    // Planes are evaluated at pixel centres, relative to the triangle's origin. Depth is stepped
    // in the loop header instead, so that pixels skipped by continue still advance it.
    const f32 fy = static_cast<f32>(py) + 0.5f - T.y0;
    DepthStep zs(T, py, xa);
    for (int px = xa; px < xb; ++px, zs.z += zs.dz) {
        const f32 fx = static_cast<f32>(static_cast<f64>(px) + 0.5 - T.x0);
        const u32 z = zs.value();
        const f64 z01 = static_cast<f64>(z) / kMaxDepth;
        // The depth test never depends on shading, so it runs first; the depth
        // write waits for the alpha test.
        if (T.zTest && !depthPass(T.zFunc, z, drow[px])) continue;
        f32 w = 1.0f;
        if (T.needW) {
            f32 iw = T.invW.at(fx, fy);
            w = iw != 0.0f ? 1.0f / iw : 0.0f;
        }
        // Only the first numColors rows are filled. prepareStages gives a stage a row index only
        // if that colour exists, so the rest are never read.
        s32 ras[2][4];
        for (int c = 0; c < T.numColors; ++c)
            for (int i = 0; i < 4; ++i) ras[c][i] = toByte(T.col[c][i].at(fx, fy));
        s32 in[kNumSrc][4];
        // Rows 0 to 3 are the combiner registers. They are reloaded for each pixel so that one
        // pixel's stage results don't leak into the next.
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < 4; ++i) in[r][i] = s.tevReg[r][i];
        for (int i = 0; i < 4; ++i) in[kOne][i] = 255, in[kHalf][i] = 128, in[kZero][i] = 0;
        for (int n = 0; n < T.numStages; ++n) {
            const StageProg& P = T.prog[n];
            if (P.coord >= 0) {
                const Plane* tp = T.tex[P.coord];
                f32 tq = tp[2].at(fx, fy);
                // A zero q gives inv = 0, which samples at coordinate 0, 0 instead of dividing by
                // zero.
                f32 inv = tq != 0.0f ? 1.0f / tq : 0.0f;
                const f32 tu = tp[0].at(fx, fy) * inv, tv = tp[1].at(fx, fy) * inv;
                u32 texel = P.sampler.mip
                                ? P.sampler.sampleLod(tu, tv, lodSixteenths(tp, inv, tu, tv, P.sampler.fw, P.sampler.fh))
                                : P.sampler.sample(tu, tv);
                in[kTex][0] = texel & 255, in[kTex][1] = (texel >> 8) & 255;
                in[kTex][2] = (texel >> 16) & 255, in[kTex][3] = texel >> 24;
            } else {
                // A stage without a usable texture sees opaque white, so multiplying by the
                // texture changes nothing.
                in[kTex][0] = in[kTex][1] = in[kTex][2] = in[kTex][3] = 255;
            }
            for (int i = 0; i < 4; ++i) in[kRas][i] = P.ras >= 0 ? ras[P.ras][i] : 0;
            for (int i = 0; i < 4; ++i) in[kKonst][i] = P.kc[i];
            const TevStage& st = *P.st;
            // Results wait here until both colour and alpha are done, because the alpha inputs may
            // name the register that the colour result is about to overwrite. Colour and alpha can
            // go to different registers.
            s32 res[4];
            for (int i = 0; i < 3; ++i) {
                const u8* cs = P.cSrc;
                const u8* cc = P.cComp;
                auto arg = [&](int k) { return in[cs[k]][cc[k] == 3 ? 3 : i]; };
                res[i] = tevCombine(arg(0), arg(1), arg(2), arg(3), st.colorOp, st.colorBias, st.colorScale,
                                    st.colorClamp);
            }
            res[3] = tevCombine(in[P.aSrc[0]][3], in[P.aSrc[1]][3], in[P.aSrc[2]][3], in[P.aSrc[3]][3], st.alphaOp,
                                st.alphaBias, st.alphaScale, st.alphaClamp);
            for (int i = 0; i < 3; ++i) in[st.colorOut & 3][i] = res[i];
            in[st.alphaOut & 3][3] = res[3];
        }
        s32 out[4];
        // The pixel comes from the kPrev row, whichever register the last stage wrote. Registers
        // can hold -1024 to 1023, and writePixel's packing and unsigned factors need 0..255.
        for (int i = 0; i < 4; ++i) out[i] = std::clamp(in[kPrev][i], 0, 255);
        // A pixel that fails here leaves both depth and colour untouched.
        if (!T.alphaAlways && !alphaTestWith(s, static_cast<u8>(out[3]))) continue;
        if (T.zWrite) drow[px] = z;
        writePixel(s, &crow[px], out, w, z01);
    }
}

void rowsByCall(const Triangle& T, const RowSpan* r, int n, u32* color, u32* depth) {
    for (int i = 0; i < n; ++i) {
        // Fetches the next row ahead while the current one is shaded; the test keeps it from
        // reading past the last of the n spans.
        if (i + 1 < n) prefetchRow(r[i + 1], color, depth, true);
        T.span(T, r[i].py, r[i].xa, r[i].xb, color + size_t(r[i].py) * kEfbWidth, depth + size_t(r[i].py) * kEfbWidth);
    }
}

// Picks a vector routine for whole rows, or returns null when there is none for this combination.
// Textured kinds read prog[0].sampler, so prepareStages must have bound it first.
TexturedRowFn vectorRowsFor(const Triangle& T, FastKind kind, BlendKind blend, bool flat) {
    if (!vectorRows()) return nullptr;
    if (kind == kFastPass) {
        const RowBlend rb = blend == kBlendAlpha ? RowBlend::kAlpha
                            : blend == kBlendAdd ? RowBlend::kAdd
                            : blend == kBlendInvDst ? RowBlend::kInvDst
                                                    : RowBlend::kNone;
        return colourRowFn(rb, flat);
    }
    // The inverse-destination blend has a vector form only for untextured rows, handled above.
    if (blend == kBlendInvDst) return nullptr;
    RowSample rs;
    switch (sampleKind(T.prog[0].sampler)) {
        case kNearestPow2: rs = RowSample::kNearestPow2; break;
        case kNearestClamp: rs = RowSample::kNearestClamp; break;
        case kLinearPow2: rs = RowSample::kLinearPow2; break;
        case kLinearClamp: rs = RowSample::kLinearClamp; break;
        default: return nullptr;
    }
    const RowBlend rb = blend == kBlendAlpha ? RowBlend::kAlpha : blend == kBlendAdd ? RowBlend::kAdd : RowBlend::kNone;
    // A zero x slope in 1/w means w is constant along a row. Interpolated colour matters only when
    // modulating with a colour that varies.
    return texturedRowFn(kind == kFastReplace, rb, rs, T.invW.dx == 0.0f, kind == kFastModulate && !flat);
}

// Turns the run-time blend mode into a template argument, so the choice is made once here and not
// at every pixel.
Spans fastSpan(FastKind kind, BlendKind blend, bool flat, const Sampler& smp, bool affine) {
    const SampleKind sk = sampleKind(smp);
    switch (blend) {
        case kBlendAlpha: return fastSpanFor<kBlendAlpha>(kind, flat, sk, affine);
        case kBlendAdd: return fastSpanFor<kBlendAdd>(kind, flat, sk, affine);
        case kBlendInvDst: return fastSpanFor<kBlendInvDst>(kind, flat, sk, affine);
        default: return fastSpanFor<kBlendNone>(kind, flat, sk, affine);
    }
}

// The span routine for the current state; also fills the stage programs.
SpanFn prepareStages(Triangle& T, const State& s) {
    // The programs are filled before any routine is chosen, since the choices below read them.
    // They keep pointers into s, so s must outlive the triangle's shading.
    for (int n = 0; n < T.numStages; ++n) {
        StageProg& P = T.prog[n];
        const TevStage& st = s.stage[n];
        P.st = &st;
        for (int k = 0; k < 4; ++k) {
            colorArgSrc(st.colorIn[k], n, &P.cSrc[k], &P.cComp[k], 0);
            P.aSrc[k] = alphaArgSrc(st.alphaIn[k]);
        }
        for (int i = 0; i < 3; ++i) {
            u8 sel = st.kcsel;
            // Selectors below 8 are eighths of full scale: 0 gives 255, 4 gives 127 and 7 gives
            // 31. From 12 to 15 they pick constant colours 0 to 3, and the mask keeps the index
            // within those four.
            P.kc[i] = sel < 8 ? (8 - sel) * 255 / 8 : (&s.kcolor[(sel - 12) & 3].r)[i];
        }
        P.kc[3] = st.kasel < 8 ? (8 - st.kasel) * 255 / 8 : s.kcolor[(st.kasel - 12) & 3].a;
        // Both the map and the coordinate set must exist; otherwise -1 marks the stage as
        // untextured and the sampler is not bound.
        P.coord = (st.map < GX_MAX_TEXMAP && st.coord < T.numTex) ? st.coord : -1;
        if (P.coord >= 0) P.sampler.bind(s.texmap[st.map]);
        P.ras = -1;
        if (st.chan == GX_COLOR0A0 || st.chan == GX_COLOR0 || st.chan == GX_ALPHA0) P.ras = T.numColors > 0 ? 0 : -1;
        else if (st.chan == GX_COLOR1A1 || st.chan == GX_COLOR1 || st.chan == GX_ALPHA1) P.ras = T.numColors > 1 ? 1 : -1;
    }
    // The specialised routines get the first say, and null means they don't cover this state. They
    // come before the plain-write test, which would turn away any fogged state.
    if (const SpanFn exact = exactSpan(T, s)) return exact;
    if (const SpanFn fogged = foggedSpan(T, s)) return fogged;
    const TevStage& st0 = s.stage[0];
    const bool plainWrite = s.fogType == GX_FOG_NONE && T.alphaAlways && !s.dstAlphaEnable && s.colorUpdate &&
                            s.alphaUpdate;
    BlendKind blend;
    // The single-stage routines need one preset stage, a supported blend and a plain write.
    // fastBlend fills in blend, which is read only once this test has let the state through.
    if (T.numStages != 1 || !plainWrite || !fastBlend(s, &blend) || st0.preset < 0) return spanGeneral;
    const StageProg& P = T.prog[0];
    // Mipmapped textures and other coordinate types are left to spanGeneral, which picks the level
    // of detail and divides by q per pixel.
    const bool texOk = P.coord >= 0 && s.texGen[P.coord].type == GX_TG_MTX2x4 && P.sampler.tx && !P.sampler.mip;
    const bool colOk = P.ras == 0;
    const bool affine = T.invW.dx == 0.0f;
    switch (st0.preset) {
        case GX_MODULATE:
            // A preset whose texture or colour requirement isn't met breaks out to spanGeneral, so
            // a failed check costs speed and not correctness.
            if (texOk && colOk) return fastSpan(kFastModulate, blend, false, P.sampler, affine).one;
            break;
        case GX_REPLACE:
            if (texOk) return fastSpan(kFastReplace, blend, false, P.sampler, affine).one;
            break;
        case GX_PASSCLR:
            if (colOk) return fastSpan(kFastPass, blend, false, P.sampler, affine).one;
            break;
        default: break;
    }
    return spanGeneral;
}

bool alphaTestWith(const State& s, u8 alpha) {
    bool t0 = compare(s.alphaComp0, alpha, s.alphaRef0), t1 = compare(s.alphaComp1, alpha, s.alphaRef1);
    switch (s.alphaOp) {
        case GX_AOP_AND: return t0 && t1;
        case GX_AOP_OR: return t0 || t1;
        case GX_AOP_XOR: return t0 != t1;
        // The remaining operator is the inverse of XOR: it passes when both comparisons agree,
        // including when both fail.
        default: return t0 == t1;
    }
}

}  // namespace raster

// Tests against the current global state, while spanGeneral uses the state held by its triangle.
bool alphaTest(u8 alpha) { return raster::alphaTestWith(state(), alpha); }

}  // namespace gxi
