// Clipping and the way in of primitives: triangles, quads, lines and points
// to the screen and into the worker pool's queue (gx_raster_pool.h), which
// sets them up (gx_raster_setup.h, gx_raster_quad.h) and draws their rows
// (gx_raster_fast.h, gx_raster_exact.cpp, gx_raster_fogged.cpp, the
// table-driven gx_raster_stages.cpp). docs/rendering.md says which file
// holds what.
#include "sdk/gx/gx_raster_pool.h"
#include "sdk/gx/gx_vertex_lit.h"

namespace gxi {
using namespace raster;
namespace {

// Clip planes as dot products with (x, y, z, w): near, far, then the guard band.
f32 planeDist(const ClipVertex& v, int p) {
    const f32* c = v.pos;
    switch (p) {
        case 0: return c[2] + c[3];            // z >= -w
        case 1: return -c[2];                  // z <= 0
        case 2: return kGuard * c[3] - c[0];
        case 3: return kGuard * c[3] + c[0];
        case 4: return kGuard * c[3] - c[1];
        case 5: return kGuard * c[3] + c[1];
        default: return c[3] - 1e-6f;          // w > 0
    }
}

ClipVertex lerpVertex(const ClipVertex& a, const ClipVertex& b, f32 t) {
    ClipVertex r;
    const f32* pa = &a.pos[0];
    const f32* pb = &b.pos[0];
    f32* pr = &r.pos[0];
    constexpr int n = static_cast<int>(sizeof(ClipVertex) / sizeof(f32));
    for (int i = 0; i < n; ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
    return r;
}

void toScreen(const ClipVertex& v, ScreenVertex& o) {
    const State& s = state();
    f32 iw = 1.0f / v.pos[3];
    // Bounded so the edge functions cannot overflow whatever the viewport.
    o.x = std::clamp(s.vpX + s.vpW * 0.5f * (1.0f + v.pos[0] * iw), -1.0e6f, 1.0e6f);
    o.y = std::clamp(s.vpY + s.vpH * 0.5f * (1.0f - v.pos[1] * iw), -1.0e6f, 1.0e6f);
    f64 zn = 1.0 + static_cast<f64>(v.pos[2]) * iw;
    o.z = s.vpNear + (s.vpFar - s.vpNear) * zn;
    o.invW = iw;
    std::memcpy(o.color, v.color, sizeof(o.color));
    const int n = s.numTexGens;
    // Each coordinate set's three values, four lanes at a time.
    const f32* in = &v.tex[0][0];
    f32* out = &o.tex[0][0];
    int i = 0;
    for (; i + 4 <= 3 * n; i += 4) {
        F32x4 t;
        std::memcpy(&t, in + i, sizeof(t));
        t *= iw;
        std::memcpy(out + i, &t, sizeof(t));
    }
    for (; i < 3 * n; ++i) out[i] = in[i] * iw;
}

// The viewport's values toScreen reads, each in every lane, kept until the state changes.
struct ViewLanes {
    u32 version = ~0u;
    F32x4 vpX, vpY, halfW, halfH;
    F64x2 zNear, zRange;
};

ViewLanes gViewLanes;  // constant-initialised: read with no guard

const ViewLanes& viewLanes() {
    ViewLanes& v = gViewLanes;
    if (v.version != gStateVersion) [[unlikely]] {
        const State& s = state();
        const F32x4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
        v.vpX = zero + s.vpX, v.vpY = zero + s.vpY;
        v.halfW = zero + s.vpW * 0.5f, v.halfH = zero + s.vpH * 0.5f;
        v.zNear = F64x2{0.0, 0.0} + s.vpNear, v.zRange = F64x2{0.0, 0.0} + (s.vpFar - s.vpNear);
        v.version = gStateVersion;
    }
    return v;
}

// toScreen's position arithmetic for four vertices whose clip positions lie
// in lanes (lane i of x, y, z and w is vertex i's), lane by lane the same
// operations in the same order.
struct ScreenLanes {
    F32x4 x, y, iw;
    F64x2 z01, z23;  // the depths, two corners to a vector as doubles take them

    ScreenLanes(F32x4 cx, F32x4 cy, F32x4 cz, F32x4 cw) {
        const ViewLanes& v = viewLanes();
        // The constants as whole vectors, so each is one operand, not a scalar spread.
        const F32x4 one = {1.0f, 1.0f, 1.0f, 1.0f};
        iw = one / cw;
        const F32x4 lo = {-1.0e6f, -1.0e6f, -1.0e6f, -1.0e6f}, hi = {1.0e6f, 1.0e6f, 1.0e6f, 1.0e6f};
        x = v.vpX + v.halfW * (one + cx * iw);
        y = v.vpY + v.halfH * (one - cy * iw);
        // std::clamp's order: below the low bound, else above the high one (a NaN stays).
#if defined(__SSE2__)
        // The maximum and minimum take the second operand where either is not a number.
        x = _mm_min_ps(hi, _mm_max_ps(lo, x));
        y = _mm_min_ps(hi, _mm_max_ps(lo, y));
#else
        x = x < lo ? lo : (hi < x ? hi : x);
        y = y < lo ? lo : (hi < y ? hi : y);
#endif
        // Each half made doubles by itself (a conversion of all four is split into these and joined).
        auto depths = [&](F32x4 czPair, F32x4 iwPair) {
#if defined(__SSE2__)
            const F64x2 zn = F64x2{1.0, 1.0} + _mm_cvtps_pd(czPair) * _mm_cvtps_pd(iwPair);
#else
            const F64x2 zn = F64x2{1.0, 1.0} + F64x2{czPair[0], czPair[1]} * F64x2{iwPair[0], iwPair[1]};
#endif
            return v.zNear + v.zRange * zn;
        };
        z01 = depths(cz, iw);
        z23 = depths(__builtin_shufflevector(cz, cz, 2, 3, 2, 3), __builtin_shufflevector(iw, iw, 2, 3, 2, 3));
    }
    f64 z(int k) const { return k < 2 ? z01[k] : z23[k - 2]; }
    void position(int k, ScreenVertex& o) const { o.x = x[k], o.y = y[k], o.z = z(k), o.invW = iw[k]; }
};

// toScreen for four vertices whose clip positions lie in lanes.
void toScreenQuad(const ClipVertex* const in[4], F32x4 x, F32x4 y, F32x4 z, F32x4 w, ScreenVertex o[4]) {
    const ScreenLanes sl(x, y, z, w);
    const int n = state().numTexGens;
    for (int k = 0; k < 4; ++k) {
        const ClipVertex& v = *in[k];
        ScreenVertex& ov = o[k];
        sl.position(k, ov);
        std::memcpy(ov.color, v.color, sizeof(ov.color));
        const f32 ik = sl.iw[k];
        for (int t = 0; t < n; ++t) {
            const f32* c = v.tex[t];
            f32* oc = ov.tex[t];
            oc[0] = c[0] * ik, oc[1] = c[1] * ik, oc[2] = c[2] * ik;
        }
    }
}

// The pipeline state a triangle needs, and whether the specialised path can draw it.
void captureParams(RasterParams& P, bool cullable) {
    static u64 captures = 0;
    const State& s = state();
    P.capture = ++captures;
    P.cullable = cullable;
    P.cull = s.cull;
    P.scLeft = s.scLeft, P.scTop = s.scTop, P.scRight = s.scRight, P.scBottom = s.scBottom;
    P.numTex = s.numTexGens;
    P.numColors = s.numChans;
    P.alphaAlways = s.alphaAlways;
    P.needW = P.numTex > 0 || (s.fogType != GX_FOG_NONE && !s.ortho);
    P.zTest = s.zEnable;
    P.zWrite = s.zEnable && s.zUpdate;
    P.zFunc = s.zFunc;
    P.fast = false;
    P.laneRows = false;
    P.snap = &s;
    P.kind = kFastPass;
    P.blend = kBlendNone;
    P.coord = -1;
    P.sampler = Sampler{};
    const TevStage& st = s.stage[0];
    const bool plainWrite = s.fogType == GX_FOG_NONE && s.alphaAlways && !s.dstAlphaEnable && s.colorUpdate &&
                            s.alphaUpdate;
    BlendKind blend;
    if (s.numStages != 1 || !plainWrite || !fastBlend(s, &blend) || st.preset < 0) return;
    const bool texOk = st.map < GX_MAX_TEXMAP && st.coord < P.numTex && s.texGen[st.coord].type == GX_TG_MTX2x4 &&
                       s.texmap[st.map].tex && !s.texmap[st.map].tex->texels.empty() && !s.texmap[st.map].mip;
    const bool colOk = (st.chan == GX_COLOR0A0 || st.chan == GX_COLOR0 || st.chan == GX_ALPHA0) && P.numColors > 0;
    switch (st.preset) {
        case GX_MODULATE:
            if (!texOk || !colOk) return;
            P.kind = kFastModulate;
            break;
        case GX_REPLACE:
            if (!texOk) return;
            P.kind = kFastReplace;
            break;
        case GX_PASSCLR:
            if (!colOk) return;
            P.kind = kFastPass;
            break;
        default: return;
    }
    P.fast = true;
    P.blend = blend;
    if (texOk && P.kind != kFastPass) {
        P.coord = st.coord;
        P.sampler.bind(s.texmap[st.map]);
    }
    Triangle probe;  // what the choice of a vector routine reads of a triangle
    probe.prog[0].sampler = P.sampler;
    P.laneRows = true;
    for (int flat = 0; flat < 2; ++flat)
        for (int affine = 0; affine < 2; ++affine) {
            P.spans[flat][affine] = fastSpan(P.kind, blend, flat, P.sampler, affine);
            probe.invW.dx = affine ? 0.0f : 1.0f;
            P.rowFns[flat][affine] = vectorRowsFor(probe, P.kind, blend, flat);
            P.laneRows = P.laneRows && P.spans[flat][affine].lanes;
        }
    // What rowsInLanes gives the lanes of the state alone.
    TexturedRows& c = P.laneConst;
    c = TexturedRows{};
    c.zTest = P.zTest, c.zWrite = P.zWrite, c.zFunc = P.zFunc;
    const Sampler& smp = P.sampler;
    c.texels = smp.tx, c.texW = smp.w, c.texH = smp.h, c.fw = smp.fw, c.fh = smp.fh;
    c.texMaxX = smp.w - 1, c.texMaxY = smp.h - 1;
}

void submit(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool cullable) {
    static RasterParams cached[2];
    static u32 cachedVersion[2] = {~0u, ~0u};
    RasterParams& p = cached[cullable];
    if (cachedVersion[cullable] != gStateVersion) {
        captureParams(p, cullable);
        cachedVersion[cullable] = gStateVersion;
    }
    RasterPool& pool = RasterPool::get();
    const State* snap = p.fast ? p.snap : pool.snapshot();
    if (snap == p.snap) {
        pool.submit(&a, &b, &c, p);  // drawn at once with the state itself, or of the specialised path
    } else {
        RasterParams q = p;
        q.snap = snap;
        pool.submit(&a, &b, &c, q);
    }
}

// The draw state of quads (their triangles cullable), kept until the state changes.
RasterParams gQuadParams;
u32 gQuadParamsVersion = ~0u;  // of the draw state gQuadParams holds
const RasterParams& quadParams() {
    if (gQuadParamsVersion != gStateVersion) {
        captureParams(gQuadParams, true);
        gQuadParamsVersion = gStateVersion;
    }
    return gQuadParams;
}

// The triangles (a, b, c) and (a, c, d), queued as one job where the specialised path draws them.
void submitQuad(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& d) {
    const RasterParams& p = quadParams();
    if (!p.fast) {
        submit(a, b, c, true);
        submit(a, c, d, true);
        return;
    }
    RasterPool::get().submit(&a, &b, &c, p, &d);
}

}  // namespace

void flushRaster() {
    if (RasterPool* pool = RasterPool::existing()) pool->flush();
}
void runOnRows(RowTask task, void* ctx) { RasterPool::get().runOnRows(task, ctx); }
bool rasterQueued() {
    RasterPool* pool = RasterPool::existing();
    return pool && pool->queued();
}
bool ownsRow(int y, int worker, int workers) { return workers <= 1 || (bandsOf(worker, workers) >> (y / kBandRows) & 1); }
void setRasterThreads(int n) { RasterPool::get().setThreads(n); }

namespace {

// Whether any of four vertices whose clip positions lie in lanes is outside
// one of outcode's planes (the same tests, a lane each).
// A difference's sign is exact (a - b < 0 exactly when a < b, NaN never), so
// g - x < 0 or g + x < 0 is g < |x|.
inline bool anyOutside(F32x4 x, F32x4 y, F32x4 z, F32x4 w) {
    // The constants as whole vectors, so each is one operand, not a scalar spread.
    const F32x4 g = F32x4{kGuard, kGuard, kGuard, kGuard} * w;
    const S32x4 sign = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    const F32x4 ax = reinterpret_cast<F32x4>(reinterpret_cast<S32x4>(x) & ~sign);
    const F32x4 ay = reinterpret_cast<F32x4>(reinterpret_cast<S32x4>(y) & ~sign);
    const F32x4 zero = {0.0f, 0.0f, 0.0f, 0.0f}, least = {1e-6f, 1e-6f, 1e-6f, 1e-6f};
    const S32x4 out = (w < -z) | (zero < z) | (g < ax) | (g < ay) | (w < least);
#if defined(__SSE2__)
    return _mm_movemask_ps((__m128)out) != 0;
#else
    return (out[0] | out[1] | out[2] | out[3]) != 0;
#endif
}

unsigned outcode(const ClipVertex& v) {
    const f32* p = v.pos;
    const f32 g = kGuard * p[3];
    return (p[2] + p[3] < 0.0f) | (-p[2] < 0.0f) << 1 | (g - p[0] < 0.0f) << 2 | (g + p[0] < 0.0f) << 3 |
           (g - p[1] < 0.0f) << 4 | (g + p[1] < 0.0f) << 5 | (p[3] - 1e-6f < 0.0f) << 6;
}

}  // namespace

void drawQuad(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& d) {
    // The corners side by side, a lane each: outcode's tests and toScreen's
    // arithmetic for all four at once, the same operations on every lane.
    const F32x4 x = {a.pos[0], b.pos[0], c.pos[0], d.pos[0]};
    const F32x4 y = {a.pos[1], b.pos[1], c.pos[1], d.pos[1]};
    const F32x4 z = {a.pos[2], b.pos[2], c.pos[2], d.pos[2]};
    const F32x4 w = {a.pos[3], b.pos[3], c.pos[3], d.pos[3]};
    if (!anyOutside(x, y, z, w)) {
        // Corners shared by the two triangles go to the screen once.
        const ClipVertex* in[4] = {&a, &b, &c, &d};
        ScreenVertex sv[4];
        toScreenQuad(in, x, y, z, w, sv);
        submitQuad(sv[0], sv[1], sv[2], sv[3]);
        return;
    }
    drawTriangle(a, b, c, true);
    drawTriangle(a, c, d, true);
}

namespace {

// A plain quad's colours, a corner's to a vector: its sentColor bytes as floats where Sent, else its color.
template <bool Sent>
[[gnu::always_inline]] inline void quadColors(const PlainQuad& q, F32x4 out[4]) {
    if constexpr (Sent) {
        // A lane a component, its corners' bytes in order from the low one: corner k's by shifts alone.
        typedef u32 U32x4 __attribute__((vector_size(16)));
        U32x4 sent;
        std::memcpy(&sent, q.sentColor, sizeof(sent));
        out[0] = __builtin_convertvector(reinterpret_cast<S32x4>(sent << 24 >> 24), F32x4);
        out[1] = __builtin_convertvector(reinterpret_cast<S32x4>(sent << 16 >> 24), F32x4);
        out[2] = __builtin_convertvector(reinterpret_cast<S32x4>(sent << 8 >> 24), F32x4);
        out[3] = __builtin_convertvector(reinterpret_cast<S32x4>(sent >> 24), F32x4);
    } else {
        std::memcpy(out, q.color, sizeof(q.color));
    }
}

// A plain quad that needs clipping: its corners completed and clipped as drawQuad clips them.
template <bool Sent>
[[gnu::noinline]] void drawPlainClipped(const PlainQuad& q, F32x4 cx, F32x4 cy, F32x4 cz, F32x4 cw) {
    const F32x4 clip[4] = {cx, cy, cz, cw};
    F32x4 color[4];
    quadColors<Sent>(q, color);
    ClipVertex c[4] = {};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i) c[k].pos[i] = clip[i][k];
        std::memcpy(c[k].color[0], &color[k], sizeof(c[k].color[0]));
        c[k].tex[0][0] = q.s[k], c[k].tex[0][1] = q.t[k];
        completePlainCorner(c[k]);
    }
    drawTriangle(c[0], c[1], c[2], true);
    drawTriangle(c[0], c[2], c[3], true);
}

// A plain quad of the table-driven path: its two triangles submitted.
template <bool Sent>
[[gnu::noinline]] void submitPlainQuad(const PlainQuad& q, F32x4 cx, F32x4 cy, F32x4 cz, F32x4 cw) {
    const ScreenLanes sl(cx, cy, cz, cw);
    const F32x4 s = q.s * sl.iw;
    const F32x4 t = q.t * sl.iw;
    F32x4 color[4];
    quadColors<Sent>(q, color);
    ScreenVertex sv[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        ScreenVertex& o = sv[k];
        sl.position(k, o);
        std::memcpy(o.color[0], &color[k], sizeof(o.color[0]));
        o.color[1][0] = o.color[1][1] = o.color[1][2] = o.color[1][3] = 0.0f;
        o.tex[0][0] = s[k], o.tex[0][1] = t[k], o.tex[0][2] = sl.iw[k];
    }
    submit(sv[0], sv[1], sv[2], true);
    submit(sv[0], sv[2], sv[3], true);
}

// The corners of a quad of the specialised path, to the screen as toScreen
// takes them, in the queue's form at o: the colour as it is (the bytes sent
// where Sent), the coordinates (s, t, 1) over w (the one coordinate set is the
// stage's, if it has one).
template <bool Sent>
[[gnu::always_inline]] inline void toQueue(const PlainQuad& q, const ScreenLanes& sl, bool textured,
                                           RasterPool::QuadCorner<Sent>* o) {
    const F32x4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const F32x4 qs = textured ? q.s * sl.iw : zero, qt = textured ? q.t * sl.iw : zero;
    // Each corner's (x, y) and (s, t) side by side, two corners to a vector.
    const F32x4 xy01 = __builtin_shufflevector(sl.x, sl.y, 0, 4, 1, 5);
    const F32x4 xy23 = __builtin_shufflevector(sl.x, sl.y, 2, 6, 3, 7);
    const F32x4 st01 = __builtin_shufflevector(qs, qt, 0, 4, 1, 5);
    const F32x4 st23 = __builtin_shufflevector(qs, qt, 2, 6, 3, 7);
#if defined(__SSE2__)
    // Each pair by a 64-bit store from its half of the vector.
    auto pairs = [](f32* a, f32* b, F32x4 v) {
        _mm_storel_pi(reinterpret_cast<__m64*>(a), v), _mm_storeh_pi(reinterpret_cast<__m64*>(b), v);
    };
#else
    auto pairs = [](f32* a, f32* b, F32x4 v) {
        std::memcpy(a, &v, 8), std::memcpy(b, reinterpret_cast<const f32*>(&v) + 2, 8);
    };
#endif
    // The colours, read before the corners are written, which the compiler cannot tell apart from q:
    // as floats, or where Sent the bytes, a corner's four to a lane (red lowest).
    F32x4 color[4], rgba;
    if constexpr (Sent) {
        typedef u8 U8x16 __attribute__((vector_size(16)));
        U8x16 sent;  // a component's four to a lane
        std::memcpy(&sent, q.sentColor, sizeof(sent));
        rgba = reinterpret_cast<F32x4>(__builtin_shufflevector(sent, sent, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    } else {
        quadColors<Sent>(q, color);
    }
    pairs(&o[0].x, &o[1].x, xy01), pairs(&o[2].x, &o[3].x, xy23);
    pairs(&o[0].s, &o[1].s, st01), pairs(&o[2].s, &o[3].s, st23);
    if constexpr (Sent) {
        // Each corner's 1/w and colour side by side, two corners to a vector.
        static_assert(offsetof(ByteCorner, rgba) == offsetof(ByteCorner, invW) + sizeof(f32), "1/w, then the colour");
        pairs(&o[0].invW, &o[1].invW, __builtin_shufflevector(sl.iw, rgba, 0, 4, 1, 5));
        pairs(&o[2].invW, &o[3].invW, __builtin_shufflevector(sl.iw, rgba, 2, 6, 3, 7));
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) o[k].z = sl.z(k);
    } else {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            o[k].z = sl.z(k), o[k].invW = sl.iw[k];
            std::memcpy(o[k].col, &color[k], sizeof(o[k].col));
        }
    }
}

// drawPlainQuad of the clip positions x, y, z and w, whatever the draw state.
// A quad inside the clip planes queued (or drawn at once) with the quads' draw
// state, gQuadParams, once pool is ready for it.
template <bool Sent>
[[gnu::always_inline]] inline void queueQuad(RasterPool& pool, const PlainQuad& q, F32x4 cx, F32x4 cy, F32x4 cz,
                                             F32x4 cw) {
    RasterPool::QuadCorner<Sent>* o = pool.quadCorners<Sent>();
    const ScreenLanes sl(cx, cy, cz, cw);
    toQueue<Sent>(q, sl, gQuadParams.coord >= 0, o);
    pool.quadWritten<Sent>(gQuadParams, sl.y);
}

template <bool Sent>
[[gnu::noinline]] void plainQuadAfresh(const PlainQuad& q, F32x4 cx, F32x4 cy, F32x4 cz, F32x4 cw) {
    if (anyOutside(cx, cy, cz, cw)) return drawPlainClipped<Sent>(q, cx, cy, cz, cw);
    const RasterParams& p = quadParams();  // gQuadParams
    if (!p.fast) return submitPlainQuad<Sent>(q, cx, cy, cz, cw);
    RasterPool& pool = RasterPool::get();
    if (!pool.quadsReady()) pool.readyForQuads(p);
    queueQuad<Sent>(pool, q, cx, cy, cz, cw);
}
template <bool Sent>
[[gnu::noinline]] void heldQuadAfresh(const PlainQuad& q, const CornerTransform& m) {
    ClipLanes c[4];
    clipCorners(m, q.x, q.y, q.z, c);
    plainQuadAfresh<Sent>(q, c[0], c[1], c[2], c[3]);
}

// Whether a quad's draw state was seen before and it is queued (or drawn at once) as the one before.
// Quads are only readied (plainQuadAfresh) with gQuadParams of the specialised path, captured at the
// version they hold for; it is captured again only once the version changes, and with it quadsReady.
[[gnu::always_inline]] inline RasterPool* quadsAsBefore() {
    RasterPool* pool = RasterPool::existing();
    return pool && pool->quadsReady() ? pool : nullptr;
}

// A quad of the specialised path whose draw state is as before (quadsAsBefore), its clip
// positions x, y, z and w, in whichever instructions its caller's target allows: the same
// operations either way. Nothing is called but at the end, so nothing is kept across a call.
template <bool Sent>
[[gnu::always_inline]] inline void plainQuad(RasterPool& pool, const PlainQuad& q, F32x4 cx, F32x4 cy, F32x4 cz,
                                             F32x4 cw) {
    if (anyOutside(cx, cy, cz, cw)) return drawPlainClipped<Sent>(q, cx, cy, cz, cw);
    queueQuad<Sent>(pool, q, cx, cy, cz, cw);
}
template <bool Sent>
[[gnu::always_inline]] inline void plainQuad(const PlainQuad& q, const ClipLanes clip[4]) {
    RasterPool* pool = quadsAsBefore();
    if (!pool) [[unlikely]] return plainQuadAfresh<Sent>(q, clip[0], clip[1], clip[2], clip[3]);
    plainQuad<Sent>(*pool, q, clip[0], clip[1], clip[2], clip[3]);
}
template <bool Sent>
[[gnu::always_inline]] inline void heldQuad(const PlainQuad& q, const CornerTransform& m) {
    RasterPool* pool = quadsAsBefore();
    if (!pool) [[unlikely]] return heldQuadAfresh<Sent>(q, m);
    ClipLanes c[4];
    clipCorners(m, q.x, q.y, q.z, c);
    plainQuad<Sent>(*pool, q, c[0], c[1], c[2], c[3]);
}

template <bool Sent>
[[gnu::noinline]] void plainQuadNarrow(const PlainQuad& q, const ClipLanes clip[4]) { plainQuad<Sent>(q, clip); }
template <bool Sent>
[[gnu::noinline]] void heldQuadNarrow(const PlainQuad& q, const CornerTransform& m) { heldQuad<Sent>(q, m); }
#if defined(__x86_64__)
// Both in the three-operand forms (no fused operations).
template <bool Sent>
[[gnu::target("avx2")]] void plainQuadWide(const PlainQuad& q, const ClipLanes clip[4]) { plainQuad<Sent>(q, clip); }
template <bool Sent>
[[gnu::target("avx2")]] void heldQuadWide(const PlainQuad& q, const CornerTransform& m) { heldQuad<Sent>(q, m); }
#endif

}  // namespace

