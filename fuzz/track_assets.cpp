// The jaw-track and curve readers over arbitrary bytes: both assets come from
// the disc. The first byte picks the reader.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/curve/xCurveAsset.h"
#include "engine/jaw/xJaw.h"
#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"
#include "tools/common/track_writer.h"

namespace {
// Sends the bytes after the selector to one of two readers, then evaluates whatever was accepted
// at these times, which include negative, huge, infinite and NaN values. An even selector takes
// the jaw path, which looks tracks up by sound and checks their place, values and length; an odd
// one loads a curve, checks its point count and releases it. Seeds carry the same selector byte in
// front.
const float kTimes[] = {-1.0f, 0.0f, 0.004f, 0.5f, 1.0f, 2.75f, 1e9f, -1e9f, NAN, INFINITY};

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void fuzzJaw(uint8_t* asset, uint32_t size) {
    // Look for the sound of each of the first entries, as the game would.
    const uint32_t entries = size >= 4 ? be32(asset) : 0;
    // Entries are 12 bytes each behind a 4-byte count, with the sound in the first word. The size
    // test keeps the lookup key inside the asset: entry 0 needs 16 bytes, entry 1 needs 28.
    for (uint32_t k = 0; k < 4 && k < entries && 4 + 12 * (k + 1) <= size; ++k) {
        const uint32_t sound = be32(asset + 4 + 12 * k);
        auto* track = static_cast<uint8_t*>(xJaw_FindInAsset(asset, size, sound));
        if (!track) continue;
        if (track < asset || track + 4 > asset + size) std::abort();
        for (float t : kTimes) {
            const float v = xJaw_EvalData(track, t);
            // Written as a negation so that NaN, which fails both comparisons, aborts too.
            if (!(v >= 0.0f && v <= 1.0f)) std::abort();
        }
        if (track + 4 + be32(track) > asset + size) std::abort();
    }
}

void fuzzCurve(const uint8_t* data, uint32_t size) {
    xCurveAsset* curve = xCurveAssetLoad(data, size, 1);
    if (!curve) return;
    // A curve is 20 bytes plus 4 per point. The 64-bit product matters: 0x40000000 points would
    // come to 0 in 32 bits and pass.
    if (curve->numPoints < 1 || 20 + 4ull * uint32_t(curve->numPoints) > size) std::abort();
    for (float t : kTimes) xCurveAssetEvaluate(curve, t);
    xMemPopTemp(curve);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    ConsoleInitMemorySystem(&MemoryFunctions);
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    std::vector<std::vector<uint8_t>> seeds = {
        trackwrite::jawAsset({{7, {0, 255, 0}}, {9, {1, 2, 3, 4, 5}}}),
        trackwrite::curveAsset(1, 0.5f, {0, 1, 4, 2}),
        trackwrite::curveAsset(2, 1.0f, {3}),
    };
    const uint8_t selector[] = {0, 1, 1};
    for (size_t n = 0; n < seeds.size(); ++n) {
        seeds[n].insert(seeds[n].begin(), selector[n]);
        std::ofstream(std::string(dir) + "/seed" + std::to_string(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(seeds[n].data()), std::streamsize(seeds[n].size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The shift binds tighter than the comparison, so the limit is 65536 bytes with the selector
    // included.
    if (size < 1 || size > 1 << 16) return 0;
    // Exactly the asset's bytes, so a read beyond them is caught.
    std::vector<uint8_t> asset(data + 1, data + size);
    const uint32_t bytes = uint32_t(asset.size());
    if (data[0] & 1)
        fuzzCurve(asset.data(), bytes);
    else
        fuzzJaw(asset.data(), bytes);
    return 0;
}
