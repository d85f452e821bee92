#pragma once
// A coarse bound on the frame buffer's depths: for each 4 x 4 tile a value
// above every depth in it, or stale (worked out again from the depths when
// next read). A quad whose every pixel is sure to fail the depth test is then
// not set up at all.
//
// Every writer that may raise a depth marks the tiles it touches stale (the
// rows of a triangle drawn with depth update under a compare that passes
// some depth above the stored one, the copies' clears, the host's clears and
// writes, reset), so the bound only ever errs upwards. A compare that fails
// every depth above the stored one only lets depths be lowered: the tiles its
// rows write keep a bound above their depths, only looser, so they are not
// marked, and a test works out again any tile it finds not below before
// believing it. Worker bands are runs of 20-row units, so a tile's four rows
// always lie in one worker's band: a worker reads and writes only the tiles
// of its own bands, and the main thread only those of a frame buffer no
// worker is drawing into (after a flush, or with no workers). No tile is
// shared, so none needs an atomic.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "sdk/gx/gx_state.h"

namespace gxi {

constexpr int kDepthTile = 4;  // pixels of a tile's side
constexpr int kDepthTilesX = kEfbWidth / kDepthTile, kDepthTilesY = kEfbHeight / kDepthTile;
static_assert(kEfbWidth % kDepthTile == 0 && kEfbHeight % kDepthTile == 0, "the frame buffer is whole tiles");
// Each tile holds one more than its largest depth (held at 2^32 - 1), or 0:
// stale. Zero-initialised, every tile starts stale. Row by row, and a few
// spare ones after the last: a tile row's tiles are read four at a time.
constexpr u32 kDepthTileStale = 0;
constexpr int kDepthTilesSpare = 3;
extern u32 gDepthTiles[kDepthTilesY * kDepthTilesX + kDepthTilesSpare];
inline u32* depthTileRow(unsigned ty) { return gDepthTiles + size_t(ty) * kDepthTilesX; }

// Off: no quad is left out by the bound (tests compare both); it is kept up
// to date either way.
void setDepthBound(bool on);
extern std::atomic<bool> gDepthBound;  // read inline: every quad of a depth-tested state asks
inline bool depthBoundOn() { return gDepthBound.load(std::memory_order_relaxed); }

// Quads and rows left out by the bound, counted by each worker on its own
// line (the tests ask whether a scene used it); the sums wait for the drawing.
struct alignas(64) DepthSkips {
    u64 n = 0;
    u64 rows = 0;  // rows of halves of quads drawn
};
extern DepthSkips gDepthSkips[8];
u64 depthBoundSkips();
u64 depthBoundRowsLeft();

// The tiles of row y's tile row under the columns [x0, x1) marked stale.
inline void staleDepthTiles(int y, int x0, int x1) {
    if (x0 >= x1) return;
    // Every value lies in the frame buffer: unsigned shifts.
    u32* row = depthTileRow(static_cast<unsigned>(y) / kDepthTile);
    const unsigned t0 = static_cast<unsigned>(x0) / kDepthTile, t1 = static_cast<unsigned>(x1 - 1) / kDepthTile;
    const u64 two = 0;  // two stale tiles
    switch (t1 - t0) {
        case 0: row[t0] = kDepthTileStale; return;
        case 1:
        case 2:
        case 3:  // two pairs, overlapping where fewer than four
            std::memcpy(row + t0, &two, sizeof(two));
            std::memcpy(row + t1 - 1, &two, sizeof(two));
            return;
        default: std::memset(row + t0, 0, sizeof(u32) * size_t(t1 - t0 + 1));
    }
}
// The rows [y0, y1) of the columns [x0, x1) marked stale.
inline void staleDepthRect(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; y += kDepthTile - (y % kDepthTile)) staleDepthTiles(y, x0, x1);
}
void staleAllDepthTiles();