void drawPlainQuad(const PlainQuad& q, const ClipLanes clip[4]) {
#if defined(__x86_64__)
    if (gWideWalk) return plainQuadWide<false>(q, clip);
#endif
    plainQuadNarrow<false>(q, clip);
}

void drawSentQuad(const PlainQuad& q, const ClipLanes clip[4]) {
#if defined(__x86_64__)
    if (gWideWalk) return plainQuadWide<true>(q, clip);
#endif
    plainQuadNarrow<true>(q, clip);
}

void drawHeldQuad(const PlainQuad& q, const CornerTransform& m) {
#if defined(__x86_64__)
    if (gWideWalk) return heldQuadWide<false>(q, m);
#endif
    heldQuadNarrow<false>(q, m);
}

void drawSentQuad(const PlainQuad& q, const CornerTransform& m) {
#if defined(__x86_64__)
    if (gWideWalk) return heldQuadWide<true>(q, m);
#endif
    heldQuadNarrow<true>(q, m);
}

void drawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, bool cullable) {
    const ClipVertex* in[3] = {&a, &b, &c};
    // Outcodes: bit p set when the vertex is outside plane p.
    unsigned oc[3];
    for (int v = 0; v < 3; ++v) oc[v] = outcode(*in[v]);
    if (oc[0] & oc[1] & oc[2]) return;
    const unsigned outMask = oc[0] | oc[1] | oc[2];
    if (!outMask) {
        ScreenVertex sv[3];
        for (int i = 0; i < 3; ++i) toScreen(*in[i], sv[i]);
        submit(sv[0], sv[1], sv[2], cullable);
        return;
    }
    ClipVertex bufA[12], bufB[12];
    int n = 3;
    bufA[0] = a, bufA[1] = b, bufA[2] = c;
    ClipVertex* src = bufA;
    ClipVertex* dst = bufB;
    for (int p = 0; p < 7 && n >= 3; ++p) {
        if (!(outMask & (1u << p))) continue;
        int m = 0;
        for (int i = 0; i < n && m < 11; ++i) {
            const ClipVertex& cur = src[i];
            const ClipVertex& nxt = src[(i + 1) % n];
            f32 dc = planeDist(cur, p), dn = planeDist(nxt, p);
            if (dc >= 0.0f) dst[m++] = cur;
            if ((dc >= 0.0f) != (dn >= 0.0f) && m < 12) dst[m++] = lerpVertex(cur, nxt, dc / (dc - dn));
        }
        n = m;
        std::swap(src, dst);
    }
    if (n < 3) return;
    ScreenVertex sv[12];
    for (int i = 0; i < n; ++i) toScreen(src[i], sv[i]);
    for (int i = 1; i + 1 < n; ++i) submit(sv[0], sv[i], sv[i + 1], cullable);
}

