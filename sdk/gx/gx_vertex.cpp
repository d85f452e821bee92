// Vertex input, transformation, lighting and primitive assembly.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

#include "sdk/gx/gx_batch.h"
#include "sdk/gx/gx_lanes_three.h"
#include "sdk/gx/gx_raster_setup.h"
#include "sdk/gx/gx_state.h"
#include "sdk/gx/gx_vertex_lit.h"

namespace gxi {
namespace {

struct RawVertex {
    f32 pos[3] = {0, 0, 0};
    f32 nrm[3] = {0, 0, 1};
    f32 clr[2][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
    f32 tex[8][2] = {};
    u8 pnIdx = 0;
    u8 texIdx[8] = {};
};

struct Assembly {
    bool open = false;
    u8 prim = GX_TRIANGLES;
    u8 vtxFmt = 0;
    u8 order[GX_VA_MAX_ATTR];
    int orderCount = 0;
    u8 next = GX_VA_NULL;         // the attribute expected next while open, else none
    u8 after[GX_VA_MAX_ATTR] = {};  // the attribute after each in order (kVertexSent after the last)
    u8 heldTex = GX_VA_NULL;  // the coordinate set when a vertex is position, colour 0 and one set, else none
    u32 emitted = 0;
    RawVertex cur;
    u8 plainCorner[4] = {};  // per corner of the quad in ring: left for drawPlainQuad to complete
    u8 rawCorner[4] = {};    // per corner: held in plain (its position as sent), not yet in ring
    ClipVertex ring[4];
    ClipVertex first;
    PlainQuad plain;  // the quad's corners of one colour and one coordinate set, a corner to a lane
};

// What after holds for the last attribute of a vertex.
constexpr u8 kVertexSent = 0xFE;
static_assert(kVertexSent >= GX_VA_MAX_ATTR && kVertexSent != GX_VA_NULL, "never an attribute");

// While quads of one colour and one coordinate set are held, next is one of
// these instead of the attribute: the calls store straight into the corner's
// lanes of plain, and the general path first puts back what it reads
// (leaveHeld). Held corners are marked in plainCorner and rawCorner only then.
constexpr u8 kHeldPos = 0xF0, kHeldClr = 0xF1, kHeldTex = 0xF2;
static_assert(kHeldPos >= GX_VA_MAX_ATTR && kHeldTex < kVertexSent, "never an attribute");

Assembly gAsm;

constexpr u8 kAttrOrder[] = {
    GX_VA_PNMTXIDX, GX_VA_TEX0MTXIDX, GX_VA_TEX1MTXIDX, GX_VA_TEX2MTXIDX, GX_VA_TEX3MTXIDX, GX_VA_TEX4MTXIDX,
    GX_VA_TEX5MTXIDX, GX_VA_TEX6MTXIDX, GX_VA_TEX7MTXIDX, GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_CLR1,
    GX_VA_TEX0, GX_VA_TEX1, GX_VA_TEX2, GX_VA_TEX3, GX_VA_TEX4, GX_VA_TEX5, GX_VA_TEX6, GX_VA_TEX7,
};

f32 scaleFrac(f32 v, u8 frac) { return frac ? std::ldexp(v, -static_cast<int>(frac)) : v; }

// Reads one component of an array element.
f32 readComponent(const u8* p, u8 type, int i, u8 frac) {
    switch (type) {
        case GX_U8: return scaleFrac(p[i], frac);
        case GX_S8: return scaleFrac(static_cast<s8>(p[i]), frac);
        case GX_U16: { u16 v; std::memcpy(&v, p + 2 * i, 2); return scaleFrac(v, frac); }
        case GX_S16: { s16 v; std::memcpy(&v, p + 2 * i, 2); return scaleFrac(v, frac); }
        default: { f32 v; std::memcpy(&v, p + 4 * i, 4); return v; }
    }
}

void readColor(const u8* p, u8 type, f32 out[4]) {
    u16 v16;
    switch (type) {
        case GX_RGB565:
            std::memcpy(&v16, p, 2);
            out[0] = static_cast<f32>(((v16 >> 11) & 31) * 255 / 31);
            out[1] = static_cast<f32>(((v16 >> 5) & 63) * 255 / 63);
            out[2] = static_cast<f32>((v16 & 31) * 255 / 31);
            out[3] = 255;
            break;
        case GX_RGB8:
        case GX_RGBX8:
            out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
            break;
        case GX_RGBA4:
            std::memcpy(&v16, p, 2);
            out[0] = static_cast<f32>(((v16 >> 12) & 15) * 17);
            out[1] = static_cast<f32>(((v16 >> 8) & 15) * 17);
            out[2] = static_cast<f32>(((v16 >> 4) & 15) * 17);
            out[3] = static_cast<f32>((v16 & 15) * 17);
            break;
        case GX_RGBA6: {
            u32 v = (u32(p[0]) << 16) | (u32(p[1]) << 8) | p[2];
            for (int i = 0; i < 4; ++i) out[i] = static_cast<f32>(((v >> (18 - 6 * i)) & 63) * 255 / 63);
            break;
        }
        default:
            out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = p[3];
            break;
    }
}

void leaveHeld();

u8 currentAttr() {
    if (gAsm.next >= kHeldPos && gAsm.next <= kHeldTex) leaveHeld();
    return gAsm.next;
}

void finishVertex();

// On past attribute attr, the one expected: the vertex is done after its last.
inline void advance(u8 attr) {
    const u8 n = gAsm.after[attr];
    gAsm.next = n;
    if (n == kVertexSent) finishVertex();
}

// Stores values of attr into the vertex being sent.
void writeValues(u8 attr, const f32* v, int n) {
    RawVertex& r = gAsm.cur;
    if (attr == GX_VA_PNMTXIDX) {
        r.pnIdx = static_cast<u8>(v[0]);
    } else if (attr <= GX_VA_TEX7MTXIDX) {
        r.texIdx[attr - GX_VA_TEX0MTXIDX] = static_cast<u8>(v[0]);
    } else if (attr == GX_VA_POS) {
        r.pos[0] = v[0];
        r.pos[1] = n > 1 ? v[1] : 0.0f;
        r.pos[2] = n > 2 ? v[2] : 0.0f;
    } else if (attr == GX_VA_NRM) {
        for (int i = 0; i < 3; ++i) r.nrm[i] = i < n ? v[i] : 0.0f;
    } else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        f32* c = r.clr[attr - GX_VA_CLR0];
        for (int i = 0; i < 4; ++i) c[i] = i < n ? v[i] : 255.0f;
    } else {
        f32* t = r.tex[attr - GX_VA_TEX0];
        t[0] = v[0];
        t[1] = n > 1 ? v[1] : 0.0f;
    }
}

// Stores direct values for whichever attribute comes next.
void storeValues(const f32* v, int n) {
    u8 attr = currentAttr();
    if (attr == GX_VA_NULL || !gAsm.open) return;
    writeValues(attr, v, n);
    advance(attr);
}

// The common direct calls, when the attribute they fill is the one expected
// next, skip the general dispatch (the stored values are the same).
inline bool expecting(u8 attr) { return gAsm.next == attr; }

inline bool expectingTex(u8& slot) {
    slot = static_cast<u8>(gAsm.next - GX_VA_TEX0);
    return slot <= GX_VA_TEX7 - GX_VA_TEX0;
}

void storeInts(const s32* v, int n) {
    u8 attr = currentAttr();
    u8 frac = attr < GX_VA_MAX_ATTR ? state().fmt[gAsm.vtxFmt][attr].frac : 0;
    if (attr == GX_VA_NRM) frac = 0;  // integer normals carry their own fixed scale
    f32 f[4];
    for (int i = 0; i < n; ++i) f[i] = scaleFrac(static_cast<f32>(v[i]), frac);
    storeValues(f, n);
}

// Reads element index of attr's array into the vertex being sent.
void readIndexed(u8 attr, u32 index) {
    const ArrayDesc& arr = state().arrays[attr];
    const AttrFormat& af = state().fmt[gAsm.vtxFmt][attr];
    if (!arr.base) return;
    const u8* p = arr.base + size_t(index) * arr.stride;
    f32 v[4];
    int n;
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        readColor(p, af.type, v);
        n = 4;
    } else if (attr == GX_VA_POS) {
        n = af.cnt == GX_POS_XY ? 2 : 3;
        for (int i = 0; i < n; ++i) v[i] = readComponent(p, af.type, i, af.frac);
    } else if (attr == GX_VA_NRM) {
        n = 3;
        // Signed 8- and 16-bit normals are fixed point with 6 and 14 fraction bits.
        u8 frac = af.type == GX_S8 ? 6 : af.type == GX_S16 ? 14 : 0;
        for (int i = 0; i < n; ++i) v[i] = readComponent(p, af.type, i, frac);
    } else if (attr >= GX_VA_TEX0) {
        n = af.cnt == GX_TEX_S ? 1 : 2;
        for (int i = 0; i < n; ++i) v[i] = readComponent(p, af.type, i, af.frac);
    } else {
        v[0] = p[0];
        n = 1;
    }
    writeValues(attr, v, n);
}

void storeIndexed(u32 index) {
    u8 attr = currentAttr();
    if (attr == GX_VA_NULL || !gAsm.open) return;
    readIndexed(attr, index);
    advance(attr);
}

inline void mulMtx34(const f32 m[3][4], const f32 in[3], f32 w, f32 out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * w;
}

f32 clamp255(f32 v) { return v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v; }

// Angle over distance attenuation of a light; toLight is the way from the
// vertex to the light, len its length.
f32 spotAttenuation(const GXLightObj& lo, const f32 toLight[3], f32 len) {
    f32 c = 0.0f;
    if (len > 0.0f) c = -(toLight[0] * lo.dir[0] + toLight[1] * lo.dir[1] + toLight[2] * lo.dir[2]) / len;
    f32 a = lo.a[0] + lo.a[1] * c + lo.a[2] * c * c;
    a = !(a > 0.0f) ? 0.0f : a > 1.0f ? 1.0f : a;
    const f32 k = lo.k[0] + lo.k[1] * len + lo.k[2] * len * len;
    return k > 0.0f ? a / k : 0.0f;
}

// One channel's colour (or alpha) for a lit or unlit vertex. Each light's
// factor (its diffuse term and attenuation) is the same for every component,
// so it is worked out once; each component then sums the lights in order.
void lightChannel(const Channel& ch, const f32 vtxColor[4], const f32 viewPos[3], const f32 viewNrm[3], int first,
                  int count, f32 out[4]) {
    if (!ch.enable) {
        for (int i = first; i < first + count; ++i)
            out[i] = ch.matSrc == GX_SRC_VTX ? vtxColor[i] : static_cast<f32>((&ch.mat.r)[i]);
        return;
    }
    const State& s = state();
    f32 factor[8];
    const GXLightObj* lit[8];
    int n = 0;
    for (int l = 0; l < 8; ++l) {
        if (!(ch.lightMask & (1u << l))) continue;
        const GXLightObj& lo = s.lights[l];
        f32 d[3] = {lo.pos[0] - viewPos[0], lo.pos[1] - viewPos[1], lo.pos[2] - viewPos[2]};
        f32 len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        f32 diff = 1.0f;
        if (ch.diffFn != GX_DF_NONE) {
            diff = len > 0.0f ? (d[0] * viewNrm[0] + d[1] * viewNrm[1] + d[2] * viewNrm[2]) / len : 0.0f;
            if (ch.diffFn == GX_DF_CLAMP && diff < 0.0f) diff = 0.0f;
        }
        if (ch.attnFn == GX_AF_SPOT) diff *= spotAttenuation(lo, d, len);
        factor[n] = diff;
        lit[n++] = &lo;
    }
    for (int i = first; i < first + count; ++i) {
        const f32 mat = ch.matSrc == GX_SRC_VTX ? vtxColor[i] : static_cast<f32>((&ch.mat.r)[i]);
        f32 light = ch.ambSrc == GX_SRC_VTX ? vtxColor[i] : static_cast<f32>((&ch.amb.r)[i]);
        for (int k = 0; k < n; ++k) light += factor[k] * static_cast<f32>((&lit[k]->color.r)[i]);
        out[i] = clamp255(mat * clamp255(light) / 255.0f);
    }
}

void transformGeneral(const RawVertex& r, ClipVertex& out) {
    const State& s = state();
    int slot = (s.desc[GX_VA_PNMTXIDX] ? r.pnIdx : s.currentMtx) / 3;
    if (slot > 9) slot = 0;
    f32 view[3];
    mulMtx34(s.posMtx[slot], r.pos, 1.0f, view);
    for (int i = 0; i < 4; ++i) {
        out.pos[i] = s.proj[i][0] * view[0] + s.proj[i][1] * view[1] + s.proj[i][2] * view[2] + s.proj[i][3];
    }

    f32 nrm[3] = {0, 0, 0};
    const bool lit = s.numChans > 0 && (s.chan[0].enable || s.chan[2].enable || (s.numChans > 1 && (s.chan[1].enable || s.chan[3].enable)));
    if (lit) {
        const f32(*nm)[3] = s.nrmMtx[slot];
        for (int i = 0; i < 3; ++i) nrm[i] = nm[i][0] * r.nrm[0] + nm[i][1] * r.nrm[1] + nm[i][2] * r.nrm[2];
        f32 len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        if (len > 0.0f) nrm[0] /= len, nrm[1] /= len, nrm[2] /= len;
    }
    for (int c = 0; c < 2; ++c) {
        const f32* vc = r.clr[c];
        if (c < s.numChans && !s.chan[c].enable && !s.chan[2 + c].enable) {
            // Unlit: the material colour, from the vertex or the register.
            const Channel& cc = s.chan[c];
            const Channel& ca = s.chan[2 + c];
            for (int i = 0; i < 3; ++i) out.color[c][i] = cc.matSrc == GX_SRC_VTX ? vc[i] : static_cast<f32>((&cc.mat.r)[i]);
            out.color[c][3] = ca.matSrc == GX_SRC_VTX ? vc[3] : static_cast<f32>(ca.mat.a);
        } else if (c < s.numChans) {
            lightChannel(s.chan[c], vc, view, nrm, 0, 3, out.color[c]);
            lightChannel(s.chan[2 + c], vc, view, nrm, 3, 1, out.color[c]);
        } else {
            out.color[c][0] = out.color[c][1] = out.color[c][2] = out.color[c][3] = 0.0f;
        }
    }

    for (int t = 0; t < s.numTexGens; ++t) {
        const TexGen& g = s.texGen[t];
        f32 in[3];
        f32 w = 1.0f;
        if (g.src == GX_TG_POS) {
            std::memcpy(in, r.pos, sizeof(in));
        } else if (g.src == GX_TG_NRM) {
            std::memcpy(in, r.nrm, sizeof(in));
            w = 0.0f;
        } else if (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7) {
            in[0] = r.tex[g.src - GX_TG_TEX0][0];
            in[1] = r.tex[g.src - GX_TG_TEX0][1];
            in[2] = 1.0f;
        } else {
            const f32* c = out.color[g.src == GX_TG_COLOR1 ? 1 : 0];
            in[0] = c[0] / 255.0f, in[1] = c[1] / 255.0f, in[2] = 1.0f;
        }
        u32 mtx = s.desc[GX_VA_TEX0MTXIDX + t] ? r.texIdx[t] : g.mtx;
        f32* o = out.tex[t];
        if (mtx >= GX_TEXMTX0 && mtx < GX_IDENTITY) {
            f32 res[3];
            mulMtx34(s.texMtx[(mtx - 30) / 3], in, w, res);
            o[0] = res[0], o[1] = res[1];
            o[2] = g.type == GX_TG_MTX3x4 ? res[2] : 1.0f;
        } else if (mtx < 30 && g.src <= GX_TG_NRM) {
            f32 res[3];
            mulMtx34(s.posMtx[mtx / 3], in, w, res);
            o[0] = res[0], o[1] = res[1];
            o[2] = g.type == GX_TG_MTX3x4 ? res[2] : 1.0f;
        } else {
            o[0] = in[0], o[1] = in[1];
            o[2] = g.type == GX_TG_MTX3x4 ? in[2] : 1.0f;
        }
    }
}

// What transforming an unlit vertex reads of the state, worked out once per
// change of it: the matrices as columns of four lanes, which colours come from
// the vertex and which coordinate sets pass a matrix. Each lane sums its
// products in the order the general path does, so the results are the same.
typedef f32 Lanes4 __attribute__((vector_size(16)));

struct VertexPlan {
    u32 version = ~0u;
    bool plain = false;  // one position matrix, no lighting, coordinates from the vertex's own
    // Plain, with one colour all from the vertex and one coordinate set passed as it is: what
    // drawPlainQuad takes.
    bool oneEach = false;
    Lanes4 pos[4];       // position matrix columns (lane 3 unused)
    Lanes4 proj[4];      // projection columns
    CornerTransform corners;  // the position matrix and the projection, each element in every lane
    u8 colorFromVertex[2];  // per channel a bit per component; 0xF0 marks a channel past numChans
    f32 colorReg[2][4];
    int numTexGens;
    struct Coord {
        u8 src;       // the vertex's coordinate set
        bool matrix;  // through mtx, else passed as it is
        bool third;   // a 3x4 generation keeps its third value
        Lanes4 mtx[4];
    } coord[kMaxTexGens];
};

VertexPlan gPlan;

Lanes4 column(const f32* m, int stride, int rows, int j) {
    Lanes4 c = {0, 0, 0, 0};
    for (int i = 0; i < rows; ++i) c[i] = m[i * stride + j];
    return c;
}

void buildPlan() {
    const State& s = state();
    VertexPlan& p = gPlan;
    p.version = gStateVersion;
    p.plain = !s.desc[GX_VA_PNMTXIDX];
    for (int c = 0; c < 2 && p.plain; ++c) p.plain = c >= s.numChans || (!s.chan[c].enable && !s.chan[2 + c].enable);
    p.numTexGens = s.numTexGens;
    for (int t = 0; t < s.numTexGens && p.plain; ++t) {
        const TexGen& g = s.texGen[t];
        p.plain = !s.desc[GX_VA_TEX0MTXIDX + t] && g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7;
        VertexPlan::Coord& pc = p.coord[t];
        pc.src = static_cast<u8>(g.src - GX_TG_TEX0);
        pc.matrix = g.mtx >= GX_TEXMTX0 && g.mtx < GX_IDENTITY;
        pc.third = g.type == GX_TG_MTX3x4;
        if (pc.matrix)
            for (int j = 0; j < 4; ++j) pc.mtx[j] = column(&s.texMtx[(g.mtx - 30) / 3][0][0], 4, 3, j);
    }
    if (!p.plain) return;
    int slot = s.currentMtx / 3;
    if (slot > 9) slot = 0;
    CornerTransform& m = p.corners;
    for (int j = 0; j < 4; ++j) {
        p.pos[j] = column(&s.posMtx[slot][0][0], 4, 3, j);
        p.proj[j] = column(&s.proj[0][0], 4, 4, j);
        m.pos2[j] = Lanes4{0, 0, 0, 0} + s.posMtx[slot][2][j];
        for (int l = 0; l < 8; ++l) {
            m.pos01[j][l] = s.posMtx[slot][l / 4][j];
            m.proj01[j][l] = s.proj[l / 4][j];
            m.proj23[j][l] = s.proj[2 + l / 4][j];
        }
    }
    for (int c = 0; c < 2; ++c) {
        p.colorFromVertex[c] = 0xF0;
        if (c >= s.numChans) continue;
        const Channel& cc = s.chan[c];
        const Channel& ca = s.chan[2 + c];
        p.colorFromVertex[c] = static_cast<u8>((cc.matSrc == GX_SRC_VTX ? 7 : 0) | (ca.matSrc == GX_SRC_VTX ? 8 : 0));
        for (int i = 0; i < 3; ++i) p.colorReg[c][i] = static_cast<f32>((&cc.mat.r)[i]);
        p.colorReg[c][3] = static_cast<f32>(ca.mat.a);
    }
    p.oneEach = s.numChans == 1 && p.colorFromVertex[0] == 0xF && p.colorFromVertex[1] == 0xF0 &&
                p.numTexGens == 1 && !p.coord[0].matrix;
}

inline Lanes4 clipPosition(const VertexPlan& p, const f32 pos[3]) {
    const f32 one = 1.0f;
    Lanes4 view = p.pos[0] * pos[0];
    view = view + p.pos[1] * pos[1];
    view = view + p.pos[2] * pos[2];
    view = view + p.pos[3] * one;
    Lanes4 clip = p.proj[0] * view[0];
    clip = clip + p.proj[1] * view[1];
    clip = clip + p.proj[2] * view[2];
    return clip + p.proj[3];
}

// Corners left untransformed take the plan they were sent under, into ring
// (still to be completed).
void settleCorners() {
    const PlainQuad& q = gAsm.plain;
    for (int i = 0; i < 4; ++i) {
        if (!gAsm.rawCorner[i]) continue;
        ClipVertex& o = gAsm.ring[i];
        const f32 pos[3] = {q.x[i], q.y[i], q.z[i]};
        const Lanes4 clip = clipPosition(gPlan, pos);
        std::memcpy(o.pos, &clip, sizeof(clip));
        std::memcpy(o.color[0], q.color[i], sizeof(o.color[0]));
        o.tex[0][0] = q.s[i], o.tex[0][1] = q.t[i];
        gAsm.rawCorner[i] = 0;
    }
}

void transformPlain(const VertexPlan& p, const RawVertex& r, ClipVertex& out) {
    const f32 one = 1.0f;
    const Lanes4 clip = clipPosition(p, r.pos);
    std::memcpy(out.pos, &clip, sizeof(out.pos));
    for (int c = 0; c < 2; ++c) {
        const u8 from = p.colorFromVertex[c];
        f32* o = out.color[c];
        if (from == 0xF) {
            std::memcpy(o, r.clr[c], sizeof(out.color[c]));
        } else if (from == 0xF0) {
            o[0] = o[1] = o[2] = o[3] = 0.0f;
        } else {
            for (int i = 0; i < 4; ++i) o[i] = (from >> i) & 1 ? r.clr[c][i] : p.colorReg[c][i];
        }
    }
    for (int t = 0; t < p.numTexGens; ++t) {
        const VertexPlan::Coord& pc = p.coord[t];
        const f32 u = r.tex[pc.src][0], v = r.tex[pc.src][1];
        f32* o = out.tex[t];
        if (pc.matrix) {
            Lanes4 res = pc.mtx[0] * u;
            res = res + pc.mtx[1] * v;
            res = res + pc.mtx[2] * one;
            res = res + pc.mtx[3] * one;
            o[0] = res[0], o[1] = res[1];
            o[2] = pc.third ? res[2] : 1.0f;
        } else {
            o[0] = u, o[1] = v;
            o[2] = 1.0f;
        }
    }
}

void transformVertex(const RawVertex& r, ClipVertex& out) {
    if (gPlan.version != gStateVersion) buildPlan();
    if (gPlan.plain) transformPlain(gPlan, r, out);
    else transformGeneral(r, out);
}

// The quad in ring, its last corner sent.
__attribute__((noinline)) void finishQuad() {
    ClipVertex* ring = gAsm.ring;
    u32 raw, plain;
    std::memcpy(&raw, gAsm.rawCorner, sizeof(raw));
    if (raw == 0x01010101u) {
        std::memset(gAsm.rawCorner, 0, sizeof(gAsm.rawCorner));
        drawHeldQuad(gAsm.plain, gPlan.corners);
        return;
    }
    settleCorners();
    std::memcpy(&plain, gAsm.plainCorner, sizeof(plain));
    if (plain == 0x01010101u) {
        PlainQuad q;
        for (int k = 0; k < 4; ++k) {
            std::memcpy(q.color[k], ring[k].color[0], sizeof(q.color[k]));
            q.s[k] = ring[k].tex[0][0], q.t[k] = ring[k].tex[0][1];
        }
        const Lanes4 x = {ring[0].pos[0], ring[1].pos[0], ring[2].pos[0], ring[3].pos[0]};
        const Lanes4 y = {ring[0].pos[1], ring[1].pos[1], ring[2].pos[1], ring[3].pos[1]};
        const Lanes4 z = {ring[0].pos[2], ring[1].pos[2], ring[2].pos[2], ring[3].pos[2]};
        const Lanes4 w = {ring[0].pos[3], ring[1].pos[3], ring[2].pos[3], ring[3].pos[3]};
        const Lanes4 clip[4] = {x, y, z, w};
        drawPlainQuad(q, clip);
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (gAsm.plainCorner[i]) completePlainCorner(ring[i]);
    drawQuad(ring[0], ring[1], ring[2], ring[3]);
}

// Corner k of a quad under a plan of one colour and one coordinate set:
// transformPlain's values but for colour 1 and the third coordinate, which
// drawPlainQuad fills in only if the quad needs clipping; the position is
// transformed with the other corners'.
inline void holdPlainCorner(u32 k) {
    const RawVertex& r = gAsm.cur;
    PlainQuad& q = gAsm.plain;
    q.x[k] = r.pos[0], q.y[k] = r.pos[1], q.z[k] = r.pos[2];
    std::memcpy(q.color[k], r.clr[0], sizeof(q.color[k]));
    const f32* t = r.tex[gPlan.coord[0].src];
    q.s[k] = t[0], q.t[k] = t[1];
    gAsm.plainCorner[k] = gAsm.rawCorner[k] = 1;
}

// A quad's corner k, transformed straight into its slot.
__attribute__((noinline)) void finishCorner(u32 k) {
    if (gPlan.version != gStateVersion) {
        if (k > 0) settleCorners();
        buildPlan();
    }
    if (gPlan.oneEach) {
        holdPlainCorner(k);
    } else {
        ClipVertex& o = gAsm.ring[k];
        if (gPlan.plain) transformPlain(gPlan, gAsm.cur, o);
        else transformGeneral(gAsm.cur, o);
        gAsm.plainCorner[k] = gAsm.rawCorner[k] = 0;
    }
    if (k == 3) finishQuad();
}

// Whether the next quad's corners can be held as they come: the plan is up to
// date and takes one colour and the vertex's one coordinate set, which come
// after the position and nothing else.
inline bool canHold() {
    return gAsm.heldTex != GX_VA_NULL && gPlan.version == gStateVersion && gPlan.oneEach &&
           gPlan.coord[0].src == gAsm.heldTex - GX_VA_TEX0;
}

// A held corner's colour, sent as bytes, as the floats the general path holds.
void sentColorAsFloats(u32 k, f32 out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = gAsm.plain.sentColor[i][k];
}

// Out of held corners: what the general path would hold of the corner being
// sent (the attributes sent so far, in cur) and of the corners before it.
__attribute__((noinline)) void leaveHeld() {
    const u8 at = gAsm.next;
    const u32 k = gAsm.emitted % 4;
    PlainQuad& q = gAsm.plain;
    RawVertex& r = gAsm.cur;
    if (at > kHeldPos) r.pos[0] = q.x[k], r.pos[1] = q.y[k], r.pos[2] = q.z[k];
    if (at > kHeldClr) sentColorAsFloats(k, r.clr[0]);
    for (u32 i = 0; i < k; ++i) sentColorAsFloats(i, q.color[i]);
    for (u32 i = 0; i < 4; ++i) gAsm.plainCorner[i] = gAsm.rawCorner[i] = i < k;
    gAsm.next = at == kHeldPos ? u8(GX_VA_POS) : at == kHeldClr ? u8(GX_VA_CLR0) : gAsm.heldTex;
}

// Vertex n of a primitive other than quads.
__attribute__((noinline)) void finishOther(u32 n) {
    ClipVertex* ring = gAsm.ring;
    // Lists transform straight into their slot; the others keep a window.
    if (gAsm.prim == GX_TRIANGLES) {
        transformVertex(gAsm.cur, ring[n % 3]);
        if (n % 3 == 2) drawTriangle(ring[0], ring[1], ring[2], true);
        return;
    }
    ClipVertex v;
    transformVertex(gAsm.cur, v);
    switch (gAsm.prim) {
        case GX_TRIANGLESTRIP:
            if (n >= 2) {
                if (n % 2 == 0) drawTriangle(ring[0], ring[1], v, true);
                else drawTriangle(ring[1], ring[0], v, true);
            }
            ring[0] = ring[1];
            ring[1] = v;
            break;
        case GX_TRIANGLEFAN:
            if (n == 0) gAsm.first = v;
            else if (n >= 2) drawTriangle(gAsm.first, ring[0], v, true);
            ring[0] = v;
            break;
        case GX_LINES:
            ring[n % 2] = v;
            if (n % 2 == 1) drawLine(ring[0], ring[1]);
            break;
        case GX_LINESTRIP:
            if (n >= 1) drawLine(ring[0], v);
            ring[0] = v;
            break;
        default:
            drawPoint(v);
            break;
    }
}

void finishVertex() {
    gAsm.next = gAsm.order[0];
    const u32 n = gAsm.emitted++;
    if (gAsm.prim != GX_QUADS) return finishOther(n);
    const u32 k = n % 4;
    // The common quad: corners held as they come, the quad drawn with the last.
    if (gPlan.version != gStateVersion || !gPlan.oneEach) {
        finishCorner(k);
    } else {
        holdPlainCorner(k);
        if (k == 3) finishQuad();
    }
    if (k == 3 && canHold()) gAsm.next = kHeldPos;
}

// A held corner's coordinates, the plan unchanged since its first: the quad
// is drawn with its last corner's.
inline void finishHeld(f32 s, f32 t) {
    PlainQuad& q = gAsm.plain;
    const u32 k = gAsm.emitted++ % 4;
    q.s[k] = s, q.t[k] = t;
    gAsm.next = kHeldPos;
    if (k == 3) drawSentQuad(q, gPlan.corners);  // as finishQuad draws held corners
}

// The position, colour and coordinate calls other than of held corners (out of
// line, so the held ones' calls set up nothing for them).
__attribute__((noinline)) void positionSent(f32 x, f32 y, f32 z) {
    if (expecting(GX_VA_POS)) {
        f32* p = gAsm.cur.pos;
        p[0] = x, p[1] = y, p[2] = z;
        advance(GX_VA_POS);
        return;
    }
    f32 v[3] = {x, y, z};
    storeValues(v, 3);
}
// A colour's bytes as floats, all four at once.
inline Lanes4 colorLanes(u8 r, u8 g, u8 b, u8 a) {
    typedef s32 S32x4 __attribute__((vector_size(16)));
    const S32x4 bytes = {r, g, b, a};
    return __builtin_convertvector(bytes, Lanes4);
}
__attribute__((noinline)) void colorSent(u8 r, u8 g, u8 b, u8 a) {
    if (expecting(GX_VA_CLR0)) {
        const Lanes4 c = colorLanes(r, g, b, a);
        std::memcpy(gAsm.cur.clr[0], &c, sizeof(c));
        advance(GX_VA_CLR0);
        return;
    }
    f32 v[4] = {f32(r), f32(g), f32(b), f32(a)};
    storeValues(v, 4);
}
__attribute__((noinline)) void texCoordSent(f32 s, f32 t) {
    if (u8 slot; expectingTex(slot)) {
        f32* c = gAsm.cur.tex[slot];
        c[0] = s, c[1] = t;
        advance(static_cast<u8>(GX_VA_TEX0 + slot));
        return;
    }
    f32 v[2] = {s, t};
    storeValues(v, 2);
}

}  // namespace
}  // namespace gxi

