#pragma once
// Triangle set-up: a triangle's corners placed on the sub-pixel grid, its
// box and edges for the row walk, its planes and record, and what it reads
// of the draw state.
#include "sdk/gx/gx_depth_tiles.h"
#include "sdk/gx/gx_raster_walk.h"

namespace gxi::raster {

struct ScreenVertex {
    f32 x, y;  // pixels
    f64 z;     // 0..1
    f32 invW;
    f32 color[2][4];
    f32 tex[kMaxTexGens][3];  // divided by w
};

// What rasterizing one triangle reads of the pipeline state, taken when the
// triangle is submitted so it can be drawn later on another thread.
struct RasterParams {
    bool cullable;
    u8 cull;
    int scLeft, scTop, scRight, scBottom;
    int numTex, numColors;
    bool needW, alphaAlways, zTest, zWrite;
    u8 zFunc;
    // The specialised path (else the table-driven one, drawn at once).
    bool fast;
    const State* snap;  // table-driven path: the state to draw with
    FastKind kind;
    BlendKind blend;
    int coord;
    Sampler sampler;
    // The specialised routines for a triangle of one colour or not and with
    // 1/w the same along its rows or not, chosen once for the state.
    Spans spans[2][2];
    TexturedRowFn rowFns[2][2];
    // Every one of spans has a lane routine: a quad's triangles of short rows
    // are set up straight into what it reads (laneTriangle), laneConst the
    // part of that the draw state alone gives.
    bool laneRows;
    TexturedRows laneConst;
    // Which capture of the draw state this is: a thread keeps its copy of
    // laneConst, the record its lane routines read, while it is the same.
    u64 capture;
};

// The whole number at or below v (|v| below 2^62).
inline s64 floorOf(f64 v) {
    const s64 t = static_cast<s64>(v);
    return t - (static_cast<f64>(t) > v);
}

// floorOf(v) held to the depth range: v held first (its ends are whole
// numbers), then truncated; 0 where v is not a number.
inline u32 floorInDepthRange(f64 v) {
#if defined(__SSE2__)
    const __m128d held = _mm_min_sd(_mm_max_sd(_mm_set_sd(v), _mm_setzero_pd()), _mm_set_sd(kMaxDepth));
    return static_cast<u32>(_mm_cvttsd_si32(held));
#else
    return !(v > 0.0) ? 0u : v >= kMaxDepth ? kMaxDepth : static_cast<u32>(v);
#endif
}

// Asks for a cache line in the state for writing, not only reading (the
// portable prefetch of a plain build reads, and the write then waits again).
inline void prefetchForWrite(const void* p) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

// The grid positions of four corners, snapToGrid's of each, from their x
// and y (each pair of floats at xy0 .. xy3), two corners to a vector: false,
// and p not written, where some lies too far out for this. Below 2^30 on the
// grid (positions are held to a million pixels) a float holds each value and
// its fraction exactly and the truncation to 32 bits is exact.
[[gnu::always_inline]] inline bool snapPairs(const f32* xy0, const f32* xy1, const f32* xy2, const f32* xy3,
                                             F64x2 (&p)[4]) {
#if defined(__SSE2__)
    // Each corner's x and y as one 64-bit load, no wider: they were stored apart
    // from the depth beside them, and a wider load waits for both stores. The
    // integer form of the load: a corner is only four-byte aligned.
    auto pair = [](const f32* u, const f32* v) {
        const __m128d a = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)));
        return _mm_castpd_ps(_mm_loadh_pd(a, reinterpret_cast<const f64*>(v)));
    };
    const __m128 sixteen = _mm_set1_ps(static_cast<f32>(kSub));
    __m128 a = _mm_mul_ps(pair(xy0, xy1), sixteen), b = _mm_mul_ps(pair(xy2, xy3), sixteen);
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
#else
    (void)xy0, (void)xy1, (void)xy2, (void)xy3, (void)p;
#endif
    return false;
}

// A triangle's area on the grid, from its snapped corners (exact: the corners are held to a million pixels).
[[gnu::always_inline]] inline f64 gridArea(F64x2 p0, F64x2 p1, F64x2 p2) {
    const F64x2 d1 = p1 - p0, d2 = p2 - p0;
    return d1[0] * d2[1] - d2[0] * d1[1];
}

// Whether a triangle of that area on the grid draws nothing: it has none, or is culled.
[[gnu::always_inline]] inline bool areaDrawsNothing(f64 area, const RasterParams& P) {
    if (area == 0) return true;
    if (!P.cullable) return false;
    return P.cull == GX_CULL_ALL || (P.cull == GX_CULL_BACK && area < 0) || (P.cull == GX_CULL_FRONT && area > 0);
}