namespace {

// The vertices of the indexed batch being drawn: an entry holds for the
// batch whose stamp it carries, its screen position once a triangle inside
// the clip planes has used it.
struct IndexedVertex {
    u32 stamp = 0;
    bool onScreen = false;
    unsigned outcode = 0;
    const ClipVertex* at = nullptr;  // v, once made
    ClipVertex v;
    ScreenVertex sv;
};
std::vector<IndexedVertex> gIndexed;  // kept from batch to batch
u32 gIndexedStamp = 0;

template <class Make>
void drawIndexed(const u16* indices, u32 count, Make make) {
    const u32 whole = count - count % 3;
    if (whole == 0) return;
    u32 most = 0;
    for (u32 k = 0; k < whole; ++k) most = indices[k] > most ? indices[k] : most;
    if (gIndexed.size() <= most) gIndexed.resize(size_t(most) + 1);
    if (++gIndexedStamp == 0) {
        for (IndexedVertex& e : gIndexed) e.stamp = 0;
        gIndexedStamp = 1;
    }
    const u32 stamp = gIndexedStamp;
    for (u32 k = 0; k < whole; k += 3) {
        IndexedVertex* e[3];
        for (int j = 0; j < 3; ++j) {
            const u16 i = indices[k + j];
            IndexedVertex& x = gIndexed[i];
            if (x.stamp != stamp) {
                make(i, x);
                x.outcode = outcode(*x.at);
                x.onScreen = false;
                x.stamp = stamp;
            }
            e[j] = &x;
        }
        // drawTriangle's steps, each vertex's outcode and screen position worked out once.
        if (e[0]->outcode & e[1]->outcode & e[2]->outcode) continue;
        if (e[0]->outcode | e[1]->outcode | e[2]->outcode) {
            drawTriangle(*e[0]->at, *e[1]->at, *e[2]->at, true);
            continue;
        }
        for (IndexedVertex* x : e)
            if (!x->onScreen) toScreen(*x->at, x->sv), x->onScreen = true;
        submit(e[0]->sv, e[1]->sv, e[2]->sv, true);
    }
}

}  // namespace

