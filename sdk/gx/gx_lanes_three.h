#pragma once
// Rows of three floats (positions, normals) read four at a time into lanes:
// each row straight into a register, then the four turned to a component a
// lane. A copy through memory, stored in parts and loaded whole, waits for
// the stores.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sdk/gx/gx_types.h"

namespace gxi {

typedef f32 Lanes3Of4 __attribute__((vector_size(16)));

// Three floats at p, and 0: eight bytes and four, each by a load that needs
// no alignment (the rows are only four-byte aligned).
inline Lanes3Of4 loadThree(const void* p) {
#if defined(__SSE2__)
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
    return _mm_movelh_ps(xy, _mm_load_ss(static_cast<const float*>(p) + 2));
#else
    Lanes3Of4 v = {0, 0, 0, 0};
    std::memcpy(&v, p, 3 * sizeof(f32));
    return v;
#endif
}

// Four rows of three (x, y, z) as x, y and z of the four, a lane each.
inline void threeAcross(const Lanes3Of4 r[4], Lanes3Of4 out[3]) {
    const Lanes3Of4 xy01 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Lanes3Of4 xy23 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Lanes3Of4 zw01 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Lanes3Of4 zw23 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(xy01, xy23, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(xy01, xy23, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(zw01, zw23, 0, 1, 4, 5);
}

}  // namespace gxi