// Whether the triangle of the grid corners p0 p1 p2 covers no pixel centre
// (16 k + 8 on the grid, each way) for want of one between its corners' least
// and greatest x, or y: a sliver between two columns or rows of centres. A
// centre on the box's edge counts, as it may be on the triangle.
[[gnu::always_inline]] inline bool missesCentres(F64x2 p0, F64x2 p1, F64x2 p2) {
    const F64x2 low = lanesMin(lanesMin(p0, p1), p2), high = lanesMax(lanesMax(p0, p1), p2);
    // The first centre at or above low, floor((low + 7) / 16) * 16 + 8: a shift floors, as in place
    // (positions are whole numbers on the grid, held to a million pixels).
    static_assert(kSub == 16, "a pixel is the grid shifted by 4");
    auto first = [](f64 v) { return ((static_cast<s64>(v) + 7) >> 4) * kSub + kSub / 2; };
    // Either past its greatest: either difference negative, so their bits or'd (one test, not a branch each).
    return ((static_cast<s64>(high[0]) - first(low[0])) | (static_cast<s64>(high[1]) - first(low[1]))) < 0;
}

// areaDrawsNothing or missesCentres of a triangle, tested without a branch on
// each: many triangles reaching set-up draw nothing, in no order a branch
// learns, and one branch mispredicted costs less than two.
[[gnu::always_inline]] inline bool drawsNothing(F64x2 p0, F64x2 p1, F64x2 p2, f64 area, const RasterParams& P) {
    // The draw state's culling is the same for long runs: its branches are learnt.
    const bool backs = P.cullable && (P.cull == GX_CULL_BACK || P.cull == GX_CULL_ALL);
    const bool fronts = P.cullable && (P.cull == GX_CULL_FRONT || P.cull == GX_CULL_ALL);
    bool nothing = missesCentres(p0, p1, p2) | (area == 0) | (backs & (area < 0)) | (fronts & (area > 0));
#if defined(__x86_64__)
    asm("" : "+r"(nothing));  // one value to test: the compiler would branch on each part apart
#endif
    return nothing;
}

// A placed triangle: the walk of its rows (all but the routine, the
// record and this worker's bands) and its walk's bounds (0: 1 and 1, 1: 2
// and 1, 2: 1 and 2 left and right).
struct Placed {
    WalkRows w;
    int shape;
};

// Places the triangle p0 p1 p2 (on the grid, area > 0): false where it covers no row.
[[gnu::always_inline]] inline bool place(F64x2 p0, F64x2 p1, F64x2 p2, const RasterParams& P, Placed& t) {
    // Whole pixels of the box: a shift floors (arithmetic shift of the sub-pixel grid).
    static_assert(kSub == 16, "the box's pixels are the grid shifted by 4");
    const F64x2 low = lanesMin(lanesMin(p0, p1), p2), high = lanesMax(lanesMax(p0, p1), p2);
    const int minX = static_cast<int>(std::max<s64>(static_cast<s64>(low[0]) >> 4, P.scLeft));
    const int maxX = static_cast<int>(std::min<s64>((static_cast<s64>(high[0]) >> 4) + 1, P.scRight));
    const int minY = static_cast<int>(std::max<s64>(static_cast<s64>(low[1]) >> 4, P.scTop));
    const int maxY = static_cast<int>(std::min<s64>((static_cast<s64>(high[1]) >> 4) + 1, P.scBottom));
    if (minX >= maxX || minY >= maxY) return false;

    // Edge i runs from vertex i to vertex i+1; inside is E >= 0, E less 1 on
    // edges that are neither top nor left. E is its value at column minX of
    // row minY; it grows by S = 16 dx a row and by A = -16 dy a column. The
    // walk takes E (raised by kLift |A|), S and |A|; an edge along the rows
    // (A = 0) only limits which rows are drawn. Edges 0 and 1 are worked out
    // in the lanes of one pair, edge 2 in the first lane of another.
    f64 edgeE[4], edgeS[4], edgeD[4];
    unsigned leftBits = 0, rightBits = 0;
    const F64x2 centre = F64x2{static_cast<f64>(minX), static_cast<f64>(minY)} * static_cast<f64>(kSub) + kSub / 2;
    {
        const f64 cx = centre[0], cy = centre[1];
        auto edgePair = [&](F64x2 xi, F64x2 yi, F64x2 xj, F64x2 yj, int at) {
            const F64x2 dx = xj - xi, dy = yj - yi;
            const S64x2 up = dy < 0.0, down = dy > 0.0;
            const F64x2 E = dx * (cy - yi) - dy * (cx - xi) - notTopLeft(dx, dy);
            const F64x2 D = reinterpret_cast<F64x2>(reinterpret_cast<S64x2>(dy) & ~kSignBit) * static_cast<f64>(kSub);
            const F64x2 lifted = E + static_cast<f64>(RowBounds::kLift) * D, S = dx * static_cast<f64>(kSub);
            std::memcpy(edgeE + at, &lifted, sizeof(lifted));
            std::memcpy(edgeS + at, &S, sizeof(S));
            std::memcpy(edgeD + at, &D, sizeof(D));
            leftBits |= laneSigns(up) << at;
            rightBits |= laneSigns(down) << at;
        };
        edgePair(F64x2{p0[0], p1[0]}, F64x2{p0[1], p1[1]}, F64x2{p1[0], p2[0]}, F64x2{p1[1], p2[1]}, 0);
        edgePair(p2[0] + F64x2{0.0, 0.0}, p2[1] + F64x2{0.0, 0.0}, p0[0] + F64x2{0.0, 0.0}, p0[1] + F64x2{0.0, 0.0}, 2);
        leftBits &= 7, rightBits &= 7;
    }
    int rowFirst = minY, rowEnd = maxY;
    // The edges along the rows: neither bound (one at most, as the area is not 0).
    if (const unsigned along = 7 & ~(leftBits | rightBits)) {
        const int i = __builtin_ctz(along);
        // E + S k >= 0 on row minY + k; S != 0 as the area is not 0. E and S
        // are whole numbers below 2^52 (E + S too), so the double quotient
        // floors exactly, as the walk's do; it is a row count, far inside 2^62.
        const f64 S = edgeS[i], E = edgeE[i];
        if (S > 0) rowFirst = static_cast<int>(std::clamp<s64>(minY - floorOf(E / S), rowFirst, maxY));
        else rowEnd = static_cast<int>(std::clamp<s64>(minY + floorOf(E / -S) + 1, minY, rowEnd));
    }
    if (rowFirst >= rowEnd) return false;
    WalkRows& w = t.w;
    w.minX = minX, w.minY = minY, w.boxW = maxX - minX, w.rowFirst = rowFirst, w.rowEnd = rowEnd;
    // A triangle has an edge on each side, and a third on one of them unless it lies along the rows.
    const Walk& order = kWalks[leftBits | rightBits << 3];
    t.shape = order.shape;
#pragma GCC unroll 3
    for (int e = 0; e < 3; ++e) {
        const int i = order.edge[e];  // past the walk's edges: any edge, not read
        w.E[e] = edgeE[i], w.S[e] = edgeS[i], w.D[e] = edgeD[i];
    }
    return true;
}

