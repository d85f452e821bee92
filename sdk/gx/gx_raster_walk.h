#pragma once
// The row walk: where each edge's inside begins and ends on four rows at
// once, the covered rows put out in order, and the 20-row units the workers'
// slices are made of.
#include "sdk/gx/gx_raster_pixels.h"

namespace gxi::raster {

// Four floats (a colour's channels, a position) or 32-bit integers as lanes.
typedef f32 F32x4 __attribute__((vector_size(16)));
typedef s32 S32x4 __attribute__((vector_size(16)));
// Two doubles as lanes: a position's x and y, two edges' values, two rows'.
typedef f64 F64x2 __attribute__((vector_size(16)));
typedef s64 S64x2 __attribute__((vector_size(16)));

// The lesser and greater of each lane (as a < b ? a : b and a > b ? a : b),
// the lanes' sign bits, and the lanes of a where m is set, else 0.
#if defined(__SSE2__)
inline F64x2 lanesMin(F64x2 a, F64x2 b) { return _mm_min_pd(a, b); }
inline F64x2 lanesMax(F64x2 a, F64x2 b) { return _mm_max_pd(a, b); }
inline unsigned laneSigns(S64x2 m) { return static_cast<unsigned>(_mm_movemask_pd(reinterpret_cast<__m128d>(m))); }
#else
inline F64x2 lanesMin(F64x2 a, F64x2 b) { return a < b ? a : b; }
inline F64x2 lanesMax(F64x2 a, F64x2 b) { return a > b ? a : b; }
inline unsigned laneSigns(S64x2 m) { return static_cast<unsigned>((m[0] < 0) | (m[1] < 0) << 1); }
#endif
inline F64x2 lanesIf(S64x2 m, F64x2 a) { return reinterpret_cast<F64x2>(m & reinterpret_cast<S64x2>(a)); }
constexpr s64 kSignBit = s64(1) << 63;

// 1 in the lanes of edges that are neither top (along the rows, inside below
// them: dy = 0, dx > 0) nor left (dy < 0), else 0.
inline F64x2 notTopLeft(F64x2 dx, F64x2 dy) {
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    const __m128d top = _mm_and_pd(_mm_cmpeq_pd(dy, zero), _mm_cmpgt_pd(dx, zero));
    return _mm_andnot_pd(_mm_or_pd(_mm_cmplt_pd(dy, zero), top), _mm_set1_pd(1.0));
#else
    F64x2 r;
    for (int i = 0; i < 2; ++i) r[i] = dy[i] < 0.0 || (dy[i] == 0.0 && dx[i] > 0.0) ? 0.0 : 1.0;
    return r;
#endif
}

// A vertex's position on the sub-pixel grid, x and y: roundToS64(p * kSub)
// of each, a whole number held exactly in a double.
inline F64x2 snapToGrid(f32 x, f32 y) {
    F64x2 p = F64x2{static_cast<f64>(x), static_cast<f64>(y)} * static_cast<f64>(kSub);
    p = lanesIf(p == p, p);  // not a number: 0
    p = lanesMin(lanesMax(p, F64x2{-4.0e15, -4.0e15}), F64x2{4.0e15, 4.0e15});
    const S64x2 sign = reinterpret_cast<S64x2>(p) & kSignBit;
    // Half away from zero, then truncated: the magnitude rounded to a whole
    // number by adding 2^52, less one where that rounded it up.
    const F64x2 a = reinterpret_cast<F64x2>(reinterpret_cast<S64x2>(p) ^ sign) + 0.5;
    F64x2 r = (a + 4503599627370496.0) - 4503599627370496.0;
    r -= lanesIf(r > a, F64x2{1.0, 1.0});
    return reinterpret_cast<F64x2>(reinterpret_cast<S64x2>(r) ^ sign) + 0.0;  // + 0: no negative zero
}

// Where each edge's inside begins or ends on four rows at once, worked out
// for each row on its own. An edge's value at column c of a row is E + A c,
// inside where it is >= 0, so its bound is floor(E / |A|): the first inside
// column of a left bound (A > 0) is minus that, and the first outside one of a
// right bound (A < 0) one more. E and |A| are whole numbers, |E| below 2^52
// and |A| below 2^30, so the double lanes hold them and their sums exactly,
// and the rounded quotient never reaches the next whole number (it lies at
// least 1/|A| below it, more than the rounding moves it): truncating the
// quotient, held to the box and raised by kLift so it is positive, floors it.
struct RowBounds {
    static constexpr int kLift = 4096;  // E holds kLift |A| more, so every quotient kept is positive
    static_assert(kLift > kEfbWidth + 2, "the box's quotients stay positive");
    F64x2 E[3][2];  // each edge's value at the box's left column on the four rows, two to a half
    F64x2 S4[3];    // and its growth over four rows
    F64x2 D[3];     // |A|
    F64x2 leftLow, leftHigh, rightLow, rightHigh;  // the quotients kept
    // A box w columns wide: first columns 0 .. w + 1 (left), last columns -2 .. w - 1 (right).
    void setup(f64 w) {
        const f64 lift = kLift;
        leftLow = F64x2{lift, lift} - (w + 1.0), leftHigh = F64x2{lift, lift};
        rightLow = F64x2{lift, lift} - 2.0, rightHigh = F64x2{lift, lift} + (w - 1.0);
    }
    // Walk edge e with value e0 (raised by kLift d) on row k of the box, growing by s a row.
    void start(int e, f64 e0, f64 s, f64 d, f64 k) {
        const F64x2 rows = F64x2{0.0, 1.0} + k;
        E[e][0] = e0 + s * rows;
        E[e][1] = e0 + s * (rows + 2.0);
        S4[e] = F64x2{4.0, 4.0} * s;
        D[e] = F64x2{d, d};
    }
    // The covered columns of the four rows: the least left quotient, whose
    // floor is minus the first column, and the least right one, whose floor
    // is the last column; left bounds first. Then the edges move on four rows.
    template <int L, int R>
    [[gnu::always_inline]] void next(F64x2 (&lq)[2], F64x2 (&rq)[2]) {
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            F64x2 l = E[0][h] / D[0];
            if constexpr (L == 2) l = lanesMin(l, E[1][h] / D[1]);
            F64x2 r = E[L][h] / D[L];
            if constexpr (R == 2) r = lanesMin(r, E[L + 1][h] / D[L + 1]);
            lq[h] = lanesMin(lanesMax(l, leftLow), leftHigh);
            rq[h] = lanesMin(lanesMax(r, rightLow), rightHigh);
#pragma GCC unroll 3
            for (int i = 0; i < L + R; ++i) E[i][h] += S4[i];
        }
    }
    // The same quotients of the four rows truncated to whole numbers.
    template <int L, int R>
    [[gnu::always_inline]] void ints(S32x4& left, S32x4& right);
    // The rows of four that cover something into out from row at (putRows);
    // pys: py in each lane, n of them (1..4) wanted (row py + i where py < ends[i]).
    [[gnu::always_inline]] static int put(RowSpan* out, ptrdiff_t at, int py, S32x4 pys, int n, S32x4 ends, S32x4 xa,
                                          S32x4 xb);
    [[gnu::always_inline]] static int put(RowArrays* out, ptrdiff_t at, int py, S32x4 pys, int n, S32x4 ends, S32x4 xa,
                                          S32x4 xb);
};