using gxi::gAsm;

void GXBegin(GXPrimitive type, GXVtxFmt fmt, u16) {
    const auto& s = gxi::state();
    gAsm.open = true;
    gAsm.prim = static_cast<u8>(type);
    gAsm.vtxFmt = fmt < GX_MAX_VTXFMT ? static_cast<u8>(fmt) : 0;
    gAsm.orderCount = 0;
    for (u8 attr : gxi::kAttrOrder)
        if (s.desc[attr] != GX_NONE) gAsm.order[gAsm.orderCount++] = attr;
    for (int i = 0; i < gAsm.orderCount; ++i)
        gAsm.after[gAsm.order[i]] = i + 1 < gAsm.orderCount ? gAsm.order[i + 1] : gxi::kVertexSent;
    gAsm.emitted = 0;
    gAsm.cur = gxi::RawVertex();
    if (gAsm.orderCount == 0) gAsm.open = false;
    gAsm.next = gAsm.open ? gAsm.order[0] : static_cast<u8>(GX_VA_NULL);
    gAsm.heldTex = GX_VA_NULL;
    if (type == GX_QUADS && gAsm.orderCount == 3 && gAsm.order[0] == GX_VA_POS && gAsm.order[1] == GX_VA_CLR0 &&
        gAsm.order[2] >= GX_VA_TEX0 && gAsm.order[2] <= GX_VA_TEX7) {
        gAsm.heldTex = gAsm.order[2];
        if (gxi::gPlan.version != gxi::gStateVersion) gxi::buildPlan();
        if (gxi::canHold()) gAsm.next = gxi::kHeldPos;
    }
}

