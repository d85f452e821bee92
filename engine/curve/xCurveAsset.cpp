/*
 * Turns a big-endian curve from the disc into a host record and samples that record at a given
 * time. The loader refuses unknown modes, counts that overrun the bytes and unusable intervals
 * before it allocates, and the sampler still guards against a null or empty curve. Neither keeps
 * state between calls.
 */
#include "engine/curve/xCurveAsset.h"

#include "engine/memory/xMemMgr.h"
#include "sdk/os/os.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// A curve longer than this is not one the game would hold.
constexpr int32_t kMaxCurvePoints = 1 << 20;

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

float xCurveAssetEvaluate(const xCurveAsset* curve, float time) {
    if (!curve || curve->numPoints < 1 || !curve->points) return 0.0f;
    const float* s = curve->points;
    const int32_t c = curve->numPoints;
    const double d = curve->delta;
    // Samples bound the intervals: 5 samples at 0.5 s last 2 s. A single sample has length 0 and
    // returns here as a constant, before anything divides by the length or the interval.
    const double L = d * (c - 1);
    if (!(L > 0.0) || !std::isfinite(L)) return s[0];
    double t = std::isnan(time) ? 0.0 : double(time);

    if (curve->type == XCURVE_REPEAT || curve->type == XCURVE_PINGPONG) {
        // Rounding down folds negative times too: with a length of 2, time -0.5 gives lap -1 and t
        // = 1.5, which ping-pong mirrors to 0.5 because the lap is odd.
        const double n = std::floor(t / L);
        t -= n * L;
        if (curve->type == XCURVE_PINGPONG && std::fmod(n, 2.0) != 0.0) t = L - t;
    }
    // Clamp mode, and rounding at the ends of the other two (an infinite
    // time folds to nothing: it starts the curve).
    if (!(t >= 0.0)) t = 0.0;
    if (t > L) t = L;

    const double fi = std::floor(t / d);
    // The last sample has no right neighbour, so it is returned unblended and s[i + 1] below stays
    // inside the array.
    if (fi >= double(c - 1)) return s[c - 1];
    const int32_t i = fi < 0.0 ? 0 : static_cast<int32_t>(fi);
    const float f = static_cast<float>((t - i * d) / d);
    return (1.0f - f) * s[i] + f * s[i + 1];
}

xCurveAsset* xCurveAssetLoad(const void* data, uint32_t size, uint32_t id) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (!in || size < kCurveDiscHeader) {
        OSReport("curve 0x%08X: %u bytes, shorter than its header, refused\n", id, in ? size : 0);
        return nullptr;
    }
    const uint32_t mode = be32(in + 4);
    const float delta = std::bit_cast<float>(be32(in + 8));
    const int32_t count = static_cast<int32_t>(be32(in + 12));
    if (mode > XCURVE_PINGPONG) {
        OSReport("curve 0x%08X: unknown mode %u, refused\n", id, mode);
        return nullptr;
    }
    // The sum is 64-bit so it cannot wrap; 3 samples need 32 bytes.
    if (count < 1 || count > kMaxCurvePoints || kCurveDiscHeader + 4ull * uint32_t(count) > size) {
        OSReport("curve 0x%08X: %d samples do not fit its %u bytes, refused\n", id, count, size);
        return nullptr;
    }
    if (!std::isfinite(delta) || delta < 0.0f || (delta == 0.0f && count > 1)) {
        OSReport("curve 0x%08X: sample interval %g, refused\n", id, double(delta));
        return nullptr;
    }
    const uint32_t bytes = static_cast<uint32_t>(sizeof(xCurveAsset) + 4ull * uint32_t(count));
    auto* curve = static_cast<xCurveAsset*>(xMemPushTemp(bytes));
    if (!curve) {
        OSReport("curve 0x%08X: no memory for %u bytes\n", id, bytes);
        return nullptr;
    }
    curve->unused = be32(in);
    curve->type = mode;
    curve->delta = delta;
    curve->numPoints = count;
    curve->points = reinterpret_cast<float*>(curve + 1);
    for (int32_t i = 0; i < count; ++i)
        curve->points[i] = std::bit_cast<float>(be32(in + kCurveDiscHeader + 4 * uint32_t(i)));
    return curve;
}