// A lane walk's rows with those whose stored depths all lie below `below`
// (above 0) left out as they are put, as rowsInFront leaves them out after
// a walk; covered counts the rows that cover something, left out or not.
struct FrontRows {
    RowArrays rows;
    int covered;
};
struct RowsInFront {
    FrontRows* f;
    u32 below;
};

// RowBounds with the four rows in the lanes of one 256-bit vector, for
// machines that have them (the same operations on each lane).
typedef f64 F64x4 __attribute__((vector_size(32)));
typedef s64 S64x4 __attribute__((vector_size(32)));
typedef s32 S32x8 __attribute__((vector_size(32)));
//
// The quotients are held to the box's high end as doubles and to its low end
// once truncated: a quotient below the low end (or too far below for 32 bits,
// which truncates to the least integer) truncates to at most the low end, so
// both give it as RowBounds does, in one operation less each.
struct RowBoundsWide {
    F64x4 E[3], S4[3], D[3];
    F64x4 leftHigh, rightHigh;
    S32x4 leftLow, rightLow;
    [[gnu::always_inline]] void setup(f64 w) {
        const f64 lift = RowBounds::kLift;
        leftHigh = F64x4{lift, lift, lift, lift}, rightHigh = F64x4{lift, lift, lift, lift} + (w - 1.0);
#if !defined(__clang__)
        // Held as a value, not a known constant: the compiler then takes "a < b ? a : b" as one minimum.
        asm("" : "+x"(leftHigh));
#endif
        const s32 width = static_cast<s32>(w);
        leftLow = S32x4{0, 0, 0, 0} + (RowBounds::kLift - 1 - width), rightLow = S32x4{0, 0, 0, 0} + (RowBounds::kLift - 2);
    }
    [[gnu::always_inline]] void start(int e, f64 e0, f64 s, f64 d, f64 k) {
        E[e] = e0 + s * (F64x4{0.0, 1.0, 2.0, 3.0} + k);
        S4[e] = F64x4{4.0, 4.0, 4.0, 4.0} * s;
        D[e] = F64x4{1.0, 1.0, 1.0, 1.0} * d;  // d in each lane: a product by 1 is folded, a sum with +0 is not (-0)
    }
    template <int L, int R>
    [[gnu::always_inline]] void ints(S32x4& left, S32x4& right) {
        F64x4 l = E[0] / D[0];
        if constexpr (L == 2) {
            const F64x4 m = E[1] / D[1];
            l = l < m ? l : m;
        }
        F64x4 r = E[L] / D[L];
        if constexpr (R == 2) {
            const F64x4 m = E[L + 1] / D[L + 1];
            r = r < m ? r : m;
        }
        // The bound first: a quotient that is not a number is kept, and truncates below the box.
        l = leftHigh < l ? leftHigh : l;
        r = rightHigh < r ? rightHigh : r;
        const S32x4 li = __builtin_convertvector(l, S32x4), ri = __builtin_convertvector(r, S32x4);
        left = li > leftLow ? li : leftLow;
        right = ri > rightLow ? ri : rightLow;
#pragma GCC unroll 3
        for (int i = 0; i < L + R; ++i) E[i] += S4[i];
    }
    // The rows of four that cover something into out from row at (putRowsKept).
    [[gnu::always_inline]] static int put(RowSpan* out, ptrdiff_t at, int py, S32x4 pys, int n, S32x4 ends, S32x4 xa,
                                          S32x4 xb);
    [[gnu::always_inline]] static int put(RowArrays* out, ptrdiff_t at, int py, S32x4 pys, int n, S32x4 ends, S32x4 xa,
                                          S32x4 xb);
#if defined(__x86_64__)
    [[gnu::always_inline]] static int put(RowsInFront out, ptrdiff_t at, int py, S32x4 pys, int n, S32x4 ends, S32x4 xa,
                                          S32x4 xb);
#endif
};