void GXEnd() {
    gxi::currentAttr();  // a held corner left half sent is put back as the general path holds it
    gAsm.open = false;
    gAsm.next = GX_VA_NULL;
}

void GXMatrixIndex1u8(u8 index) {
    f32 v = index;
    gxi::storeValues(&v, 1);
}

void GXPosition3f32(f32 x, f32 y, f32 z) {
    if (gAsm.next == gxi::kHeldPos) [[likely]] {
        gxi::PlainQuad& q = gAsm.plain;
        const u32 k = gAsm.emitted % 4;
        q.x[k] = x, q.y[k] = y, q.z[k] = z;
        gAsm.next = gxi::kHeldClr;
        return;
    }
    gxi::positionSent(x, y, z);
}
void GXPosition2f32(f32 x, f32 y) {
    f32 v[2] = {x, y};
    gxi::storeValues(v, 2);
}
void GXPosition3s16(s16 x, s16 y, s16 z) {
    s32 v[3] = {x, y, z};
    gxi::storeInts(v, 3);
}
void GXPosition2s16(s16 x, s16 y) {
    s32 v[2] = {x, y};
    gxi::storeInts(v, 2);
}
void GXPosition3u16(u16 x, u16 y, u16 z) {
    s32 v[3] = {x, y, z};
    gxi::storeInts(v, 3);
}
void GXPosition3s8(s8 x, s8 y, s8 z) {
    s32 v[3] = {x, y, z};
    gxi::storeInts(v, 3);
}
void GXPosition1x16(u16 index) { gxi::storeIndexed(index); }
void GXPosition1x8(u8 index) { gxi::storeIndexed(index); }

