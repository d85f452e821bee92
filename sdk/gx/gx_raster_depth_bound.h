#pragma once
// Whether the depth bound's tiles show that a quad's pixels all fail the
// depth test, or which of its rows do.
#include "sdk/gx/gx_depth_tiles.h"
#include "sdk/gx/gx_raster_setup.h"

namespace gxi::raster {

// and those from `end` fail, and so does a row whose stored depths all lie
// below `below` (0: none).
struct HiddenRows {
    int above = 0, end = kEfbHeight;
    u32 below = 0;
};

// Rows of a lane routine's (narrower than a vector row) are at most sixteen pixels.
constexpr int kLaneRowMost = 16;
static_assert(kVectorRowMin <= kLaneRowMost);

// Of the rows [y0, y1) of the columns [x0, x1) (at most kLaneRowMost) that
// this worker draws (units as depthTilesBelow's), the first and one past the
// last with a stored depth at or above `below`: *first == *end where none.
// Wide: the machine has 256-bit vectors (a caller built for them).
template <bool Wide>
[[gnu::always_inline]] inline void rowsOpenInBox(const u32* depth, int x0, int y0, int x1, int y1, u64 units,
                                                 u32 below, int* first, int* end) {
    const int w = x1 - x0;
    const u32* d = depth + size_t(x0);
    auto open = [&](int y) __attribute__((always_inline)) {
        const u32* r = d + size_t(y) * kEfbWidth;
#if defined(__x86_64__) && !defined(__clang__)
        if constexpr (Wide) return rowInFront(r, static_cast<u32>(kLaneRowMost - w), below);
#endif
        return std::any_of(r, r + w, [below](u32 z) { return z >= below; });
    };
    auto mine = [&](int y) { return units == ~u64(0) || (units >> kRowUnits.last[y] & 1); };
    int y = y0;
    while (y < y1 && !(mine(y) && open(y))) ++y;
    *first = y;
    int e = y1;
    while (e > y && !(mine(e - 1) && open(e - 1))) --e;
    *end = e;
}

// Whether the depth bound shows that every pixel of the quad p (its corners
// v, the inverses of its halves' areas, the halves drawn a bit each) this
// worker draws fails a compare that fails every depth above the stored one.
//
// A covered pixel's centre lies inside its snapped triangle, where the plane
// through the corners' depths is at least their least, zmin. The rows take a
// pixel's depth as the nearest whole unit to the plane as set up (its start
// rounded to 1/65536 of a unit, then stepped by the rounded step): with the
// corners' depths in [-1, 2], the box's width plus height at most 2^8 times
// and its area at most 2^10 times the half's (so no slope comes near the
// rounding's limits), the set-up's and the sums' rounding stay below 2^-13
// of a unit and the stepping's below 640 steps of 0.67/65536, 0.0066 of a
// unit. Every
// pixel's depth is then at least floor(zmin + 1/2 - 1/64) (in units), held to
// the depth range as the rows hold it.
//
// Where some of the box lies below but not all, *hidden (else left) holds
// that bound and the first row below the top rows whose tiles all lie below:
// with the same margin, every pixel of the quad above that row fails, and so
// does every pixel of a row whose stored depths all lie below the bound.
//
// Wide: for rasterizeQuadWide (256-bit vectors, grid positions below 2^30).
template <class Corner, bool Wide>
[[gnu::always_inline]] inline bool hiddenByDepth(const Corner* v, const F64x2 (&p)[4], const RasterParams& P,
                                                 F64x2 inverses, unsigned drawn, int worker, int workers,
                                                 HiddenRows* hidden) {
    // The corners' depths are checked against [-1, 2] after the tiles are (it only ever leaves the
    // quad in, as the first tile row mostly does at less cost): the least is taken as it is until then.
    const f64 zlo = std::min(std::min(v[0].z, v[1].z), std::min(v[2].z, v[3].z));
    // A pixel passes only at or below the stored depth, or only below it.
    const u32 below = floorInDepthRange(zlo * kMaxDepth + (0.5 - 1.0 / 64)) + ((P.zFunc & 2) ? 0u : 1u);
    if (below == 0) return false;
    // The box of the corners in whole pixels (as place finds a half's), held to the scissor.
    const F64x2 low = lanesMin(lanesMin(p[0], p[1]), lanesMin(p[2], p[3]));
    const F64x2 high = lanesMax(lanesMax(p[0], p[1]), lanesMax(p[2], p[3]));
    int x0, y0, x1, y1;
    if constexpr (Wide) {
        const S32x4 held = scissoredBox(gridBox(low, high), P);  // grid positions below 2^30
        x0 = held[0], y0 = held[1], x1 = held[2], y1 = held[3];
    } else {
        x0 = static_cast<int>(std::max<s64>(static_cast<s64>(low[0]) >> 4, P.scLeft));
        x1 = static_cast<int>(std::min<s64>((static_cast<s64>(high[0]) >> 4) + 1, P.scRight));
        y0 = static_cast<int>(std::max<s64>(static_cast<s64>(low[1]) >> 4, P.scTop));
        y1 = static_cast<int>(std::min<s64>((static_cast<s64>(high[1]) >> 4) + 1, P.scBottom));
    }
    if (x0 >= x1 || y0 >= y1) return false;  // nothing drawn: the set-up finds that itself
    const u64 units = workers <= 1 ? ~u64(0) : bandsOf(worker, workers);
    // The sign read on this worker's first rows of the quad: those of the unit after the first where
    // that one is another's.
    const int own =
        units == ~u64(0) || (units >> kRowUnits.last[y0] & 1) ? y0 : (kRowUnits.last[y0] + 1) * kBandRows;
    if (own < y1 && depthFirstRowOpen<kBandRows>(efbDepth(), x0, own, x1, units, below)) return false;
    int open;
    const bool all = depthTilesBelow<kBandRows, Wide>(efbDepth(), x0, y0, x1, y1, units, below, &open);
    const f64 zhi = std::max(std::max(v[0].z, v[1].z), std::max(v[2].z, v[3].z));
    if (!(zlo >= -1.0 && zhi <= 2.0)) return false;  // not a number too
    // The shape's limits the margin above holds for.
    const F64x2 size = (high - low) * (1.0 / kSub);
    f64 ia = 0.0;
    for (int half = 0; half < 2; ++half)
        if (drawn >> half & 1) ia = std::max(ia, inverses[half]);
    // (Within 2^20 pixels the corners' differences are exact as floats, as the planes take them.)
    if (!(size[0] + size[1] < 1048576.0 && size[0] + size[1] <= 256.0 / ia && size[0] * size[1] <= 1024.0 / ia))
        return false;
    if (all) return true;
    // The pixels whose centres lie in the corners' box, the only ones covered: where they are
    // few to a row, their rows read as they stand, and those above the first open one and below
    // the last fail.
    const int cx0 = std::max<s64>((static_cast<s64>(low[0]) + kSub / 2 - 1) >> 4, x0);
    const int cx1 = std::min<s64>((static_cast<s64>(high[0]) + kSub / 2) >> 4, x1);
    const int cy0 = std::max<s64>((static_cast<s64>(low[1]) + kSub / 2 - 1) >> 4, open);
    const int cy1 = std::min<s64>((static_cast<s64>(high[1]) + kSub / 2) >> 4, y1);
    if (cx1 - cx0 <= kLaneRowMost) {
        if (cx0 >= cx1 || cy0 >= cy1) return true;
        int first, end;
        rowsOpenInBox<Wide>(efbDepth(), cx0, cy0, cx1, cy1, units, below, &first, &end);
        if (first == end) return true;
        open = first, hidden->end = end;
    }
    hidden->above = open, hidden->below = below;
    return false;
}

// The n rows of out but those whose stored depths all lie below `below` (above 0),
// kept in order (rows of kLaneRowMost pixels at most); gives how many. (The
// wide set-up leaves them out as its walk puts them: RowsInFront.)
inline int rowsInFront(RowArrays& out, int n, const u32* depth, u32 below) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const s32 py = out.py[i], xa = out.xa[i], xb = out.xb[i];
        out.py[kept] = py, out.xa[kept] = xa, out.xb[kept] = xb;
        const u32* d = depth + py * kEfbWidth + xa;
        kept += std::any_of(d, d + (xb - xa), [below](u32 z) { return z >= below; });
    }
    return kept;
}

}  // namespace gxi::raster