// The sign bits of four 32-bit lanes.
inline unsigned laneSigns4(S32x4 m) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
#else
    return static_cast<unsigned>((m[0] < 0) | (m[1] < 0) << 1 | (m[2] < 0) << 2 | (m[3] < 0) << 3);
#endif
}

// Whether every lane of a comparison's result is set.
inline bool allLanes(S32x4 m) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 15;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// toByte of each channel.
inline S32x4 toBytes(F32x4 v) {
    const S32x4 above = v > 0.0f, top = v >= 255.0f;  // not a number: neither
    const S32x4 b = __builtin_convertvector(v + 0.5f, S32x4) & above;
    return (b & ~top) | (255 & top);
}

// Two pairs of positive doubles truncated to four 32-bit lanes.
inline S32x4 toInts(F64x2 a, F64x2 b) {
#if defined(__SSE2__)
    return reinterpret_cast<S32x4>(_mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b)));
#else
    return S32x4{static_cast<s32>(a[0]), static_cast<s32>(a[1]), static_cast<s32>(b[0]), static_cast<s32>(b[1])};
#endif
}

template <int L, int R>
[[gnu::always_inline]] inline void RowBounds::ints(S32x4& left, S32x4& right) {
    F64x2 lq[2], rq[2];
    next<L, R>(lq, rq);
    left = toInts(lq[0], lq[1]), right = toInts(rq[0], rq[1]);
}

