/*
 * Interpolates between two rotations in two steps: the setup does the costly work once per pair,
 * and each later call needs just two weights and a weighted sum.
 */
#include "sdk/rw/rt_quat.h"

#include <cmath>

namespace {
// Below this angle sin(omega) is too small to divide by safely.
constexpr RwReal kNearlyZeroOmega = 1e-3f;
}  // namespace

void RtQuatSetupSlerpCache(const RtQuat* from, const RtQuat* to, RtQuatSlerpCache* cache) {
    RtQuat b = *to;
    RwReal c = from->imag.x * b.imag.x + from->imag.y * b.imag.y + from->imag.z * b.imag.z + from->real * b.real;
    if (c < 0.0f) {
        // q and -q are the same rotation: take the end on the short way round.
        b = {{-b.imag.x, -b.imag.y, -b.imag.z}, -b.real};
        c = -c;
    }
    // Rounding can push the dot product of unit quaternions just past 1, where acos gives NaN.
    if (c > 1.0f) c = 1.0f;
    const RwReal omega = std::acos(c);
    cache->omega = omega;
    cache->nearlyZeroOm = omega < kNearlyZeroOmega;
    if (cache->nearlyZeroOm) {
        cache->raFrom = *from;
        cache->raTo = b;
        return;
    }
    // For a dot product of 0.5, omega is 60 degrees and k about 1.155. Halfway, both weights are
    // sin(30) = 0.5, so each original end counts 0.577 and the result has length 1.
    const RwReal k = 1.0f / std::sin(omega);
    cache->raFrom = {{from->imag.x * k, from->imag.y * k, from->imag.z * k}, from->real * k};
    cache->raTo = {{b.imag.x * k, b.imag.y * k, b.imag.z * k}, b.real * k};
}

RtQuat* RtQuatSlerp(RtQuat* out, const RtQuatSlerpCache* cache, RwReal t) {
    RwReal wa, wb;
    if (cache->nearlyZeroOm) {
        wa = 1.0f - t;
        wb = t;
    } else {
        wa = std::sin((1.0f - t) * cache->omega);
        wb = std::sin(t * cache->omega);
    }
    const RtQuat& a = cache->raFrom;
    const RtQuat& b = cache->raTo;
    *out = {{a.imag.x * wa + b.imag.x * wb, a.imag.y * wa + b.imag.y * wb, a.imag.z * wa + b.imag.z * wb},
            a.real * wa + b.real * wb};
    return out;
}
