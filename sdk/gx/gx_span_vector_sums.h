#pragma once
// A running sum along a row (each value the one before it plus the step,
// one float add rounded to nearest) as a progression of exact values.
//
// Let x lie in [2^e, 2^(e+1)) (or its negative), where floats are the
// multiples of u = 2^(e-23). Rounding x + step to nearest, with x itself a
// multiple of u, gives x + d, d the multiple of u nearest step, wherever the
// exact sum lies where floats are the multiples of u and step is not half
// way between two of them (a tie rounds to even, which depends on x). If
// every value x + j d lies well inside [2^e, 2^(e+1)), each exact sum lies
// within u/2 of the next, where the spacing is u, so it rounds to it: by
// induction the j-th value is x + j d. Both j d (under 2^23 u) and that sum
// are floats, so computing them rounds nothing, fused or not, and no value
// waits on the one before it.
#include <bit>
#include <cmath>

#include "sdk/gx/gx_types.h"

namespace gxi {

// Whether the running sum from x by step takes the values x + j d for
// j = 0..last, and d.
inline bool sumsAlongRun(f32 x, f32 step, int last, f32& d) {
    const int biased = int(std::bit_cast<u32>(x) >> 23) & 255;
    // Zero, tiny and huge values, infinities and NaNs are added step by step.
    if (biased < 32 || biased > 224 || !(std::fabs(step) < 0x1p100f)) return false;
    const f32 low = std::bit_cast<f32>(u32(biased) << 23);          // 2^e
    const f32 u = std::bit_cast<f32>(u32(biased - 23) << 23);       // the spacing
    const f32 half = std::bit_cast<f32>(u32(biased - 24) << 23);    // half of it
    // Values within 4u of either end are left out: below, the checks' own
    // sums may round by up to 2u, and the spacing changes at the ends.
    const f32 lo = low + 4.0f * u, hi = 2.0f * low - 4.0f * u;
    auto inside = [&](f32 v) { return x > 0 ? v >= lo && v <= hi : v <= -lo && v >= -hi; };
    const f32 first = x + step;  // the first step as the loop takes it
    if (!inside(first)) return false;
    d = first - x;  // exact: both lie in one power of two
    if (std::fabs(step - d) == half) return false;  // a tie (step - d is exact: under half a spacing)
    return inside(x + f32(last) * d);
}

}  // namespace gxi