#if defined(__SSE2__)
// Four rows (py, xa, xb) from their fields' lanes, interleaved by three stores.
[[gnu::always_inline]] inline void storeRows4(RowSpan* out, __m128i p, __m128i a, __m128i b) {
    static_assert(sizeof(RowSpan) == 12, "a row's three fields are packed");
    float* o = reinterpret_cast<float*>(out);
    const __m128 pa = _mm_castsi128_ps(_mm_unpacklo_epi32(p, a)), pa2 = _mm_castsi128_ps(_mm_unpackhi_epi32(p, a));
    const __m128 bp = _mm_castsi128_ps(_mm_unpacklo_epi32(b, p)), bp2 = _mm_castsi128_ps(_mm_unpackhi_epi32(b, p));
    const __m128 ab = _mm_castsi128_ps(_mm_unpacklo_epi32(a, b)), ab2 = _mm_castsi128_ps(_mm_unpackhi_epi32(a, b));
    _mm_storeu_ps(o, _mm_shuffle_ps(pa, bp, _MM_SHUFFLE(3, 0, 1, 0)));
    _mm_storeu_ps(o + 4, _mm_shuffle_ps(ab, pa2, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storeu_ps(o + 8, _mm_shuffle_ps(bp2, ab2, _MM_SHUFFLE(3, 2, 3, 0)));
}
#endif

// Puts the first n (1..4) of four rows from py into out, leaving out those
// that cover nothing, and gives how many went in. Out has room for 7 rows.
[[gnu::always_inline]] inline int putRows(RowSpan* out, int py, int n, S32x4 xa, S32x4 xb) {
    const unsigned want = 15u >> (4 - n);
#if defined(__SSE2__)
    const __m128i a = reinterpret_cast<__m128i>(xa), b = reinterpret_cast<__m128i>(xb);
    const unsigned put = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(a, b)))) & want;
    auto store = [&]() __attribute__((always_inline)) {
        storeRows4(out, _mm_add_epi32(_mm_set1_epi32(py), _mm_setr_epi32(0, 1, 2, 3)), a, b);
    };
    // Every row wanted covers something (most rows of a triangle): the first n go in as they are.
    if (put == want) {
        store();
        return n;
    }
    if (put == 0) return 0;
    const int skip = __builtin_ctz(put), run = put >> skip;
    if ((run & (run + 1)) == 0) {
        // One run of rows (those of a triangle's tip left out), moved to the front.
        store();
        if (skip) {
            float* o = reinterpret_cast<float*>(out);
            const float* from = o + 3 * skip;
            const __m128 m0 = _mm_loadu_ps(from), m1 = _mm_loadu_ps(from + 4), m2 = _mm_loadu_ps(from + 8);
            _mm_storeu_ps(o, m0), _mm_storeu_ps(o + 4, m1), _mm_storeu_ps(o + 8, m2);
        }
        return __builtin_ctz(~run);  // the run's length
    }
#else
    unsigned put = 0;
    for (int j = 0; j < 4; ++j) put |= static_cast<unsigned>(xa[j] < xb[j]) << j;
    put &= want;
#endif
    int q = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        out[q] = {py + j, xa[j], xb[j]};
        q += (put >> j) & 1;
    }
    return q;
}

// putRows into the fields' arrays from row at (room for 4 rows from there).
[[gnu::always_inline]] inline int putRows(RowArrays* out, ptrdiff_t at, int py, int n, S32x4 xa, S32x4 xb) {
    const unsigned put = laneSigns4(xa < xb) & (15u >> (4 - n));
    ptrdiff_t q = at;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        out->py[q] = py + j, out->xa[q] = xa[j], out->xb[q] = xb[j];
        q += (put >> j) & 1;
    }
    return static_cast<int>(q - at);
}