void GXNormal3f32(f32 x, f32 y, f32 z) {
    f32 v[3] = {x, y, z};
    gxi::storeValues(v, 3);
}
void GXNormal3s16(s16 x, s16 y, s16 z) {
    f32 v[3] = {x / 16384.0f, y / 16384.0f, z / 16384.0f};
    gxi::storeValues(v, 3);
}
void GXNormal3s8(s8 x, s8 y, s8 z) {
    f32 v[3] = {x / 64.0f, y / 64.0f, z / 64.0f};
    gxi::storeValues(v, 3);
}
void GXNormal1x16(u16 index) { gxi::storeIndexed(index); }
void GXNormal1x8(u8 index) { gxi::storeIndexed(index); }

void GXColor4u8(u8 r, u8 g, u8 b, u8 a) {
    if (gAsm.next == gxi::kHeldClr) [[likely]] {
        // Kept as sent, a byte each (the quad's four colours are made floats together when it is drawn).
        u8 (&c)[4][4] = gAsm.plain.sentColor;
        const u32 k = gAsm.emitted % 4;
        c[0][k] = r, c[1][k] = g, c[2][k] = b, c[3][k] = a;
        gAsm.next = gxi::kHeldTex;
        return;
    }
    gxi::colorSent(r, g, b, a);
}
void GXColor3u8(u8 r, u8 g, u8 b) { GXColor4u8(r, g, b, 255); }
void GXColor1u32(u32 rgba) { GXColor4u8(u8(rgba >> 24), u8(rgba >> 16), u8(rgba >> 8), u8(rgba)); }
void GXColor1x16(u16 index) { gxi::storeIndexed(index); }
void GXColor1x8(u8 index) { gxi::storeIndexed(index); }

