// The set-up of one triangle: its planes from the snapped corners, its
// record, and the walk of its rows.
#include "sdk/gx/gx_raster_setup.h"

namespace gxi::raster {
namespace {

Plane makePlane(f32 q0, f32 q1, f32 q2, f32 dx1, f32 dy1, f32 dx2, f32 dy2, f32 invArea) {
    Plane p;
    p.dx = ((q1 - q0) * dy2 - (q2 - q0) * dy1) * invArea;
    p.dy = ((q2 - q0) * dx1 - (q1 - q0) * dx2) * invArea;
    p.base = q0;
    return p;
}

// The corners of a specialised triangle as its set-up reads them: those of
// the whole vertices, or of those queued (the one coordinate set first, or
// none: then its s and t are 0).
[[gnu::always_inline]] inline FastCorner fastCorner(const ScreenVertex& v, const Triangle& T, const RasterParams& P) {
    static const f32 kNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    FastCorner k;
    k.a = P.coord >= 0 ? F32x4{v.tex[P.coord][0], v.tex[P.coord][1], v.invW, 0.0f} : F32x4{0.0f, 0.0f, v.invW, 0.0f};
    k.col = T.numColors > 0 ? v.color[0] : kNone;
    k.z = v.z;
    return k;
}
[[gnu::always_inline]] inline FastCorner fastCorner(const FloatCorner& v, const Triangle& T, const RasterParams&) {
    static const f32 kNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    FastCorner k;
    k.a = F32x4{v.s, v.t, v.invW, 0.0f};
    k.col = T.numColors > 0 ? v.col : kNone;
    k.z = v.z;
    return k;
}

template <class V>
void rasterizePlain(const V* v0, const V* v1, const V* v2, const RasterParams& P, int worker, int workers);

// Wide: built for 256-bit vectors, where the walks are the wide ones.
template <class V, bool Wide>
[[gnu::always_inline]] inline void rasterizeOf(const V* v0, const V* v1, const V* v2, const RasterParams& P, int worker,
                                               int workers) {
    // Positions are held to a million pixels (toScreen), so every value of
    // the grid below (differences, products, the area, edge values) is a
    // whole number below 2^52, exact in doubles.
    const V* vs[3] = {v0, v1, v2};
    static_assert(offsetof(V, y) == offsetof(V, x) + sizeof(f32), "a corner's x and y are side by side");
    // Snapped together, the last corner counted twice.
    F64x2 p[4];
    if (!snapPairs(&v0->x, &v1->x, &v2->x, &v2->x, p)) [[unlikely]] {
        if constexpr (Wide) return rasterizePlain(v0, v1, v2, P, worker, workers);  // far out: the plain set-up
        p[0] = snapToGrid(v0->x, v0->y), p[1] = snapToGrid(v1->x, v1->y), p[2] = snapToGrid(v2->x, v2->y);
    }
    F64x2 p0 = p[0], p1 = p[1], p2 = p[2];
    F64x2 d1 = p1 - p0, d2 = p2 - p0;
    f64 area = gridArea(p0, p1, p2);
    if (drawsNothing(p0, p1, p2, area, P)) return;
    {
        // Turned the other way: its last two corners swapped, by masks, not a branch (either way is as likely).
        const bool turned = area < 0;
        const S64x2 m = S64x2{0, 0} - static_cast<s64>(turned);
        auto pick = [m](F64x2 a, F64x2 b) {
            return reinterpret_cast<F64x2>((reinterpret_cast<S64x2>(a) & ~m) | (reinterpret_cast<S64x2>(b) & m));
        };
        const F64x2 q1 = pick(p1, p2), q2 = pick(p2, p1), e1 = pick(d1, d2), e2 = pick(d2, d1);
        p1 = q1, p2 = q2, d1 = e1, d2 = e2;
        const V* const in[3] = {v0, v1, v2};
        vs[1] = in[1 + turned], vs[2] = in[2 - turned];  // indexed: the compiler branches on a choice of two
        area = std::fabs(area);
    }
    Placed t;
    if constexpr (Wide) {
        if (!placeWide(p0, p1, p2, P, t)) return;
    } else {
        if (!place(p0, p1, p2, P, t)) return;
    }
    // The bands of those rows this worker draws: none, and the triangle is not set up here.
    int bandFirst;
    const u64 mine = bandsMine(t.w.rowFirst, t.w.rowEnd, worker, workers, &bandFirst);
    if (!mine) return;
    // Its rows first: a sliver that covers no pixel centre is not set up.
    RowSpan out[kRowsMax];
    const int n = walkOf(t, bandFirst, mine, Wide ? kWideWalks : kPlainWalks, out);
    if (!n) return;

    Triangle T;
    placeOrigin(T, p0);
    if (std::is_same_v<V, FloatCorner> || P.fast) {
        fastCommon(T, P);
        const FastCorner k[3] = {fastCorner(*vs[0], T, P), fastCorner(*vs[1], T, P), fastCorner(*vs[2], T, P)};
        const RowsFn rows = fastTriangle(T, P, t, EdgePixels(d1, d2), inverseArea(area), k[0], k[1], k[2], nullptr);
        if (rows) drawWalked(t, T, rows, out, n, efbColor(), efbDepth());
        return;
    }
    if constexpr (std::is_same_v<V, ScreenVertex>) {
        // Attribute planes from the snapped positions.
        const auto [dx1, dy1, dx2, dy2, invArea] =
            placeDepth(T, EdgePixels(d1, d2), inverseArea(area), vs[0]->z, vs[1]->z, vs[2]->z);
        T.rowConst.dz = DepthStep::stepOf(T);
        stateCommon(T, P);
        T.numStages = P.snap->numStages;
        T.invW = makePlane(vs[0]->invW, vs[1]->invW, vs[2]->invW, dx1, dy1, dx2, dy2, invArea);
        for (int tc = 0; tc < T.numTex; ++tc)
            for (int k = 0; k < 3; ++k)
                T.tex[tc][k] =
                    makePlane(vs[0]->tex[tc][k], vs[1]->tex[tc][k], vs[2]->tex[tc][k], dx1, dy1, dx2, dy2, invArea);
        for (int c = 0; c < T.numColors; ++c)
            for (int k = 0; k < 4; ++k)
                T.col[c][k] = makePlane(vs[0]->color[c][k], vs[1]->color[c][k], vs[2]->color[c][k], dx1, dy1, dx2,
                                        dy2, invArea);
        T.span = prepareStages(T, *P.snap);
        drawWalked(t, T, rowsByCall, out, n, efbColor(), efbDepth());
    }
}

template <class V>
void rasterizePlain(const V* v0, const V* v1, const V* v2, const RasterParams& P, int worker, int workers) {
    rasterizeOf<V, false>(v0, v1, v2, P, worker, workers);
}

#if defined(__x86_64__)
template <class V>
[[gnu::target("avx2")]] void rasterizeWide(const V* v0, const V* v1, const V* v2, const RasterParams& P, int worker,
                                           int workers) {
    rasterizeOf<V, true>(v0, v1, v2, P, worker, workers);
}
#endif

template <class V>
void rasterizeAny(const V* v0, const V* v1, const V* v2, const RasterParams& P, int worker, int workers) {
#if defined(__x86_64__)
    if (gWideWalk && vectorRows()) return rasterizeWide(v0, v1, v2, P, worker, workers);
#endif
    rasterizePlain(v0, v1, v2, P, worker, workers);
}

}  // namespace

void rasterize(const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2, const RasterParams& P,
               int worker, int workers) {
    rasterizeAny(v0, v1, v2, P, worker, workers);
}

void rasterize(const FloatCorner* v0, const FloatCorner* v1, const FloatCorner* v2, const RasterParams& P, int worker,
               int workers) {
    rasterizeAny(v0, v1, v2, P, worker, workers);
}

}  // namespace gxi::raster