#if defined(__SSE2__)
// For each set of four rows' covered ones (a bit each), the bytes that move
// their 32-bit lanes to the front in order.
typedef u8 U8x16 __attribute__((vector_size(16)));
struct RowsKept {
    alignas(16) u8 pick[16][16] = {};
    alignas(16) s32 rows[16][4] = {};  // the rows moved to the front, from the first of the four
    constexpr RowsKept() {
        for (int m = 0; m < 16; ++m) {
            int k = 0;
            for (int j = 0; j < 4; ++j)
                if (m >> j & 1) {
                    for (int b = 0; b < 4; ++b) pick[m][4 * k + b] = static_cast<u8>(4 * j + b);
                    rows[m][k++] = j;
                }
        }
    }
};
constexpr RowsKept kRowsKept;

// The bytes of v that pick names (each below 16): one byte shuffle of the
// wide walk's target, written out so no mask of the indices comes first
// (clang's build, only checked, picks them one by one).
[[gnu::always_inline]] inline __m128i pickBytes(__m128i v, U8x16 pick) {
#if defined(__clang__)
    U8x16 from = reinterpret_cast<U8x16>(v), picked;
    for (int i = 0; i < 16; ++i) picked[i] = from[pick[i] & 15];
    return reinterpret_cast<__m128i>(picked);
#else
    __m128i picked;
    asm("vpshufb %2, %1, %0" : "=x"(picked) : "x"(v), "xm"(pick));
    return picked;
#endif
}

// The lanes of four rows from py (pys: in each lane) before the walk's end
// (row py + i where py < ends[i]) that cover something: the rows past the end
// by the same compare as those that cover nothing, not by a count of them.
[[gnu::always_inline]] inline S32x4 rowsWanted(S32x4 pys, S32x4 ends, S32x4 xa, S32x4 xb) {
    return (xa < xb) & (pys < ends);
}

// The rows of put (a bit each, of four from py) moved to the front without
// branches, by one byte shuffle of each field (p, a, b: py, xa, xb); gives how
// many.
[[gnu::always_inline]] inline int pickRows(unsigned put, S32x4 pys, S32x4 xa, S32x4 xb, __m128i& p, __m128i& a,
                                           __m128i& b) {
    U8x16 pick;
    std::memcpy(&pick, kRowsKept.pick[put], sizeof(pick));
    p = _mm_add_epi32(reinterpret_cast<__m128i>(pys), _mm_load_si128(reinterpret_cast<const __m128i*>(kRowsKept.rows[put])));
    a = pickBytes(reinterpret_cast<__m128i>(xa), pick), b = pickBytes(reinterpret_cast<__m128i>(xb), pick);
    return __builtin_popcount(put);
}

// The rows of four from py (pys: in each lane) before the walk's end (row
// py + i where py < ends[i]) that cover something moved to the front without
// branches (pickRows); gives how many.
[[gnu::always_inline]] inline int keepRows(S32x4 pys, S32x4 ends, S32x4 xa, S32x4 xb, __m128i& p, __m128i& a,
                                           __m128i& b) {
    return pickRows(laneSigns4(rowsWanted(pys, ends, xa, xb)), pys, xa, xb, p, a, b);
}

// putRows without branches: the rows kept, then the four stored as putRows
// stores them. Out has room for 4 rows.
[[gnu::always_inline]] inline int putRowsKept(RowSpan* out, S32x4 pys, S32x4 ends, S32x4 xa, S32x4 xb) {
    __m128i p, a, b;
    const int kept = keepRows(pys, ends, xa, xb, p, a, b);
    storeRows4(out, p, a, b);
    return kept;
}
inline int RowBoundsWide::put(RowSpan* out, ptrdiff_t at, int, S32x4 pys, int, S32x4 ends, S32x4 xa, S32x4 xb) {
    return putRowsKept(out + at, pys, ends, xa, xb);
}
// Each field's four rows (p, a, b: py, xa, xb) stored as they are: room for 4 rows from at.
[[gnu::always_inline]] inline void storeFields(RowArrays* out, ptrdiff_t at, __m128i p, __m128i a, __m128i b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out->py + at), p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out->xa + at), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out->xb + at), b);
}
inline int RowBoundsWide::put(RowArrays* out, ptrdiff_t at, int, S32x4 pys, int, S32x4 ends, S32x4 xa, S32x4 xb) {
    __m128i p, a, b;
    const int kept = keepRows(pys, ends, xa, xb, p, a, b);
    storeFields(out, at, p, a, b);
    return kept;
}