// The lanes of v a table chosen at run time names, each index taken modulo 8
// (clang has no shuffle by a run-time table; its build is only checked, not timed).
[[gnu::always_inline]] inline void pickLanes(F64x4& out, const F64x4& v, const S32x8& lanes) {
    const S32x8 from = reinterpret_cast<S32x8>(v);
    S32x8 picked;
#if defined(__clang__)
    for (int i = 0; i < 8; ++i) picked[i] = from[lanes[i] & 7];
#else
    picked = __builtin_shuffle(from, lanes);
#endif
    out = reinterpret_cast<F64x4>(picked);
}

// The grid positions {low x, low y, high x, high y} (below 2^30) in 32-bit lanes.
[[gnu::always_inline]] inline S32x4 gridBox(F64x2 low, F64x2 high) {
    return __builtin_convertvector(__builtin_shufflevector(low, high, 0, 1, 2, 3), S32x4);
}

// The whole pixels {minX, minY, maxX, maxY} of a gridBox, held to the
// scissor box {left, top, right, bottom}.
[[gnu::always_inline]] inline S32x4 scissoredBox(S32x4 grid, const RasterParams& P) {
    static_assert(kSub == 16, "the box's pixels are the grid shifted by 4");
    static_assert(offsetof(RasterParams, scBottom) == offsetof(RasterParams, scLeft) + 3 * sizeof(int));
    S32x4 sc;
    std::memcpy(&sc, &P.scLeft, sizeof(sc));
    const S32x4 box = (grid >> 4) + S32x4{0, 0, 1, 1};
    const S32x4 raised = box > sc ? box : sc, lowered = box < sc ? box : sc;
    return __builtin_shufflevector(raised, lowered, 0, 1, 6, 7);
}

