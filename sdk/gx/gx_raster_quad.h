#pragma once
// A quad of the specialised path set up as its two triangles at once, in
// plain and wide forms (gx_raster_quad_plain.cpp, gx_raster_quad_wide.cpp).
#include "sdk/gx/gx_raster_depth_bound.h"

namespace gxi::raster {

#if defined(__SSE2__)
// Two corners' x and y side by side, each pair as one 64-bit load, no wider:
// they were stored apart from the depth beside them, and a wider load waits
// for both stores.
template <class Corner>
[[gnu::always_inline]] inline __m128 cornerPairs(const Corner* c0, const Corner* c1) {
    static_assert(offsetof(Corner, y) == offsetof(Corner, x) + sizeof(f32), "a corner's x and y are side by side");
    const __m128d a = _mm_load_sd(reinterpret_cast<const f64*>(&c0->x));
    return _mm_castpd_ps(_mm_loadh_pd(a, reinterpret_cast<const f64*>(&c1->x)));
}
#endif
// The grid positions of four corners, snapToGrid's of each, two corners' x
// and y to a vector (cornerPairs: corners 0 and 1 in ab01, 2 and 3 in ab23).
// Below 2^30 on the grid (positions are held to a million pixels) a float
// holds each value and its fraction exactly and the truncation to 32 bits is
// exact; corners further out go to snapToGrid.
[[gnu::always_inline]] inline bool snapNearPairs([[maybe_unused]] F32x4 ab01, [[maybe_unused]] F32x4 ab23,
                                                 [[maybe_unused]] F64x2 (&p)[4]) {
#if defined(__SSE2__)
    const __m128 sixteen = _mm_set1_ps(static_cast<f32>(kSub));
    __m128 a = _mm_mul_ps(ab01, sixteen), b = _mm_mul_ps(ab23, sixteen);
    a = _mm_and_ps(a, _mm_cmpord_ps(a, a)), b = _mm_and_ps(b, _mm_cmpord_ps(b, b));  // not a number: 0
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), limit = _mm_set1_ps(1073741824.0f);
    const __m128 out = _mm_or_ps(_mm_cmpnlt_ps(_mm_and_ps(a, magnitude), limit),
                                 _mm_cmpnlt_ps(_mm_and_ps(b, magnitude), limit));
    if (_mm_movemask_ps(out) == 0) [[likely]] {
        // Half away from zero: the float just below a half, of c's sign, added and the sum truncated
        // (below 2^30 this rounds exactly as the truncation and its fraction compared with a half would).
        auto round = [&](__m128 c) {
            const __m128 nearHalf = _mm_or_ps(_mm_andnot_ps(magnitude, c), _mm_castsi128_ps(_mm_set1_epi32(0x3EFFFFFF)));
            return _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(c, nearHalf)));
        };
        a = round(a), b = round(b);
        p[0] = _mm_cvtps_pd(a), p[1] = _mm_cvtps_pd(_mm_movehl_ps(a, a));
        p[2] = _mm_cvtps_pd(b), p[3] = _mm_cvtps_pd(_mm_movehl_ps(b, b));
        return true;
    }
#endif
    return false;
}
template <class Corner>
[[gnu::always_inline]] inline bool snapNear([[maybe_unused]] const Corner* v, [[maybe_unused]] F64x2 (&p)[4]) {
#if defined(__SSE2__)
    return snapNearPairs(cornerPairs(&v[0], &v[1]), cornerPairs(&v[2], &v[3]), p);
#else
    return false;
#endif
}
template <class Corner>
[[gnu::always_inline]] inline void snapCorners(const Corner* v, F64x2 (&p)[4]) {
    if (!snapNear(v, p))
        for (int i = 0; i < 4; ++i) p[i] = snapToGrid(v[i].x, v[i].y);
}

// A lane half's walk (its bands set) by the table's routine for its bounds,
// or, in the wide set-up, the one of most halves (one bound each side) as
// part of it: the walk's values are then not stored and read back, nor the
// set-up's held across a call.
template <bool Wide, class Out, class Fn>
[[gnu::always_inline]] inline int laneWalk(const Placed& t, Out out, const Fn* table) {
#if defined(__x86_64__)
    if constexpr (Wide)
        if (t.shape == 0) return walkRowsWith<RowBoundsWide, 1, 1>(t.w, out);
#endif
    return table[t.shape](t.w, out);
}