#if defined(__x86_64__)
typedef u32 U32x4 __attribute__((vector_size(16)));
typedef u32 U32x8 __attribute__((vector_size(32)));

#if !defined(__clang__)
// Sixteen lanes set, then sixteen clear: eight read from 16 - k set the first k (up to 16).
alignas(32) constexpr s32 kFirstLanes[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The eight depths from d of the lanes set in mask into v, the others 0: one
// masked load of the wide walk's target, written out as pickBytes is.
[[gnu::always_inline]] inline void maskedDepths(U32x8& v, const u32* d, const S32x8& mask) {
    asm("vpmaskmovd %1, %2, %0" : "=x"(v) : "m"(*reinterpret_cast<const U32x8*>(d)), "x"(mask));
}
#endif

// Whether a row's stored depths from d (its pixels the lanes set from
// kFirstLanes + from, 16 at most) are not all below `below` (above 0): read
// as two vectors at most, those past the row's end not read (clang's build,
// only checked, reads them one by one).
[[gnu::always_inline]] inline bool rowInFront(const u32* d, u32 from, u32 below) {
#if defined(__clang__)
    return std::any_of(d, d + (16 - from), [below](u32 z) { return z >= below; });
#else
    S32x8 mask;
    std::memcpy(&mask, kFirstLanes + from, sizeof(mask));
    U32x8 most, more;
    maskedDepths(most, d, mask);
    if (from < 8) {
        std::memcpy(&mask, kFirstLanes + from + 8, sizeof(mask));
        maskedDepths(more, d + 8, mask);
        most = most > more ? most : more;
    }
    // Lanes not read are 0, below every bound.
    const U32x8 over = most >= below;
    bool any;
    asm("vptest %1, %1" : "=@ccnz"(any) : "x"(over));
    return any;
#endif
}

// The rows wanted, then those of them whose stored depths all lie below the
// bound left out. A row not wanted reads no depths (no lanes, at the buffer's
// start), so the spare rows past a walk's end read nothing past the buffer.
inline int RowBoundsWide::put(RowsInFront out, ptrdiff_t at, int, S32x4 pys, int, S32x4 ends, S32x4 xa, S32x4 xb) {
    const S32x4 wanted = rowsWanted(pys, ends, xa, xb);
    const unsigned put = laneSigns4(wanted);
    out.f->covered += __builtin_popcount(put);
    // Each row's first depth, and where its lanes start in kFirstLanes (not negative: taken unsigned, not widened).
    const U32x4 first = reinterpret_cast<U32x4>(((pys + S32x4{0, 1, 2, 3}) * kEfbWidth + xa) & wanted);
    const U32x4 from = reinterpret_cast<U32x4>(16 - ((xb - xa) & wanted));
    const u32* depth = efbDepth();
    unsigned front = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) front |= static_cast<unsigned>(rowInFront(depth + first[j], from[j], out.below)) << j;
    __m128i p, a, b;
    const int kept = pickRows(put & front, pys, xa, xb, p, a, b);
    storeFields(&out.f->rows, at, p, a, b);
    return kept;
}
#endif
#else
inline int RowBoundsWide::put(RowSpan* out, ptrdiff_t at, int py, S32x4, int n, S32x4, S32x4 xa, S32x4 xb) {
    return putRows(out + at, py, n, xa, xb);
}
inline int RowBoundsWide::put(RowArrays* out, ptrdiff_t at, int py, S32x4, int n, S32x4, S32x4 xa, S32x4 xb) {
    return putRows(out, at, py, n, xa, xb);
}
#endif
inline int RowBounds::put(RowSpan* out, ptrdiff_t at, int py, S32x4, int n, S32x4, S32x4 xa, S32x4 xb) {
    return putRows(out + at, py, n, xa, xb);
}
inline int RowBounds::put(RowArrays* out, ptrdiff_t at, int py, S32x4, int n, S32x4, S32x4 xa, S32x4 xb) {
    return putRows(out, at, py, n, xa, xb);
}