// place for a machine with 256-bit vectors, on grid positions below 2^30:
// the box in 32-bit lanes, the three edges in the lanes of one vector (each
// lane as place works out its edge) put in walking order by one permutation.
[[gnu::always_inline]] inline bool placeWide(F64x2 p0, F64x2 p1, F64x2 p2, const RasterParams& P, Placed& t) {
    const F64x4 a = __builtin_shufflevector(p0, p1, 0, 1, 2, 3), b = __builtin_shufflevector(p2, p2, 0, 1, 0, 1);
    const F64x4 ab = a < b ? a : b, ba = a > b ? a : b;  // as lanesMin and lanesMax
    const F64x2 low = lanesMin(__builtin_shufflevector(ab, ab, 0, 1), __builtin_shufflevector(ab, ab, 2, 3));
    const F64x2 high = lanesMax(__builtin_shufflevector(ba, ba, 0, 1), __builtin_shufflevector(ba, ba, 2, 3));
    const S32x4 grid = gridBox(low, high);
    const S32x4 held = scissoredBox(grid, P);
    const int minX = held[0], minY = held[1], maxX = held[2], maxY = held[3];
    if (minX >= maxX || minY >= maxY) return false;
    const F64x2 corner = __builtin_convertvector(__builtin_shufflevector(held, held, 0, 1), F64x2);
    const F64x2 centre = corner * static_cast<f64>(kSub) + kSub / 2;
    const f64 cx = centre[0], cy = centre[1];
    const F64x4 xi = __builtin_shufflevector(a, b, 0, 2, 4, 4), yi = __builtin_shufflevector(a, b, 1, 3, 5, 5);
    const F64x4 xj = __builtin_shufflevector(a, b, 2, 4, 0, 0), yj = __builtin_shufflevector(a, b, 3, 5, 1, 1);
    const F64x4 dx = xj - xi, dy = yj - yi;
    const S64x4 up = dy < 0.0, down = dy > 0.0, top = (dy == 0.0) & (dx > 0.0);
    const S64x4 one = reinterpret_cast<S64x4>(F64x4{1.0, 1.0, 1.0, 1.0});
    const F64x4 notTopLeft = reinterpret_cast<F64x4>(~(up | top) & one);
    const F64x4 E = dx * (cy - yi) - dy * (cx - xi) - notTopLeft;
    const F64x4 D = reinterpret_cast<F64x4>(reinterpret_cast<S64x4>(dy) & ~kSignBit) * static_cast<f64>(kSub);
    const F64x4 lifted = E + static_cast<f64>(RowBounds::kLift) * D, S = dx * static_cast<f64>(kSub);
    // The edges' signs: the upper halves of the 64-bit lanes in the lanes of one 128-bit vector
    // (written out here: a helper taking the 256-bit masks would not share this function's target).
    const S32x8 upHalves = reinterpret_cast<S32x8>(up), downHalves = reinterpret_cast<S32x8>(down);
    const unsigned leftBits = laneSigns4(__builtin_shufflevector(upHalves, upHalves, 1, 3, 5, 7)) & 7;
    const unsigned rightBits = laneSigns4(__builtin_shufflevector(downHalves, downHalves, 1, 3, 5, 7)) & 7;
    // The edges in walking order, the one along the rows (if any) third.
    const Walk& order = kWalks[leftBits | rightBits << 3];
    S32x8 lanes;
    std::memcpy(&lanes, order.lanes, sizeof(lanes));
    F64x4 oE, oS, oD;
    pickLanes(oE, lifted, lanes), pickLanes(oS, S, lanes), pickLanes(oD, D, lanes);
    int rowFirst = minY, rowEnd = maxY;
    if (7 & ~(leftBits | rightBits)) {
        // place's quotient floored, without dividing: an edge along the rows
        // lies on the top corners (inside below it, E = dx (cy - y), S = 16 dx)
        // or on the bottom ones (E = dx (cy - y) - 1, S = 16 dx, dx < 0). At
        // grid y g either bounds the rows at the first whose centre lies
        // below g, (g + 7) >> 4: the first row drawn below a top edge, the
        // first left out below a bottom one.
        const S32x4 bound = (grid + 7) >> 4;
        if (oS[2] > 0) rowFirst = std::clamp(bound[1], minY, maxY);
        else rowEnd = std::clamp(bound[3], minY, maxY);
    }
    if (rowFirst >= rowEnd) return false;
    t.shape = order.shape;
    // Each edge's values as a whole vector, in order: a vector's fourth lane
    // lands on the next field's first, written after it.
    static_assert(offsetof(WalkRows, S) == offsetof(WalkRows, E) + 3 * sizeof(f64) &&
                      offsetof(WalkRows, D) == offsetof(WalkRows, S) + 3 * sizeof(f64) &&
                      offsetof(WalkRows, minX) == offsetof(WalkRows, D) + 3 * sizeof(f64) &&
                      offsetof(WalkRows, rowFirst) == offsetof(WalkRows, minX) + 3 * sizeof(int) &&
                      offsetof(WalkRows, rowEnd) + sizeof(int) <= offsetof(WalkRows, mine),
                  "the walk's fields in the order they are written");
    char* w = reinterpret_cast<char*>(&t.w);
    std::memcpy(w + offsetof(WalkRows, E), &oE, sizeof(oE));
    std::memcpy(w + offsetof(WalkRows, S), &oS, sizeof(oS));
    std::memcpy(w + offsetof(WalkRows, D), &oD, sizeof(oD));
    // {minX, minY, boxW, rowFirst}: the box's corner, its width and first row.
    S32x4 ints = __builtin_shufflevector(held, held, 0, 1, 2, 1) - __builtin_shufflevector(held, S32x4{0, 0, 0, 0}, 4, 4, 0, 4);
    ints[3] = rowFirst;
    std::memcpy(w + offsetof(WalkRows, minX), &ints, sizeof(ints));
    t.w.rowEnd = rowEnd;
    return true;
}

// The bands of rows [first, end) this worker of n draws, a bit a band from
// the first row's: 0 where it draws none of them.
inline u64 bandsMine(int first, int end, int worker, int workers, int* bandFirst) {
    if (workers <= 1) {
        *bandFirst = 0;  // every row: the walk takes a run of 64 bands as all of them
        return ~u64(0);
    }
    const int b0 = first / kBandRows, b1 = (end - 1) / kBandRows;
    *bandFirst = b0;
    const u64 range = b1 - b0 >= 63 ? ~u64(0) : (u64(2) << (b1 - b0)) - 1;
    return bandsOf(worker, workers) >> b0 & range;
}