void GXTexCoord2f32(f32 s, f32 t) {
    // A change of state since the corner's start is taken as the general path takes it (storeValues).
    if (gAsm.next == gxi::kHeldTex && gxi::gPlan.version == gxi::gStateVersion) [[likely]]
        return gxi::finishHeld(s, t);
    gxi::texCoordSent(s, t);
}
void GXTexCoord2s16(s16 s, s16 t) {
    s32 v[2] = {s, t};
    gxi::storeInts(v, 2);
}
void GXTexCoord2u16(u16 s, u16 t) {
    s32 v[2] = {s, t};
    gxi::storeInts(v, 2);
}
void GXTexCoord2s8(s8 s, s8 t) {
    s32 v[2] = {s, t};
    gxi::storeInts(v, 2);
}
void GXTexCoord1x16(u16 index) { gxi::storeIndexed(index); }
void GXTexCoord1x8(u8 index) { gxi::storeIndexed(index); }

namespace gxi {
namespace {

// Whether the held path can take the next quad as it is.
inline bool holding() { return gAsm.next == kHeldPos && gAsm.emitted % 4 == 0 && gPlan.version == gStateVersion; }

// A quad's corners into q as the held calls leave them. The lanes are formed
// in registers and stored whole: a lane stored a value at a time and read as
// one waits for the stores.
void holdQuad(PlainQuad& q, const GXQuadCorner& a, const GXQuadCorner& b, const GXQuadCorner& c,
              const GXQuadCorner& d) {
    static_assert(offsetof(GXQuadCorner, y) == 4 && offsetof(GXQuadCorner, z) == 8 && offsetof(GXQuadCorner, r) == 12 &&
                      offsetof(GXQuadCorner, s) == 16 && offsetof(GXQuadCorner, t) == 20,
                  "position and colour in 16 bytes, then the coordinates");
#if defined(__SSE2__)
    // Each corner's x, y, z and colour bytes as one load, turned into a lane each.
    __m128 r0 = _mm_loadu_ps(&a.x), r1 = _mm_loadu_ps(&b.x), r2 = _mm_loadu_ps(&c.x), r3 = _mm_loadu_ps(&d.x);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    q.x = r0, q.y = r1, q.z = r2;
    __m128 st01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&a.s)),
                               reinterpret_cast<const __m64*>(&b.s));
    __m128 st23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&c.s)),
                               reinterpret_cast<const __m64*>(&d.s));
    q.s = _mm_shuffle_ps(st01, st23, _MM_SHUFFLE(2, 0, 2, 0));
    q.t = _mm_shuffle_ps(st01, st23, _MM_SHUFFLE(3, 1, 3, 1));
    // The corners' colour bytes (a corner a lane) to a component a lane, corner 0 the lowest byte.
    const __m128i rgba = _mm_castps_si128(r3);
    const __m128i half = _mm_unpacklo_epi8(rgba, _mm_srli_si128(rgba, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q.sentColor), _mm_unpacklo_epi8(half, _mm_srli_si128(half, 8)));