void drawIndexedTriangles(const u16* indices, u32 count, MakeVertex make) {
    drawIndexed(indices, count, [make](u32 i, IndexedVertex& x) { make(i, x.v), x.at = &x.v; });
}

ClipLanes screenLanes(const ClipLanes clip[4], const LaneOut& out) {
    const F32x4 x = clip[0], y = clip[1], z = clip[2], w = clip[3];
    // outcode's tests, a lane each.
    const F32x4 zero = {0.0f, 0.0f, 0.0f, 0.0f}, least = {1e-6f, 1e-6f, 1e-6f, 1e-6f};
    const F32x4 g = F32x4{kGuard, kGuard, kGuard, kGuard} * w;
    const S32x4 code = ((z + w < zero) & 1) | ((-z < zero) & 2) | ((g - x < zero) & 4) | ((g + x < zero) & 8) |
                       ((g - y < zero) & 16) | ((g + y < zero) & 32) | ((w - least < zero) & 64);
    const ScreenLanes sl(x, y, z, w);
    for (int k = 0; k < 4; ++k) *out.code[k] = u8(code[k]), sl.position(k, *out.screen[k]);
    return sl.iw;
}

void drawIndexedTriangles(const u16* indices, u32 count, const ClipVertex* made, const u8* codes,
                          const ScreenVertex* screen) {
    const u32 whole = count - count % 3;
    for (u32 k = 0; k < whole; k += 3) {
        const u16 a = indices[k], b = indices[k + 1], c = indices[k + 2];
        // drawIndexed's steps on the codes and screen forms made already.
        const unsigned ca = codes[a], cb = codes[b], cc = codes[c];
        if (ca & cb & cc) continue;
        if (ca | cb | cc) {
            drawTriangle(made[a], made[b], made[c], true);
            continue;
        }
        submit(screen[a], screen[b], screen[c], true);
    }
}