// A depth compare's bit of depths above the stored one (depthPass's order).
constexpr u8 kDepthGreater = 4;

// Whether rows drawn with depth update may raise a stored depth: without a
// test, or under a compare that passes some depth above the stored one.
// Others only lower depths, which leaves the depth bound above them.
inline bool depthMayRise(bool zTest, u8 zFunc) { return !zTest || (zFunc & kDepthGreater); }

// The depth bound's tiles under the columns [x0, x1) of the rows [y0, y1)
// that this worker draws (units: a bit a band unit from row 0) marked stale.
inline void staleDepthBox(int x0, int y0, int x1, int y1, u64 units) {
    static_assert(kBandRows % kDepthTile == 0, "a tile's rows lie in one band unit");
    for (int y = y0 & -kDepthTile; y < y1; y += kDepthTile)
        if (units >> (static_cast<unsigned>(y) / kBandRows) & 1) staleDepthTiles(y, x0, x1);
}

// walkPlaced's two steps, so a triangle can be set up only once it has rows:
// walkOf its rows into out (room for kRowsMax), giving how many, then
// drawWalked those (n > 0).
inline int walkOf(Placed& t, int bandFirst, u64 mine, const WalkFn* walk, RowSpan* out) {
    WalkRows& w = t.w;
    w.bandFirst = bandFirst, w.mine = mine;
    return walk[t.shape](w, out);
}
inline void drawWalked(const Placed& t, const Triangle& T, RowsFn rows, const RowSpan* out, int n, u32* color,
                       u32* depth, bool markDepth = true) {
    const WalkRows& w = t.w;
    rows(T, out, n, color, depth);
    if (markDepth && T.zWrite && depthMayRise(T.zTest, T.zFunc))
        staleDepthBox(w.minX, out[0].py, w.minX + w.boxW, out[n - 1].py + 1, w.mine << w.bandFirst);
}

// Walks a placed triangle's rows of this worker's bands (mine, from
// bandFirst) and draws them all in one call of rows, over the frame
// buffer's colour and depth. Depths written where they may rise mark the
// depth bound's tiles under the box on those rows stale, unless the caller
// marks them itself (markDepth false).
inline void walkPlaced(Placed& t, const Triangle& T, RowsFn rows, int bandFirst, u64 mine, const WalkFn* walk,
                       u32* color, u32* depth, bool markDepth = true) {
    RowSpan out[kRowsMax];
    const int n = walkOf(t, bandFirst, mine, walk, out);
    if (n) drawWalked(t, T, rows, out, n, color, depth, markDepth);
}

// Four floats of each corner in lanes turned into planes: lane k of q0, q1,
// q2 the corners' values of attribute k; each lane as makePlane forms it.
struct Planes4 {
    F32x4 base, dx, dy;
    Planes4(F32x4 q0, F32x4 q1, F32x4 q2, f32 dx1, f32 dy1, f32 dx2, f32 dy2, f32 invArea) {
        const F32x4 a = q1 - q0, b = q2 - q0;
        dx = (a * dy2 - b * dy1) * invArea;
        dy = (b * dx1 - a * dx2) * invArea;
        base = q0;
    }
    Plane operator[](int k) const { return Plane{base[k], dx[k], dy[k]}; }
    // The planes of lanes 0 and 1 into two planes side by side, and of lane 2 into a third.
    void store(Plane* first2, Plane& third) const {
        static_assert(sizeof(Plane) == 12 && offsetof(Plane, dx) == 4 && offsetof(Plane, dy) == 8,
                      "a plane is its three values");
        store(&first2[0].base, &third.base);
    }
    // The same as runs of base, dx, dy: six values at first2, three at third.
    void store(f32* first2, f32* third) const {
#if defined(__SSE2__)
        const __m128 lo = _mm_unpacklo_ps(base, dx), hi = _mm_unpackhi_ps(base, dx);  // b0 x0 b1 x1, b2 x2 b3 x3
        const __m128 yb = _mm_unpacklo_ps(dy, base), xy = _mm_unpacklo_ps(dx, dy);    // y0 b0 y1 b1, x0 y0 x1 y1
        f32* o = first2;
        _mm_storeu_ps(o, _mm_shuffle_ps(lo, yb, _MM_SHUFFLE(3, 0, 1, 0)));  // b0 x0 y0 b1
        _mm_storeh_pi(reinterpret_cast<__m64*>(o + 4), xy);                  // x1 y1
        const __m128 w = _mm_shuffle_ps(hi, dy, _MM_SHUFFLE(2, 2, 1, 0));   // b2 x2 y2 y2
        _mm_storel_pi(reinterpret_cast<__m64*>(third), w);
        _mm_store_ss(third + 2, _mm_movehl_ps(w, w));
#else
        for (int k = 0; k < 2; ++k) first2[3 * k] = base[k], first2[3 * k + 1] = dx[k], first2[3 * k + 2] = dy[k];
        third[0] = base[2], third[1] = dx[2], third[2] = dy[2];
#endif
    }
};