// One more than the largest depth of the tile whose top left depth is at d
// (in the frame buffer's depths), held at 2^32 - 1; the depths as unsigned
// words (whatever a host write stored).
inline u32 depthTileAbove(const u32* d) {
    typedef u32 Lanes __attribute__((vector_size(16)));  // unsigned: one instruction a maximum where the machine has it
    Lanes m;
    std::memcpy(&m, d, sizeof(m));
    for (int r = 1; r < kDepthTile; ++r) {
        Lanes v;
        std::memcpy(&v, d + size_t(r) * kEfbWidth, sizeof(v));
        m = v > m ? v : m;
    }
    Lanes t = __builtin_shufflevector(m, m, 2, 3, 0, 1);
    m = t > m ? t : m;
    t = __builtin_shufflevector(m, m, 1, 0, 3, 2);
    m = t > m ? t : m;
    const u32 most = m[0];
    return most == ~0u ? most : most + 1;
}

// Of the four tiles at t, a bit each for those stale or above `below`: the
// ones to work out before believing.
inline unsigned depthTilesToCheck(const u32* t, u32 below) {
#if defined(__SSE2__)
    typedef u32 Lanes __attribute__((vector_size(16)));
    Lanes b;
    std::memcpy(&b, t, sizeof(b));
    const auto out = b - 1u >= below;  // a stale 0 wraps to the top
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(out)));
#else
    unsigned m = 0;
    for (unsigned k = 0; k < 4; ++k) m |= unsigned(t[k] - 1u >= below) << k;
    return m;
#endif
}

// depthTilesToCheck of the lanes of `lanes` only. whole: all four tiles lie
// in the tile row; else only those of lanes are read, one by one, for the
// next row's tiles may be another worker's.
[[gnu::always_inline]] inline unsigned depthTilesToCheckIn(const u32* t, u32 below, unsigned lanes, bool whole) {
    if (whole) [[likely]]
        return depthTilesToCheck(t, below) & lanes;
    unsigned m = 0;
    for (unsigned l = lanes; l; l &= l - 1) {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(l));
        m |= unsigned(t[k] - 1u >= below) << k;
    }
    return m;
}

#if defined(__x86_64__)
// The four tiles at tiles, of one tile row, whose depths start at d, worked
// out at once and stored, as depthTileAbove each: a bit each for those above
// `below`.
[[gnu::target("avx2")]] inline unsigned depthTilesAbove4(const u32* d, u32* tiles, u32 below) {
    const __m256i* q = reinterpret_cast<const __m256i*>(d);
    constexpr int kRow = kEfbWidth / 8;  // 256-bit words
    __m256i a = _mm256_loadu_si256(q), b = _mm256_loadu_si256(q + 1);  // two tiles each
    for (int r = 1; r < kDepthTile; ++r)
        a = _mm256_max_epu32(a, _mm256_loadu_si256(q + r * kRow)),
        b = _mm256_max_epu32(b, _mm256_loadu_si256(q + r * kRow + 1));
    // Each tile's largest in all four of its lanes, then one lane a tile.
    a = _mm256_max_epu32(a, _mm256_shuffle_epi32(a, 0x4e)), b = _mm256_max_epu32(b, _mm256_shuffle_epi32(b, 0x4e));
    a = _mm256_max_epu32(a, _mm256_shuffle_epi32(a, 0xb1)), b = _mm256_max_epu32(b, _mm256_shuffle_epi32(b, 0xb1));
    const __m128i most = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_blend_epi32(a, b, 0xcc), _mm256_setr_epi32(0, 4, 2, 6, 0, 0, 0, 0)));
    __m128i bound = _mm_sub_epi32(most, _mm_set1_epi32(-1));
    bound = _mm_or_si128(bound, _mm_cmpeq_epi32(bound, _mm_setzero_si128()));  // held at 2^32 - 1
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tiles), bound);
    const __m128i over = _mm_set1_epi32(static_cast<int>(below + 1));  // below lies under the depth range's top
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_max_epu32(bound, over), bound))));
}
#endif

// Of the four tiles at tiles (of one tile row, their depths from d), those
// of m (a bit each, within lanes) worked out and stored: whether any of
// lanes lies above `below`. whole: all four lie in the row.
template <bool Wide>
[[gnu::always_inline]] inline bool depthTilesOpen(const u32* d, u32* tiles, unsigned m, unsigned lanes, bool whole,
                                                  u32 below) {
#if defined(__x86_64__)
    if constexpr (Wide)
        if (whole) return depthTilesAbove4(d, tiles, below) & lanes;
#endif
    (void)lanes, (void)whole;
    for (; m; m &= m - 1) {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
        if ((tiles[k] = depthTileAbove(d + k * kDepthTile)) > below) return true;
    }
    return false;
}

