#pragma once
// One-value curves sampled at equal intervals, with a clamp, repeat or
// ping-pong mode. On the disc ("CRV ", big-endian): 32 bits unused, mode,
// sample interval (float seconds), sample count, 32 bits where the sample
// pointer goes, then the samples. The asset's reader builds this host record.

#include <cstdint>

enum : uint32_t {
    XCURVE_CLAMP = 0,
    XCURVE_REPEAT = 1,
    XCURVE_PINGPONG = 2,
};

constexpr uint32_t kCurveDiscHeader = 20;

struct xCurveAsset {
    uint32_t unused;
    uint32_t type;      // the mode
    float delta;        // seconds between samples
    int32_t numPoints;  // at least 1
    float* points;
};

// The curve's value at a time; its length is delta * (numPoints - 1).
float xCurveAssetEvaluate(const xCurveAsset* curve, float time);

// The host record of a disc curve in one block from the temporary heap, the
// samples after the record; null (with a message naming `id`) when the bytes
// are not a usable curve. Free it with xMemPopTemp.
xCurveAsset* xCurveAssetLoad(const void* data, uint32_t size, uint32_t id);