// What a triangle takes from its draw state alone.
inline void stateCommon(Triangle& T, const RasterParams& P) {
    T.st = P.snap;
    T.numTex = P.numTex;
    T.numColors = P.numColors;
    T.alphaAlways = P.alphaAlways;
    T.needW = P.needW;
    T.zTest = P.zTest;
    T.zWrite = P.zWrite;
    T.zFunc = P.zFunc;
}

// What every triangle of a specialised draw state has the same: set once for
// a quad's two triangles. The specialised rows read the depth test, the one
// coordinate set and colour of their stage, and none of the general state.
inline void fastCommon(Triangle& T, const RasterParams& P) {
    T.numColors = P.numColors;
    T.zTest = P.zTest;
    T.zWrite = P.zWrite;
    T.zFunc = P.zFunc;
    T.prog[0].coord = P.coord;
    T.prog[0].sampler = P.sampler;
}

// The corners of a specialised triangle as its set-up reads them: lanes of
// {s, t, 1/w, 0}, the depth, and where its colour's four floats lie (read
// only where the colour is not known to be one).
struct FastCorner {
    F32x4 a;
    f64 z;
    const f32* col;
    F32x4 c() const {
        F32x4 v;
        std::memcpy(&v, col, sizeof(v));
        return v;
    }
};

// A triangle's colour where it is the same at every corner: its bytes packed,
// and those scaled to 0..256 for modulating.
struct OneColour {
    u32 packed = 0;
    S32x4 mod = {0, 0, 0, 0};
    OneColour() = default;
    explicit OneColour(F32x4 c) {
        const S32x4 bytes = toBytes(c);
#if defined(__SSE2__)
        // Each lane is 0..255: packing with saturation keeps it.
        const __m128i half = _mm_packs_epi32(reinterpret_cast<__m128i>(bytes), reinterpret_cast<__m128i>(bytes));
        packed = static_cast<u32>(_mm_cvtsi128_si32(_mm_packus_epi16(half, half)));
#else
        packed = static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
                 static_cast<u32>(bytes[3]) << 24;
#endif
        mod = bytes + (bytes >> 7);
    }
};

// The OneColour of c, kept from this thread's last where c has the same bits
// (runs of one colour are common: a silhouette, a model's material). Zero
// bits at first: a colour of zeros, whose bytes are OneColour's own zeros.
inline const OneColour& oneColourOf(F32x4 c) {
    constinit static thread_local struct {
        S32x4 bits = {0, 0, 0, 0};
        OneColour one;
    } last;
    const S32x4 bits = reinterpret_cast<S32x4>(c);
    if (!allLanes(bits == last.bits)) last.bits = bits, last.one = OneColour(c);
    return last.one;
}

// A queued corner of the specialised path: what its rows read. Its colour is
// the four bytes sent (red first), made floats where read: those values exactly.
struct ByteCorner {
    f32 x, y;
    f64 z;
    f32 invW;
    u32 rgba;
    f32 s, t;
};
static_assert(sizeof(ByteCorner) == 32, "four corners to two cache lines");
// The same with a colour of floats (not sent as bytes).
struct FloatCorner {
    f32 x, y;
    f64 z;
    f32 invW;
    f32 col[4];
    f32 s, t;
};

// A colour's four bytes, red first as they lie in memory, as floats.
inline F32x4 bytesAsFloats(u32 rgba) {
#if defined(__SSE2__)
    // Widened by interleaving with zeros (the generic conversion goes a byte at a time).
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(rgba)), zero), zero));
#else
    typedef u8 U8x4 __attribute__((vector_size(4)));
    U8x4 b;
    std::memcpy(&b, &rgba, sizeof(b));
    return __builtin_convertvector(__builtin_convertvector(b, S32x4), F32x4);
#endif
}

// A quad's corners' colours as its set-up reads them: whether all four are
// one, the first's, and where each one's floats lie (read only once the four
// are known not to be one, but the first's).
template <class Corner>
struct QuadColours;
template <>
struct QuadColours<FloatCorner> {
    const FloatCorner* v;
    explicit QuadColours(const FloatCorner* corners) : v(corners) {}
    F32x4 at(int i) const {
        F32x4 c;
        std::memcpy(&c, v[i].col, sizeof(c));
        return c;
    }
    bool one() const {
        const F32x4 c0 = at(0);
        const S32x4 equal = (c0 == at(1)) & (c0 == at(2)) & (c0 == at(3)) & (c0 - c0 == 0.0f);
        return allLanes(equal);
    }
    F32x4 first() { return at(0); }
    void makeRest() {}
    const f32* of(int i) const { return v[i].col; }
};
template <>
struct QuadColours<ByteCorner> {
    const ByteCorner* v;
    F32x4 made[4];  // the first once first() has run, the others once makeRest() has
    explicit QuadColours(const ByteCorner* corners) : v(corners) {}
    bool one() const { return ((v[0].rgba ^ v[1].rgba) | (v[0].rgba ^ v[2].rgba) | (v[0].rgba ^ v[3].rgba)) == 0; }
    F32x4 first() { return made[0] = bytesAsFloats(v[0].rgba); }
    void makeRest() {
        for (int i = 1; i < 4; ++i) made[i] = bytesAsFloats(v[i].rgba);
    }
    const f32* of(int i) const { return reinterpret_cast<const f32*>(&made[i]); }
};