// Which edges bound a triangle's rows on the left (A > 0) and on the right (A < 0),
// by a bit per edge of each: the edges in walking order, left bounds first.
// An edge along the rows (neither bound) comes third. lanes: the 32-bit
// lanes of four doubles, edge i's value in lane i, that put them in this order.
struct Walk {
    u8 edge[3], left, bounds;
    u8 shape;  // the walk's bounds: 0 one and one, 1 two and one, 2 one and two
    s32 lanes[8];
};
struct WalkTable {
    Walk of[64] = {};
    constexpr WalkTable() {
        for (int m = 0; m < 64; ++m) {
            Walk& w = of[m];
            for (int i = 0; i < 3; ++i)
                if (m >> i & 1) w.edge[w.bounds++] = static_cast<u8>(i), ++w.left;
            for (int i = 0; i < 3; ++i)
                if (m >> (3 + i) & 1 && w.bounds < 3) w.edge[w.bounds++] = static_cast<u8>(i);  // an edge has one sign
            w.shape = w.left == 2 ? 1 : w.bounds == 3 ? 2 : 0;
            int n = w.bounds;
            for (int i = 0; i < 3; ++i)
                if (!(m >> i & 1) && !(m >> (3 + i) & 1) && n < 3) w.edge[n++] = static_cast<u8>(i);
            for (int e = 0; e < 4; ++e) {
                const int i = e < 3 ? w.edge[e] : 3;
                w.lanes[2 * e] = 2 * i, w.lanes[2 * e + 1] = 2 * i + 1;
            }
        }
    }
};
constexpr WalkTable kWalkTable;
constexpr const Walk* kWalks = kWalkTable.of;

// Rows are shared out in 20-row units. Triangles are drawn in kRowSlices
// slices, slice s the units b with b % kRowSlices == s, and worker w of n
// draws its own slices (s % n == w) first. Runs on rows (the copies and
// clears) give worker w the units of its own slices: the rows it copies and
// clears at the end of a picture are the ones it drew, still in its cache,
// and the ones it draws first in the next.
constexpr int kBandRows = 20;  // rows of a unit
constexpr int kBands = (kEfbHeight + kBandRows - 1) / kBandRows;  // units
static_assert(kBands <= 64, "a worker's units are one 64-bit mask");
constexpr int kRowSlices = 8;

// The units each worker of n draws, a bit per unit (no division per test).
struct BandMasks {
    u64 of[9][8] = {};
    constexpr BandMasks() {
        for (int n = 1; n <= 8; ++n)
            for (int b = 0; b < kBands; ++b) of[n][b % kRowSlices % n] |= u64(1) << b;
    }
};
constexpr BandMasks kBandMasks;
// Of each row, where a table of units by units has the unit it lies in as the
// first (its row of the table) and as the last: looked up, not divided out.
struct RowUnits {
    u16 first[kEfbHeight] = {};
    u8 last[kEfbHeight] = {};
    constexpr RowUnits() {
        for (int y = 0; y < kEfbHeight; ++y) last[y] = static_cast<u8>(y / kBandRows), first[y] = static_cast<u16>(last[y] * kBands);
    }
};
constexpr RowUnits kRowUnits;
inline u64 bandsOf(int worker, int workers) { return kBandMasks.of[workers][worker]; }
// What the row walk of one triangle reads: each edge's values in walking
// order, the box and the rows of this worker's bands (a bit a band from
// bandFirst).
struct WalkRows {
    f64 E[3], S[3], D[3];
    int minX, minY, boxW, rowFirst, rowEnd, bandFirst;
    u64 mine;
};

