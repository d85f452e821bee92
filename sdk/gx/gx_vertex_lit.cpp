// Lit vertices in lanes, for the indexed batches: the lighting of a vertex
// (its normal, each light's direction, distance and attenuation) dominates
// the vertex work, and every step of it is an operation that four lanes do
// with the one-vertex path's rounding (products, sums, quotients, square
// roots and comparisons; none fused).
#include "sdk/gx/gx_vertex_lit.h"

#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace gxi {
namespace {

typedef s32 Mask4 __attribute__((vector_size(16)));

inline ClipLanes splat(f32 v) { return ClipLanes{v, v, v, v}; }

inline ClipLanes sqrtLanes(ClipLanes v) {
#if defined(__SSE2__)
    return _mm_sqrt_ps(v);
#else
    return ClipLanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// What the lanes read of the state, worked out once per change of it.
struct LitPlan {
    u32 version = ~0u;
    bool fit = false;
    int texSet = 0;
    int slot = 0;
    int numLights = 0;
    const GXLightObj* light[8];
    bool diffuse = false, clampDiffuse = false, spot = false;
    bool ambFromVertex = false, matFromVertex = false, alphaFromVertex = false;
};
LitPlan gLit;

void planLit() {
    const State& s = state();
    LitPlan& p = gLit;
    p.version = gStateVersion;
    const Channel& c = s.chan[0];
    const Channel& a = s.chan[2];
    p.fit = !s.desc[GX_VA_PNMTXIDX] && s.numChans == 1 && c.enable && !a.enable && s.numTexGens <= 1;
    if (s.numTexGens == 1) {
        const TexGen& g = s.texGen[0];
        p.fit = p.fit && !s.desc[GX_VA_TEX0MTXIDX] && g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7;
        p.texSet = g.src - GX_TG_TEX0;
    }
    if (!p.fit) return;
    p.slot = s.currentMtx / 3;
    if (p.slot > 9) p.slot = 0;
    p.numLights = 0;
    for (int l = 0; l < 8; ++l)
        if (c.lightMask & (1u << l)) p.light[p.numLights++] = &s.lights[l];
    p.diffuse = c.diffFn != GX_DF_NONE;
    p.clampDiffuse = c.diffFn == GX_DF_CLAMP;
    p.spot = c.attnFn == GX_AF_SPOT;
    p.ambFromVertex = c.ambSrc == GX_SRC_VTX;
    p.matFromVertex = c.matSrc == GX_SRC_VTX;
    p.alphaFromVertex = a.matSrc == GX_SRC_VTX;
}

inline ClipLanes clamp255(ClipLanes v) {
    const ClipLanes r = v > splat(255.0f) ? splat(255.0f) : v;
    return v < splat(0.0f) ? splat(0.0f) : r;
}

}  // namespace

bool litLanesFit(int& texSet) {
    if (gLit.version != gStateVersion) planLit();
    texSet = gLit.texSet;
    return gLit.fit;
}

void litLanes(const LitLanes& in, const LaneOut& out) {
    const State& s = state();
    const LitPlan& p = gLit;
    const ClipLanes zero = splat(0.0f), one = splat(1.0f);
    // The position through the position matrix to the eye, then the projection.
    const f32(*m)[4] = s.posMtx[p.slot];
    ClipLanes view[3];
    for (int r = 0; r < 3; ++r)
        view[r] = m[r][0] * in.pos[0] + m[r][1] * in.pos[1] + m[r][2] * in.pos[2] + m[r][3] * one;
    ClipLanes clip[4];
    for (int i = 0; i < 4; ++i)
        clip[i] = s.proj[i][0] * view[0] + s.proj[i][1] * view[1] + s.proj[i][2] * view[2] + s.proj[i][3];
    // The normal through the normal matrix, made unit length where it has one.
    const f32(*nm)[3] = s.nrmMtx[p.slot];
    ClipLanes nrm[3];
    for (int i = 0; i < 3; ++i) nrm[i] = nm[i][0] * in.nrm[0] + nm[i][1] * in.nrm[1] + nm[i][2] * in.nrm[2];
    {
        const ClipLanes len = sqrtLanes(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        const Mask4 some = len > zero;
        for (ClipLanes& n : nrm) n = some ? n / len : n;
    }
    // Each light's factor.
    ClipLanes factor[8];
    for (int k = 0; k < p.numLights; ++k) {
        const GXLightObj& lo = *p.light[k];
        const ClipLanes d[3] = {lo.pos[0] - view[0], lo.pos[1] - view[1], lo.pos[2] - view[2]};
        const ClipLanes len = sqrtLanes(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const Mask4 some = len > zero;
        ClipLanes diff = one;
        if (p.diffuse) {
            diff = (d[0] * nrm[0] + d[1] * nrm[1] + d[2] * nrm[2]) / len;
            diff = some ? diff : zero;
            if (p.clampDiffuse) diff = diff < zero ? zero : diff;
        }
        if (p.spot) {
            ClipLanes c = -(d[0] * lo.dir[0] + d[1] * lo.dir[1] + d[2] * lo.dir[2]) / len;
            c = some ? c : zero;
            ClipLanes a = lo.a[0] + lo.a[1] * c + lo.a[2] * c * c;
            const ClipLanes upTo1 = a > one ? one : a;
            a = a > zero ? upTo1 : zero;
            const ClipLanes kd = lo.k[0] + lo.k[1] * len + lo.k[2] * len * len;
            const ClipLanes att = kd > zero ? a / kd : zero;
            diff = diff * att;
        }
        factor[k] = diff;
    }
    const Channel& ch = s.chan[0];
    ClipLanes colour[4];
    for (int i = 0; i < 3; ++i) {
        const ClipLanes mat = p.matFromVertex ? in.clr[i] : splat(static_cast<f32>((&ch.mat.r)[i]));
        ClipLanes light = p.ambFromVertex ? in.clr[i] : splat(static_cast<f32>((&ch.amb.r)[i]));
        for (int k = 0; k < p.numLights; ++k) light = light + factor[k] * static_cast<f32>((&p.light[k]->color.r)[i]);
        colour[i] = clamp255(mat * clamp255(light) / 255.0f);
    }
    colour[3] = p.alphaFromVertex ? in.clr[3] : splat(static_cast<f32>(s.chan[2].mat.a));
    // The one coordinate generation, from the vertex's set: through a texture
    // matrix, or passed as it is.
    ClipLanes tex[3] = {in.tex[0], in.tex[1], one};
    if (s.numTexGens == 1) {
        const TexGen& g = s.texGen[0];
        if (g.mtx >= GX_TEXMTX0 && g.mtx < GX_IDENTITY) {
            const f32(*t)[4] = s.texMtx[(g.mtx - 30) / 3];
            ClipLanes res[3];
            for (int r = 0; r < 3; ++r) res[r] = t[r][0] * in.tex[0] + t[r][1] * in.tex[1] + t[r][2] * one + t[r][3] * one;
            tex[0] = res[0], tex[1] = res[1];
            tex[2] = g.type == GX_TG_MTX3x4 ? res[2] : one;
        }
    }
    storeLanes(clip, colour, tex, out);
}

void storeLanes(ClipLanes clip[4], ClipLanes colour[4], const ClipLanes tex[3], const LaneOut& out) {
    // toScreen's coordinates over w: each value times 1/w, as it multiplies them.
    const ClipLanes iw = screenLanes(clip, out);
    const ClipLanes screenTex[3] = {tex[0] * iw, tex[1] * iw, tex[2] * iw};
#if defined(__SSE2__)
    // A lane a vertex to a vertex's four values in one.
    const ClipLanes zero = {0, 0, 0, 0};
    _MM_TRANSPOSE4_PS(clip[0], clip[1], clip[2], clip[3]);
    _MM_TRANSPOSE4_PS(colour[0], colour[1], colour[2], colour[3]);
    for (int v = 0; v < 4; ++v) {
        ClipVertex& o = *out.clip[v];
        raster::ScreenVertex& sv = *out.screen[v];
        _mm_storeu_ps(o.pos, clip[v]);
        _mm_storeu_ps(o.color[0], colour[v]);
        _mm_storeu_ps(o.color[1], zero);
        _mm_storeu_ps(sv.color[0], colour[v]);
        _mm_storeu_ps(sv.color[1], zero);
        for (int i = 0; i < 3; ++i) o.tex[0][i] = tex[i][v], sv.tex[0][i] = screenTex[i][v];
    }
#else
    for (int v = 0; v < 4; ++v) {
        ClipVertex& o = *out.clip[v];
        raster::ScreenVertex& sv = *out.screen[v];
        for (int i = 0; i < 4; ++i) {
            o.pos[i] = clip[i][v], o.color[0][i] = sv.color[0][i] = colour[i][v];
            o.color[1][i] = sv.color[1][i] = 0.0f;
        }
        for (int i = 0; i < 3; ++i) o.tex[0][i] = tex[i][v], sv.tex[0][i] = screenTex[i][v];
    }
#endif
}

}  // namespace gxi