#else
    q.x = ClipLanes{a.x, b.x, c.x, d.x}, q.y = ClipLanes{a.y, b.y, c.y, d.y}, q.z = ClipLanes{a.z, b.z, c.z, d.z};
    q.s = ClipLanes{a.s, b.s, c.s, d.s}, q.t = ClipLanes{a.t, b.t, c.t, d.t};
    const GXQuadCorner* k[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i)
        q.sentColor[0][i] = k[i]->r, q.sentColor[1][i] = k[i]->g, q.sentColor[2][i] = k[i]->b, q.sentColor[3][i] = k[i]->a;
#endif
}

void sendCorner(const GXQuadCorner& c) {
    GXPosition3f32(c.x, c.y, c.z);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXTexCoord2f32(c.s, c.t);
}

// Whether any corner lies outside a clip plane: the quads' own test of their
// clip positions, so a quad found inside here is found inside there.
bool outsideAny(const ClipLanes c[4]) {
    typedef s32 Mask4 __attribute__((vector_size(16)));
    const ClipLanes x = c[0], y = c[1], z = c[2], w = c[3];
    const ClipLanes g = ClipLanes{8.0f, 8.0f, 8.0f, 8.0f} * w;  // the guard band's factor
    const Mask4 sign = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    const ClipLanes ax = reinterpret_cast<ClipLanes>(reinterpret_cast<Mask4>(x) & ~sign);
    const ClipLanes ay = reinterpret_cast<ClipLanes>(reinterpret_cast<Mask4>(y) & ~sign);
    const ClipLanes zero = {0.0f, 0.0f, 0.0f, 0.0f}, least = {1e-6f, 1e-6f, 1e-6f, 1e-6f};
    const Mask4 out = (w < -z) | (zero < z) | (g < ax) | (g < ay) | (w < least);
    return (out[0] | out[1] | out[2] | out[3]) != 0;
}

// The held quad's clip positions. Where the machine has 256-bit lanes in the
// instructions that take two rows at once, as the held path's own routine
// does; the same operations either way (no fused ones), so the same values.
[[gnu::noinline, gnu::flatten]] void clipNarrow(const PlainQuad& q, ClipLanes clip[4]) { clipCorners(gPlan.corners, q.x, q.y, q.z, clip); }
#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::noinline, gnu::flatten]] void clipWide(const PlainQuad& q, ClipLanes clip[4]) {
    clipCorners(gPlan.corners, q.x, q.y, q.z, clip);
}
#endif
inline void clipHeld(const PlainQuad& q, ClipLanes clip[4]) {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return clipWide(q, clip);
#endif
    clipNarrow(q, clip);
}

}  // namespace
}  // namespace gxi

void gxDrawQuadBatch(GXVtxFmt fmt, const GXQuadCorner* c, u32 quads) {
    while (quads) {
        const u32 n = quads < 0x3FFF ? quads : 0x3FFF;  // GXBegin counts vertices in 16 bits
        GXBegin(GX_QUADS, fmt, static_cast<u16>(4 * n));
        for (u32 i = 0; i < n; ++i, c += 4) {
            // The held corners' path as the calls take it, all four corners at once.
            if (gxi::holding()) {
                gxi::holdQuad(gAsm.plain, c[0], c[1], c[2], c[3]);
                gAsm.emitted += 4;
                gxi::drawSentQuad(gAsm.plain, gxi::gPlan.corners);
                continue;
            }
            for (int k = 0; k < 4; ++k) gxi::sendCorner(c[k]);
        }
        GXEnd();
        quads -= n;
    }
}

void gxDrawTriangleBatch(GXVtxFmt fmt, const GXQuadCorner* c, u32 triangles) {
    using namespace gxi;
    while (triangles) {
        const u32 n = triangles < 0x3FFF ? triangles : 0x3FFF;
        GXBegin(GX_QUADS, fmt, static_cast<u16>(4 * n));
        u32 i = 0;
        for (; i < n && holding(); ++i, c += 3) {
            // The triangle a b c as the quad a b c c, whose second half has no area and
            // draws nothing, where no corner needs clipping; else the triangle alone.
            PlainQuad& q = gAsm.plain;
            holdQuad(q, c[0], c[1], c[2], c[2]);
            gAsm.emitted += 4;
            ClipLanes clip[4];
            clipHeld(q, clip);
            if (!outsideAny(clip)) {
                drawSentQuad(q, clip);
                continue;
            }
            // The corners as the triangle path holds them.
            ClipVertex v[3] = {};
            for (int k = 0; k < 3; ++k) {
                for (int j = 0; j < 4; ++j) v[k].pos[j] = clip[j][k];
                v[k].color[0][0] = c[k].r, v[k].color[0][1] = c[k].g, v[k].color[0][2] = c[k].b;
                v[k].color[0][3] = c[k].a;
                v[k].tex[0][0] = c[k].s, v[k].tex[0][1] = c[k].t;
                completePlainCorner(v[k]);
            }
            drawTriangle(v[0], v[1], v[2], true);
        }
        GXEnd();
        if (i < n) {
            // Not the held path's state: the rest one call an attribute.
            GXBegin(GX_TRIANGLES, fmt, static_cast<u16>(3 * (n - i)));
            for (; i < n; ++i, c += 3)
                for (int k = 0; k < 3; ++k) sendCorner(c[k]);
            GXEnd();
        }
        triangles -= n;
    }
}