// A triangle's edges in pixels and the inverse of its area, from its
// snapped grid positions' differences d1 d2 from the first corner and ia (the
// inverse of its area on the grid, inverseArea's), and its depth plane in
// doubles from its corners' depths.
struct PlaneBasis {
    f32 dx1, dy1, dx2, dy2, invArea;
};

// The inverse of a triangle's area in pixels, from its area on the grid.
template <class F>
inline F inverseArea(F area) {
    return static_cast<f64>(kSub) * kSub / area;
}

// The origin of a triangle's planes, its first corner p0 in pixels.
inline void placeOrigin(Triangle& T, F64x2 p0) {
    T.x0 = static_cast<f32>(p0[0]) / kSub;
    T.y0 = static_cast<f32>(p0[1]) / kSub;
}

// A triangle's edges from its first corner in pixels, {dx1, dy1, dx2, dy2}
// (each grid difference as a float over kSub), and the doubles of those.
struct EdgePixels {
    F32x4 f;
    F64x4 d;
    [[gnu::always_inline]] EdgePixels(F64x2 g1, F64x2 g2)
        : f(__builtin_convertvector(__builtin_shufflevector(g1, g2, 0, 1, 2, 3), F32x4) / static_cast<f32>(kSub)),
          d(__builtin_convertvector(f, F64x4)) {}
};

// The depth plane of a triangle placed at its first corner (placeOrigin).
[[gnu::always_inline]] inline PlaneBasis placeDepth(Triangle& T, const EdgePixels& e, f64 ia, f64 z0, f64 z1, f64 z2) {
    T.zDx = ((z1 - z0) * e.d[3] - (z2 - z0) * e.d[1]) * ia;
    T.zDy = ((z2 - z0) * e.d[0] - (z1 - z0) * e.d[2]) * ia;
    T.zBase = z0;
    return {e.f[0], e.f[1], e.f[2], e.f[3], static_cast<f32>(ia)};
}

// Sets up a specialised triangle's record, placed at its first corner
// (placeOrigin), on its corners k0 k1 k2 (the grid positions' differences d1
// d2 from the first, ia its inverse area), and gives its rows' routine, or
// null where drawing it changes nothing. same: the three colours are known to
// be equal, that colour's bytes, which the record holds already (flatColor,
// rowConst.mod); else the colours are compared.
[[gnu::always_inline]] inline RowsFn fastTriangle(Triangle& T, const RasterParams& P, const Placed& t,
                                                  const EdgePixels& e, f64 ia, const FastCorner& k0,
                                                  const FastCorner& k1, const FastCorner& k2, const OneColour* same) {
    const auto [dx1, dy1, dx2, dy2, invArea] = placeDepth(T, e, ia, k0.z, k1.z, k2.z);
    // What every row of the triangle shares: the depth step, and (one colour) the modulating factors.
    T.rowConst.dz = DepthStep::stepOf(T);
    // Rows of the colour alone read neither coordinates nor 1/w, and are the same routines either way
    // (affine or not): those planes are not formed.
    bool affine = false;
    if (P.kind != kFastPass) {
        const Planes4 a(k0.a, k1.a, k2.a, dx1, dy1, dx2, dy2, invArea);
        if (P.coord >= 0) a.store(T.tex[P.coord], T.invW);
        else T.invW = a[2];
        affine = a.dx[2] == 0.0f;  // T.invW.dx
    } else {
        T.invW = Plane{0.0f, 0.0f, 0.0f};
    }
    // Three equal colours give planes that do not change; others may round to such planes too.
    bool flat = T.numColors > 0 && same, planes = false;
    if (T.numColors > 0 && !flat) {
        const F32x4 c0 = k0.c(), c1 = k1.c(), c2 = k2.c();
        const S32x4 equal = (c0 == c1) & (c0 == c2) & (c0 - c0 == 0.0f);
        flat = allLanes(equal);
        if (!flat) {
            const Planes4 c(c0, c1, c2, dx1, dy1, dx2, dy2, invArea);
            for (int k = 0; k < 4; ++k) T.col[0][k] = c[k];
            planes = true;
            const S32x4 still = (c.dx == 0.0f) & (c.dy == 0.0f);
            flat = allLanes(still);
        }
    }
    if (!same) {
        static constexpr OneColour kNone;
        const OneColour& one = flat ? oneColourOf(k0.c()) : kNone;
        T.flatColor = one.packed;
        std::memcpy(T.rowConst.mod, &one.mod, sizeof(T.rowConst.mod));
    }
    // Blended at an alpha of 0 over the whole triangle, and no depth written: nothing changes.
    if (flat && P.blend == kBlendAlpha && !P.zWrite && P.kind != kFastReplace && (T.flatColor >> 24) == 0)
        return nullptr;
    // A box narrower than a vector row has only short rows: they go to the scalar routine at once.
    T.rows = t.w.boxW >= kVectorRowMin ? P.rowFns[flat][affine] : nullptr;
    if (T.rows) {
        // The vector rows read the colour's planes even of one colour: the planes three equal values give.
        if (!planes && T.numColors > 0)
            for (int k = 0; k < 4; ++k) T.col[0][k] = Plane{k0.col[k], 0.0f, 0.0f};
        fillRowConst(T);
    }
    // The rows' routine draws each row itself (rowsByCall's span routine is not read).
    return P.spans[flat][affine].many;
}