// A quad of the specialised path, the triangles v0 v1 v2 and v0 v2 v3, in the
// queue's form of its corners: the corners snapped together, and what both
// triangles' records share set once. Each triangle's rows, planes and
// routines are what rasterize gives it.
template <class Corner, bool Wide>
[[gnu::always_inline]] inline void quadRows(const Corner* v, const F64x2 (&p)[4], const RasterParams& P, int worker,
                                             int workers) {
    const F64x2 d[4] = {F64x2{0.0, 0.0}, p[1] - p[0], p[2] - p[0], p[3] - p[0]};
    // A corner as the set-up reads it, taken where it is used (not copied first).
    QuadColours<Corner> colours(v);
    auto corner = [v, &colours](int i) {
        FastCorner k;
#if defined(__SSE2__)
        static_assert(offsetof(Corner, t) == offsetof(Corner, s) + sizeof(f32), "a corner's s and t are side by side");
        f64 st;  // s and t as one 64-bit load, then 1/w and 0 above them
        std::memcpy(&st, &v[i].s, sizeof(st));
        k.a = _mm_movelh_ps(_mm_castpd_ps(_mm_set_sd(st)), _mm_load_ss(&v[i].invW));
#else
        k.a = F32x4{v[i].s, v[i].t, v[i].invW, 0.0f};
#endif
        k.col = colours.of(i);
        k.z = v[i].z;
        return k;
    };
    // Both triangles' areas, and their inverses by one division.
    const F64x2 areas =
        F64x2{d[1][0], d[2][0]} * F64x2{d[2][1], d[3][1]} - F64x2{d[2][0], d[3][0]} * F64x2{d[1][1], d[2][1]};
    const F64x2 inverses = inverseArea(reinterpret_cast<F64x2>(reinterpret_cast<S64x2>(areas) & ~kSignBit));
    // The halves drawn (a bit each): of an area, not culled; and those turned the other way.
    unsigned drawn = laneSigns(areas != 0.0);
    if (P.cullable) {
        if (P.cull == GX_CULL_ALL) return;
        if (P.cull == GX_CULL_BACK) drawn &= ~laneSigns(areas < 0.0);
        else if (P.cull == GX_CULL_FRONT) drawn &= ~laneSigns(areas > 0.0);
    }
    const unsigned turned = laneSigns(areas < 0.0);
    HiddenRows hidden;
    if (depthBoundOn() && !depthMayRise(P.zTest, P.zFunc) &&
        hiddenByDepth<Corner, Wide>(v, p, P, inverses, drawn, worker, workers, &hidden)) {
        ++gDepthSkips[worker].n;
        return;
    }
    // Four equal colours: neither triangle compares its own, and their bytes are worked out once
    // (after the depth bound, which leaves whole quads out), or kept from this thread's last quad
    // of one colour where it had the same (its bytes are those of the colour's bits alone).
    const OneColour* same = nullptr;
    if (P.numColors > 0) {
        if (colours.one()) {
            // Zero bits at first: a colour of zeros, whose bytes are OneColour's own zeros.
            constinit static thread_local struct {
                S32x4 bits = {0, 0, 0, 0};
                OneColour one;
            } last;
            const F32x4 c0 = colours.first();
            const S32x4 bits = reinterpret_cast<S32x4>(c0);
            if (!allLanes(bits == last.bits)) last.bits = bits, last.one = OneColour(c0);
            same = &last.one;
        } else {
            colours.first(), colours.makeRest();
        }
    }
    Triangle T;
    bool record = false;  // T's shared part is set
    // The lanes' record: this thread's, the draw state's part copied in when the state is another (the
    // set-up writes every other field a routine reads), the colour's factors once either triangle is
    // drawn by them alone.
    constinit static thread_local struct {
        u64 capture = 0;
        TexturedRows rows{};
    } kept;
    TexturedRows& lc = kept.rows;
    LanePlanes L;
    bool laneRecord = false;
    const bool lanes = P.laneRows && vectorRows();
    const WalkFn* const walk = Wide ? kWideWalks : kPlainWalks;
    u32 *const color = efbColor(), *const depth = efbDepth();
    // The boxes of the halves drawn, whose tiles of the depth bound the quad marks once where depths may rise.
    const bool mark = P.zWrite && depthMayRise(P.zTest, P.zFunc);
    int markX0 = kEfbWidth, markY0 = kEfbHeight, markX1 = 0, markY1 = 0;
    for (int half = 0; half < 2; ++half) {
        if (!(drawn >> half & 1)) continue;
        int b = 1 + half, c = 2 + half;
        if (turned >> half & 1) std::swap(b, c);
        Placed t;
        if constexpr (Wide) {
            if (!placeWide(p[0], p[b], p[c], P, t)) continue;
        } else {
            if (!place(p[0], p[b], p[c], P, t)) continue;
        }
        if (t.w.rowFirst < hidden.above) {
            // The walk starts from its edges' values at its first row, whole numbers exact in doubles: the rows left are the same.
            gDepthSkips[worker].rows += static_cast<u64>(std::min(hidden.above, t.w.rowEnd) - t.w.rowFirst);
            if (hidden.above >= t.w.rowEnd) continue;
            t.w.rowFirst = hidden.above;
        }
        if (t.w.rowEnd > hidden.end) {
            gDepthSkips[worker].rows += static_cast<u64>(t.w.rowEnd - std::max(hidden.end, t.w.rowFirst));
            if (hidden.end <= t.w.rowFirst) continue;
            t.w.rowEnd = hidden.end;
        }
        int bandFirst;
        const u64 mine = bandsMine(t.w.rowFirst, t.w.rowEnd, worker, workers, &bandFirst);
        if (!mine) continue;
        if (lanes && t.w.boxW < kVectorRowMin) {
            // Only short rows: the lane routine draws them all, from the set-up's values as they are stored.
            // The rows first, those the bound shows failing left out: a half with none left is not set up.
            WalkRows& w = t.w;
            w.bandFirst = bandFirst, w.mine = mine;
            FrontRows front;
            RowArrays& out = front.rows;
            int n;
            if (Wide && hidden.below) {
                front.covered = 0;
                n = laneWalk<Wide>(t, RowsInFront{&front, hidden.below}, kWideFrontWalks);
                gDepthSkips[worker].rows += static_cast<u64>(front.covered - n);
            } else {
                n = laneWalk<Wide>(t, &out, Wide ? kWideLaneWalks : kPlainLaneWalks);
                if (hidden.below) {
                    const int kept = rowsInFront(out, n, depth, hidden.below);
                    gDepthSkips[worker].rows += static_cast<u64>(n - kept);
                    n = kept;
                }
            }
            if (!n) continue;
            if (!laneRecord) {
                laneRecord = true;
                if (kept.capture != P.capture) kept.capture = P.capture, lc = P.laneConst;
                if (same) std::memcpy(lc.mod, &same->mod, sizeof(lc.mod));
                L.x0 = static_cast<f32>(p[0][0]) / kSub, L.y0 = static_cast<f32>(p[0][1]) / kSub;  // placeOrigin's
            }
            const LaneRowsFn rows =
                laneTriangle(L, lc, P, EdgePixels(d[b], d[c]), inverses[half], corner(0), corner(b), corner(c), same);
            if (!rows) continue;
            rows(lc, L, out.lanes(), n, color, depth);
        } else {
            if (!record) {
                record = true;
                fastCommon(T, P);
                placeOrigin(T, p[0]);
                if (same) T.flatColor = same->packed, std::memcpy(T.rowConst.mod, &same->mod, sizeof(T.rowConst.mod));
            }
            const RowsFn rows =
                fastTriangle(T, P, t, EdgePixels(d[b], d[c]), inverses[half], corner(0), corner(b), corner(c), same);
            if (!rows) continue;
            walkPlaced(t, T, rows, bandFirst, mine, walk, color, depth, false);
        }
        if (mark) {
            markX0 = std::min(markX0, t.w.minX), markX1 = std::max(markX1, t.w.minX + t.w.boxW);
            markY0 = std::min(markY0, t.w.rowFirst), markY1 = std::max(markY1, t.w.rowEnd);
        }
    }
    if (mark) staleDepthBox(markX0, markY0, markX1, markY1, workers <= 1 ? ~u64(0) : bandsOf(worker, workers));
}

template <class Corner>
void rasterizeQuadPlain(const Corner* v, const RasterParams& P, int worker, int workers);
#if defined(__x86_64__)
template <class Corner>
[[gnu::target("avx2")]] void rasterizeQuadWide(const Corner* v, const RasterParams& P, int worker, int workers);
#endif

}  // namespace gxi::raster