namespace gxi {
namespace {

// How a batch reads an attribute of its vertices: the common kinds straight
// into the vertex as readIndexed leaves them, the others by readIndexed.
enum ReadKind : u8 { kReadAny, kReadFloat3, kReadFloat2, kReadBytes4 };
struct AttrRead {
    u8 attr, kind;
    const u8* base;
    u32 stride;
    f32* into;
};
AttrRead gReads[GX_VA_MAX_ATTR];
int gReadCount = 0;

void planReads() {
    const State& s = state();
    gReadCount = gAsm.orderCount;
    for (int a = 0; a < gAsm.orderCount; ++a) {
        const u8 attr = gAsm.order[a];
        const AttrFormat& af = s.fmt[gAsm.vtxFmt][attr];
        AttrRead& r = gReads[a];
        r.attr = attr, r.kind = kReadAny;
        r.base = s.arrays[attr].base, r.stride = s.arrays[attr].stride;
        RawVertex& v = gAsm.cur;
        if (attr == GX_VA_POS && af.type == GX_F32 && af.cnt == GX_POS_XYZ) r.kind = kReadFloat3, r.into = v.pos;
        else if (attr == GX_VA_NRM && af.type == GX_F32) r.kind = kReadFloat3, r.into = v.nrm;
        else if ((attr == GX_VA_CLR0 || attr == GX_VA_CLR1) && af.type == GX_RGBA8)
            r.kind = kReadBytes4, r.into = v.clr[attr - GX_VA_CLR0];
        else if (attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7 && af.type == GX_F32 && af.cnt == GX_TEX_ST)
            r.kind = kReadFloat2, r.into = v.tex[attr - GX_VA_TEX0];
    }
}

// Vertex index of the batch: its attributes read as the calls read them, then
// transformed as it would be.
void makeBatchVertex(u32 index, ClipVertex& out) {
    for (int a = 0; a < gReadCount; ++a) {
        const AttrRead& r = gReads[a];
        const u8* p = r.base + size_t(index) * r.stride;
        switch (r.kind) {
            case kReadFloat3: std::memcpy(r.into, p, 3 * sizeof(f32)); break;
            case kReadFloat2: std::memcpy(r.into, p, 2 * sizeof(f32)); break;
            case kReadBytes4: {
                const Lanes4 c = colorLanes(p[0], p[1], p[2], p[3]);
                std::memcpy(r.into, &c, sizeof(c));
                break;
            }
            default: readIndexed(r.attr, index); break;
        }
    }
    transformVertex(gAsm.cur, out);
}

// Whether every attribute of the vertex description reads an array, so that a
// vertex is the same for the same index wherever it comes in the batch.
bool everyAttributeArrayed() {
    for (int a = 0; a < gAsm.orderCount; ++a)
        if (!state().arrays[gAsm.order[a]].base) return false;
    return true;
}

// Batches of plain or lit vertices: every vertex the indices use transformed
// before the triangles are drawn, four at a time (plainLanes, litLanes), with
// its outcode and screen form, and handed out from here.
std::vector<ClipVertex> gLitDone;
std::vector<u8> gLitCode;
std::vector<raster::ScreenVertex> gLitScreen;
std::vector<u8> gLitMark;  // 1 for an index the batch uses (an entry an index of 16 bits), else 0
std::vector<u16> gLitOrder;  // the batch's vertices, each once
// Where the lanes past the last vertex go.
ClipVertex gLitSpare;
u8 gLitSpareCode;
raster::ScreenVertex gLitSpareScreen;

// Whether every attribute reads straight into the vertex (no other kinds of
// values for the lanes to take).
bool readsStraight() {
    for (int a = 0; a < gReadCount; ++a)
        if (gReads[a].kind == kReadAny) return false;
    return true;
}

// Where the lanes read: position, normal, colour 0 and the coordinate set
// (null for an attribute not sent, which keeps GXBegin's default).
struct LaneSources {
    const u8* base[4] = {};
    u32 stride[4] = {};
};

LaneSources laneSources(int texSet) {
    LaneSources ls;
    for (int a = 0; a < gReadCount; ++a) {
        const AttrRead& r = gReads[a];
        const int at = r.attr == GX_VA_POS    ? 0
                       : r.attr == GX_VA_NRM  ? 1
                       : r.attr == GX_VA_CLR0 ? 2
                       : r.attr == GX_VA_TEX0 + texSet ? 3
                                                       : -1;
        if (at >= 0) ls.base[at] = r.base, ls.stride[at] = r.stride;
    }
    return ls;
}

// The four vertices' attributes into their lanes, the values makeBatchVertex
// reads for them (plain loads; colour bytes made floats exactly).
void readLanes(const LaneSources& ls, const u32 idx[4], LitLanes& in) {
    if (const u8* b = ls.base[0]) {
        const Lanes4 r[4] = {loadThree(b + size_t(idx[0]) * ls.stride[0]), loadThree(b + size_t(idx[1]) * ls.stride[0]),
                             loadThree(b + size_t(idx[2]) * ls.stride[0]), loadThree(b + size_t(idx[3]) * ls.stride[0])};
        threeAcross(r, in.pos);
    }
    if (const u8* b = ls.base[1]) {
        const Lanes4 r[4] = {loadThree(b + size_t(idx[0]) * ls.stride[1]), loadThree(b + size_t(idx[1]) * ls.stride[1]),
                             loadThree(b + size_t(idx[2]) * ls.stride[1]), loadThree(b + size_t(idx[3]) * ls.stride[1])};
        threeAcross(r, in.nrm);
    }
    if (const u8* b = ls.base[2]) {
#if defined(__SSE2__)
        // Each vertex's four bytes as a lane, component i the bits 8i up (the machine's byte order).
        typedef u32 U32x4 __attribute__((vector_size(16)));
        typedef s32 S32x4 __attribute__((vector_size(16)));
        // Joined in registers (four stores loaded as one would wait for them).
        auto word = [&](int k) {
            s32 w;
            std::memcpy(&w, b + size_t(idx[k]) * ls.stride[2], 4);
            return _mm_cvtsi32_si128(w);
        };
        const U32x4 c = reinterpret_cast<U32x4>(
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(0), word(1)), _mm_unpacklo_epi32(word(2), word(3))));
        const U32x4 low = {0xFF, 0xFF, 0xFF, 0xFF};
        for (int i = 0; i < 4; ++i)
            in.clr[i] = __builtin_convertvector(reinterpret_cast<S32x4>((c >> (8 * i)) & low), ClipLanes);
#else
        u8 c[4][4];
        for (int k = 0; k < 4; ++k) std::memcpy(c[k], b + size_t(idx[k]) * ls.stride[2], 4);
        for (int i = 0; i < 4; ++i) in.clr[i] = ClipLanes{f32(c[0][i]), f32(c[1][i]), f32(c[2][i]), f32(c[3][i])};
#endif
    }
    if (const u8* b = ls.base[3]) {
#if defined(__SSE2__)
        // Two vertices' (s, t) to a register, then the s and the t of all four.
        auto pair = [&](int k) { return reinterpret_cast<const __m64*>(b + size_t(idx[k]) * ls.stride[3]); };
        const __m128 st01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(0)), pair(1));
        const __m128 st23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(2)), pair(3));
        in.tex[0] = _mm_shuffle_ps(st01, st23, _MM_SHUFFLE(2, 0, 2, 0));
        in.tex[1] = _mm_shuffle_ps(st01, st23, _MM_SHUFFLE(3, 1, 3, 1));