// Lines and points become screen-aligned quads of the set width.
void drawLine(const ClipVertex& a, const ClipVertex& b) {
    if (a.pos[3] <= 0.0f || b.pos[3] <= 0.0f) return;
    const State& s = state();
    f32 ax = a.pos[0] / a.pos[3], ay = a.pos[1] / a.pos[3];
    f32 bx = b.pos[0] / b.pos[3], by = b.pos[1] / b.pos[3];
    f32 dxp = (bx - ax) * s.vpW * 0.5f, dyp = (by - ay) * s.vpH * 0.5f;
    f32 half = s.lineWidth / 12.0f;
    f32 ox = 0, oy = 0;  // offset in clip units per unit w
    if (std::fabs(dxp) >= std::fabs(dyp)) oy = s.vpH > 0 ? half * 2.0f / s.vpH : 0.0f;
    else ox = s.vpW > 0 ? half * 2.0f / s.vpW : 0.0f;
    ClipVertex q[4] = {a, b, b, a};
    q[0].pos[0] -= ox * a.pos[3], q[0].pos[1] -= oy * a.pos[3];
    q[1].pos[0] -= ox * b.pos[3], q[1].pos[1] -= oy * b.pos[3];
    q[2].pos[0] += ox * b.pos[3], q[2].pos[1] += oy * b.pos[3];
    q[3].pos[0] += ox * a.pos[3], q[3].pos[1] += oy * a.pos[3];
    drawTriangle(q[0], q[1], q[2], false);
    drawTriangle(q[0], q[2], q[3], false);
}

void drawPoint(const ClipVertex& a) {
    if (a.pos[3] <= 0.0f) return;
    const State& s = state();
    f32 half = s.pointSize / 12.0f;
    f32 ox = s.vpW > 0 ? half * 2.0f / s.vpW * a.pos[3] : 0.0f;
    f32 oy = s.vpH > 0 ? half * 2.0f / s.vpH * a.pos[3] : 0.0f;
    ClipVertex q[4] = {a, a, a, a};
    q[0].pos[0] -= ox, q[0].pos[1] += oy;
    q[1].pos[0] += ox, q[1].pos[1] += oy;
    q[2].pos[0] += ox, q[2].pos[1] -= oy;
    q[3].pos[0] -= ox, q[3].pos[1] -= oy;
    drawTriangle(q[0], q[1], q[2], false);
    drawTriangle(q[0], q[2], q[3], false);
}

}  // namespace gxi