// Whether a lane routine's triangle of one colour (flat, its bytes packed)
// changes nothing: blended at an alpha of 0, no depth written.
inline bool lanesChangeNothing(const RasterParams& P, bool flat, u32 packed) {
    return flat && P.blend == kBlendAlpha && !P.zWrite && P.kind != kFastReplace && (packed >> 24) == 0;
}

// fastTriangle for a triangle drawn by its kind's lane routine alone (its
// box narrower than a vector row, P.laneRows): the same planes and values
// straight into what that routine reads, L and c (c holding P.laneConst, and
// mod the colour's factors when same is given), and the routine, or null
// where drawing it changes nothing. L's origin is the caller's.
[[gnu::always_inline]] inline LaneRowsFn laneTriangle(LanePlanes& L, TexturedRows& c, const RasterParams& P,
                                                      const EdgePixels& e, f64 ia, const FastCorner& k0,
                                                      const FastCorner& k1, const FastCorner& k2,
                                                      const OneColour* same) {
    L.zDx = ((k1.z - k0.z) * e.d[3] - (k2.z - k0.z) * e.d[1]) * ia;
    L.zDy = ((k2.z - k0.z) * e.d[0] - (k1.z - k0.z) * e.d[2]) * ia;
    L.zBase = k0.z;
    const f32 dx1 = e.f[0], dy1 = e.f[1], dx2 = e.f[2], dy2 = e.f[3], invArea = static_cast<f32>(ia);
    c.dz = roundToS64(L.zDx * DepthStep::kScale);
    const Planes4 a(k0.a, k1.a, k2.a, dx1, dy1, dx2, dy2, invArea);
    static_assert(offsetof(LanePlanes, t) == offsetof(LanePlanes, s) + 3 * sizeof(f32), "s and t side by side");
    a.store(L.s, L.iw);
    c.diw = a.dx[2], c.ds = a.dx[0], c.dt = a.dx[1];
    // 1/w without steps (+0 or -0), asked of its bits but the sign: a compare of floats takes more instructions.
    const f32 diw = a.dx[2];
    u32 diwBits;
    std::memcpy(&diwBits, &diw, sizeof(diwBits));
    const bool affine = (diwBits << 1) == 0;
    if (same) return lanesChangeNothing(P, true, same->packed) ? nullptr : P.spans[1][affine].lanes;
    bool flat = false;
    if (P.numColors > 0) {
        const F32x4 c0 = k0.c(), c1 = k1.c(), c2 = k2.c();
        const S32x4 equal = (c0 == c1) & (c0 == c2) & (c0 - c0 == 0.0f);
        flat = allLanes(equal);
        if (!flat) {
            const Planes4 cp(c0, c1, c2, dx1, dy1, dx2, dy2, invArea);
            const S32x4 still = (cp.dx == 0.0f) & (cp.dy == 0.0f);
            flat = allLanes(still);
            if (!flat && P.kind == kFastModulate)
                for (int k = 0; k < 4; ++k) {
                    L.c[k][0] = cp.base[k], L.c[k][1] = cp.dx[k], L.c[k][2] = cp.dy[k];
                    ColorStep step;
                    step.init(cp[k], 0.0f, 0.0f);
                    c.dc[k] = step.dv;
                }
        }
    }
    OneColour one;
    if (flat) one = OneColour(k0.c());
    std::memcpy(c.mod, &one.mod, sizeof(c.mod));
    if (lanesChangeNothing(P, flat, one.packed)) return nullptr;
    return P.spans[flat][affine].lanes;
}

// Sets up and draws the triangle v0 v1 v2 (its rows of this worker's bands).
void rasterize(const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2, const RasterParams& P,
               int worker, int workers);
// The same of a triangle of the specialised path as queued (P its queued draw
// state: the one coordinate set, if any, is the corners' s and t).
void rasterize(const FloatCorner* v0, const FloatCorner* v1, const FloatCorner* v2, const RasterParams& P, int worker,
               int workers);
// Sets up and draws a quad of the specialised path, the triangles v0 v1 v2
// and v0 v2 v3 (gx_raster_quad_*.cpp), with the wide walks where rasterize
// takes them (so the tests compare both).
template <class Corner>
void rasterizeQuad(const Corner* v, const RasterParams& P, int worker, int workers);
}  // namespace gxi::raster