// The covered rows into out (room for kRowsMax: rows, or their fields'
// arrays), in order, four put in at a time; gives how many.
template <class Bounds, int L, int R, class Out>
[[gnu::always_inline]] inline int walkRowsWith(const WalkRows& w, Out out) {
    Bounds edges{};
    edges.setup(static_cast<f64>(w.boxW));
    ptrdiff_t queued = 0;  // an index as wide as an address: not widened at each put
    // The quotients' columns from the box's left end (held here: stores to the rows could alias w).
    const S32x4 leftBase = S32x4{0, 0, 0, 0} + (w.minX + RowBounds::kLift);
    const S32x4 rightBase = S32x4{0, 0, 0, 0} + (w.minX + 1 - RowBounds::kLift);
    // The rows [first, end) of one run of bands.
    auto walkRun = [&](int first, int end) __attribute__((always_inline)) {
#pragma GCC unroll 3
        for (int e = 0; e < L + R; ++e) edges.start(e, w.E[e], w.S[e], w.D[e], static_cast<f64>(first - w.minY));
        // One loop, the last four cut to the rows left: a second copy for them holds its own constants.
        // The row in each lane is stepped with it, not set from it each time.
        S32x4 pys = S32x4{0, 0, 0, 0} + first;
        const S32x4 ends = end - S32x4{0, 1, 2, 3};  // row py + i is wanted where py < ends[i]
        for (int py = first, left = end - first; left > 0; py += 4, pys += 4, left -= 4) {
            S32x4 lq, rq;
            edges.template ints<L, R>(lq, rq);
            queued += Bounds::put(out, queued, py, pys, std::min(left, 4), ends, leftBase - lq, rq + rightBase);
        }
    };
    u64 mine = w.mine;
    // Every band (drawing without workers): one run of all the rows.
    if (mine == ~u64(0)) {
        walkRun(w.rowFirst, w.rowEnd);
        return static_cast<int>(queued);
    }
    // Each run of this worker's bands, from the first.
    int b = w.bandFirst;
    while (mine) {
        const int skip = __builtin_ctzll(mine);
        b += skip, mine >>= skip;
        // A run of 64 is every band (the picture has fewer).
        const int run = mine == ~u64(0) ? 64 : __builtin_ctzll(~mine);
        walkRun(std::max(w.rowFirst, b * kBandRows), run == 64 ? w.rowEnd : std::min(w.rowEnd, (b + run) * kBandRows));
        if (run == 64) break;
        b += run, mine >>= run;
    }
    return static_cast<int>(queued);
}

using WalkFn = int (*)(const WalkRows&, RowSpan*);
using LaneWalkFn = int (*)(const WalkRows&, RowArrays*);  // for the lane routines
template <int L, int R, class Out>
int walkRowsPlain(const WalkRows& w, Out out) {
    return walkRowsWith<RowBounds, L, R>(w, out);
}
#if defined(__x86_64__)
template <int L, int R, class Out>
[[gnu::target("avx2")]] int walkRowsWide(const WalkRows& w, Out out) {
    return walkRowsWith<RowBoundsWide, L, R>(w, out);
}
extern const bool gWideWalk;  // the machine has 256-bit vectors
#endif

// The walks by their bounds (1 and 1, 2 and 1, 1 and 2 left and right), four
// rows in one 256-bit vector where the machine has them (unless the tests
// asked for scalar rows, so both walks are compared), else in two halves
// (gx_raster_walk.cpp).
extern const WalkFn kPlainWalks[3];
extern const LaneWalkFn kPlainLaneWalks[3];
#if defined(__x86_64__)
extern const WalkFn kWideWalks[3];
extern const LaneWalkFn kWideLaneWalks[3];
using FrontWalkFn = int (*)(const WalkRows&, RowsInFront);  // the lane walks leaving out rows in front
extern const FrontWalkFn kWideFrontWalks[3];
#endif
inline const WalkFn* walks() {
#if defined(__x86_64__)
    if (gWideWalk && vectorRows()) return kWideWalks;
#endif
    return kPlainWalks;
}

}  // namespace gxi::raster