#else
        f32 st[4][2];
        for (int k = 0; k < 4; ++k) std::memcpy(st[k], b + size_t(idx[k]) * ls.stride[3], sizeof(st[k]));
        in.tex[0] = ClipLanes{st[0][0], st[1][0], st[2][0], st[3][0]};
        in.tex[1] = ClipLanes{st[0][1], st[1][1], st[2][1], st[3][1]};
#endif
    }
}

// plainLanes of four vertices: transformPlain's values, a vertex to a lane
// (the clip positions as the held quads' corners take them).
void plainLanes(const LitLanes& in, const LaneOut& out) {
    const VertexPlan& p = gPlan;
    // clipCorners' products and sums, lane by lane in its order, in lanes of
    // four: its pairs of rows, taken apart here, go through memory.
    const CornerTransform& m = p.corners;
    auto half = [](const ClipLanePairs& v, int h) {
        ClipLanes r;
        std::memcpy(&r, reinterpret_cast<const f32*>(&v) + 4 * h, sizeof(r));
        return r;
    };
    const ClipLanes x = in.pos[0], y = in.pos[1], z = in.pos[2], one4 = {1, 1, 1, 1};
    ClipLanes view[3];
    for (int h = 0; h < 2; ++h) {
        ClipLanes v = half(m.pos01[0], h) * x;
        v = v + half(m.pos01[1], h) * y;
        v = v + half(m.pos01[2], h) * z;
        view[h] = v + half(m.pos01[3], h) * one4;
    }
    {
        ClipLanes v = m.pos2[0] * x;
        v = v + m.pos2[1] * y;
        v = v + m.pos2[2] * z;
        view[2] = v + m.pos2[3] * one4;
    }
    ClipLanes clip[4];
    for (int i = 0; i < 4; ++i) {
        const ClipLanePairs* pr = i < 2 ? m.proj01 : m.proj23;
        ClipLanes c = half(pr[0], i % 2) * view[0];
        c = c + half(pr[1], i % 2) * view[1];
        c = c + half(pr[2], i % 2) * view[2];
        clip[i] = c + half(pr[3], i % 2);
    }
    const ClipLanes zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    const u8 from = p.colorFromVertex[0];
    ClipLanes colour[4];
    for (int i = 0; i < 4; ++i)
        colour[i] = from == 0xF0 ? zero : (from >> i) & 1 ? in.clr[i] : zero + p.colorReg[0][i];
    ClipLanes tex[3] = {in.tex[0], in.tex[1], one};
    if (p.numTexGens == 1 && p.coord[0].matrix) {
        const VertexPlan::Coord& pc = p.coord[0];
        ClipLanes res[3];
        for (int r = 0; r < 3; ++r)
            res[r] = pc.mtx[0][r] * in.tex[0] + pc.mtx[1][r] * in.tex[1] + pc.mtx[2][r] * one + pc.mtx[3][r] * one;
        tex[0] = res[0], tex[1] = res[1];
        tex[2] = pc.third ? res[2] : one;
    }
    storeLanes(clip, colour, tex, out);
}

// Whether plainLanes takes the current plan: one colour, one coordinate set at most.
bool plainLanesFit(int& texSet) {
    if (gPlan.version != gStateVersion) buildPlan();
    const VertexPlan& p = gPlan;
    texSet = p.numTexGens == 1 ? p.coord[0].src : 0;
    return p.plain && state().numChans <= 1 && p.numTexGens <= 1;
}

using Lanes = void (*)(const LitLanes& in, const LaneOut& out);

void drawLanesBatch(const u16* indices, u32 count, int texSet, Lanes lanes) {
    const u32 whole = count - count % 3;
    if (gLitMark.empty()) gLitMark.resize(size_t(1) << 16, 0);
    // The vertices the indices use, each once, in the order of their index:
    // each index marks its own entry (a store, no load to wait for), then the
    // marked ones are gathered and their marks cleared. The lanes' values do
    // not depend on the order, and the arrays are read and written forwards.
    u8* const mark = gLitMark.data();
    u32 most = 0;
    for (u32 k = 0; k < whole; ++k) {
        const u16 i = indices[k];
        mark[i] = 1;
        most = i > most ? i : most;
    }
    if (gLitOrder.size() <= most) gLitOrder.resize(size_t(most) + 1);
    u16* const order = gLitOrder.data();
    size_t n = 0;
    if (whole > 0)
        for (u32 i = 0; i <= most; ++i) {
            order[n] = u16(i);
            n += mark[i];
            mark[i] = 0;
        }
    if (gLitDone.size() <= most) {
        gLitDone.resize(size_t(most) + 1), gLitCode.resize(size_t(most) + 1), gLitScreen.resize(size_t(most) + 1);
    }
    const ClipLanes zero = {0, 0, 0, 0}, one = {1, 1, 1, 1}, full = {255, 255, 255, 255};
    const LaneSources ls = laneSources(texSet);
    for (size_t g = 0; g < n; g += 4) {
        LitLanes in = {{zero, zero, zero}, {zero, zero, one}, {full, full, full, full}, {zero, zero}};
        LaneOut out;
        u32 idx[4];
        for (int k = 0; k < 4; ++k) {
            const bool live = g + size_t(k) < n;
            idx[k] = order[live ? g + size_t(k) : n - 1];
            out.clip[k] = live ? &gLitDone[idx[k]] : &gLitSpare;
            out.code[k] = live ? &gLitCode[idx[k]] : &gLitSpareCode;
            out.screen[k] = live ? &gLitScreen[idx[k]] : &gLitSpareScreen;
        }
        readLanes(ls, idx, in);
        lanes(in, out);
    }
    drawIndexedTriangles(indices, whole, gLitDone.data(), gLitCode.data(), gLitScreen.data());
}

}  // namespace
}  // namespace gxi

void gxDrawIndexedTriangles(GXVtxFmt fmt, const u16* indices, u32 count) {
    using namespace gxi;
    GXBegin(GX_TRIANGLES, fmt, static_cast<u16>(count < 0xFFFF ? count : 0xFFFF));
    if (!gAsm.open || count == 0) return GXEnd();
    if (!everyAttributeArrayed()) {
        // As the calls would take them, one index an attribute.
        for (u32 k = 0; k < count; ++k)
            for (int a = 0, n = gAsm.orderCount; a < n; ++a) storeIndexed(indices[k]);
        return GXEnd();
    }
    planReads();
    int texSet = 0;
    if (!readsStraight()) drawIndexedTriangles(indices, count, makeBatchVertex);
    else if (plainLanesFit(texSet)) drawLanesBatch(indices, count, texSet, plainLanes);
    else if (litLanesFit(texSet)) drawLanesBatch(indices, count, texSet, litLanes);
    else drawIndexedTriangles(indices, count, makeBatchVertex);
    GXEnd();
}