// A sign, cheaper than the tiles, that the first tile row under the pixels
// [x0, x1) of the rows from y0 does not lie below `below`: one of its depths
// that this worker draws (units as depthTilesBelow's) at or above it. Its
// last row's middle pixel is the one a quad drawn beside this one or above
// it least often covers.
template <int UnitRows>
[[gnu::always_inline]] inline bool depthFirstRowOpen(const u32* depth, int x0, int y0, int x1, u64 units, u32 below) {
    static_assert(UnitRows % kDepthTile == 0, "a tile's rows lie in one unit");
    // Every value lies in the frame buffer: unsigned shifts.
    const unsigned y = static_cast<unsigned>(y0) & -kDepthTile;
    return (units == ~u64(0) || units >> (y / UnitRows) & 1) &&
           depth[size_t(y + kDepthTile - 1) * kEfbWidth + (static_cast<unsigned>(x0 + x1) >> 1)] >= below;
}

// Whether the bound of every tile under the pixels [x0, x1) x [y0, y1) whose
// rows this worker draws (units: a bit a run of UnitRows rows from row 0) lies
// below `below`, so every depth there does. Tiles stale or above it are worked
// out (a bound may be loose) and stored. The tile rows are read in turn up to
// the first with a tile that does not lie below: where that is not the first
// one read, *open is its first row (every tile above it lies below), else y0.
// Wide: the machine has 256-bit vectors (a caller built for them).
template <int UnitRows, bool Wide>
[[gnu::always_inline]] inline bool depthTilesBelow(const u32* depth, int x0, int y0, int x1, int y1, u64 units, u32 below,
                                                   int* open) {
    static_assert(UnitRows % kDepthTile == 0, "a tile's rows lie in one unit");
    *open = y0;
    if (x0 >= x1) return true;
    const bool all = units == ~u64(0);
    // Every value lies in the frame buffer: unsigned shifts.
    unsigned y = static_cast<unsigned>(y0) & -kDepthTile;
    const unsigned tx0 = static_cast<unsigned>(x0) / kDepthTile, tx1 = static_cast<unsigned>(x1 - 1) / kDepthTile;
    // The tiles of a row four at a time, the last four's lanes past tx1 left out.
    const unsigned fours = (tx1 - tx0) / 4, last = (2u << ((tx1 - tx0) % 4)) - 1;
    u32* row = depthTileRow(y / kDepthTile) + tx0;
    const u32* d = depth + size_t(y) * kEfbWidth + tx0 * kDepthTile;
    constexpr unsigned kDepthsDown = kDepthTile * kEfbWidth;  // a tile row's depths
    if (fours == 0) {  // one read a tile row
        const bool whole = tx0 + 4 <= kDepthTilesX;
        for (; y < static_cast<unsigned>(y1); y += kDepthTile, row += kDepthTilesX, d += kDepthsDown) {
            if (!all && !(units >> (y / UnitRows) & 1)) continue;
            const unsigned m = depthTilesToCheckIn(row, below, last, whole);
            if (m && depthTilesOpen<Wide>(d, row, m, last, whole, below)) {
                *open = std::max(y0, static_cast<int>(y));
                return false;
            }
        }
        return true;
    }
    for (; y < static_cast<unsigned>(y1); y += kDepthTile, row += kDepthTilesX, d += kDepthsDown) {
        if (!all && !(units >> (y / UnitRows) & 1)) continue;
        for (unsigned f = 0; f <= fours; ++f) {
            const unsigned lanes = f < fours ? 15u : last;
            const bool whole = tx0 + 4 * f + 4 <= kDepthTilesX;
            const unsigned m = depthTilesToCheckIn(row + 4 * f, below, lanes, whole);
            if (m && depthTilesOpen<Wide>(d + 16 * f, row + 4 * f, m, lanes, whole, below)) {
                *open = std::max(y0, static_cast<int>(y));
                return false;
            }
        }
    }
    return true;
}

}  // namespace gxi
