/*
 * Finds the mouth-opening track stored for a sound and samples it at a time, blending linearly
 * between neighbouring bytes. The lookup walks the jaw assets in order and the entry table inside
 * them, and hands out a pointer into the asset itself, not a copy. Bounds are checked during the
 * lookup because the sampler is given no size. Both halves accept the count word in either byte
 * order, and the sampler rewrites a reversed one in place.
 */
#include "engine/jaw/xJaw.h"

#include "engine/asset/xstransvc.h"
#include "engine/package/xpkrformat.h"
#include "sdk/os/os.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kJawType = xPkrCode("JAW ");
constexpr uint32_t kEntryBytes = 12;
constexpr uint32_t kMaxSamples = 65535;

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A count word above 65,535 was stored byte-reversed; the sample count it
// stands for, or a value above 65,535 when neither order makes sense.
uint32_t sampleCount(const uint8_t* track) {
    const uint32_t c = be32(track);
    return c > kMaxSamples ? __builtin_bswap32(c) : c;
}

const char* soundName(uint32_t soundID) {
    const char* name = xSTAssetName(soundID);
    return name ? name : "?";
}

}  // namespace

void* xJaw_FindInAsset(void* asset, uint32_t size, uint32_t soundID) {
    uint8_t* data = static_cast<uint8_t*>(asset);
    if (!data || size < 4) return nullptr;
    const uint64_t count = be32(data);
    // Done in 64 bits so that a huge count cannot wrap: 0xFFFFFFFF entries come to about 51
    // billion bytes and fail the size test below, where a 32-bit product could pass as a small
    // offset.
    const uint64_t tracksAt = 4 + kEntryBytes * count;
    if (tracksAt > size) {
        OSReport("jaw asset: %llu entries run past its %u bytes, refused\n", static_cast<unsigned long long>(count),
                 size);
        return nullptr;
    }
    for (uint64_t k = 0; k < count; ++k) {
        const uint8_t* entry = data + 4 + kEntryBytes * k;
        if (be32(entry) != soundID) continue;
        const uint64_t at = tracksAt + be32(entry + 4);
        if (at + 4 > size) {
            OSReport("jaw track of sound 0x%08X (%s) lies outside its asset, skipped\n", soundID, soundName(soundID));
            // The walk goes on, so a later entry with the same sound id can still supply a track.
            continue;
        }
        const uint32_t samples = sampleCount(data + at);
        if (samples > kMaxSamples || at + 4 + samples > size) {
            OSReport("jaw track of sound 0x%08X (%s): %u samples run past its asset, skipped\n", soundID,
                     soundName(soundID), samples);
            continue;
        }
        return data + at;
    }
    return nullptr;
}

void* xJaw_FindData(uint32_t soundID) {
    const int32_t assets = xSTAssetCountByType(kJawType);
    for (int32_t i = 0; i < assets; ++i) {
        uint32_t size = 0;
        void* asset = xSTFindAssetByType(kJawType, i, &size);
        if (void* track = xJaw_FindInAsset(asset, size, soundID)) return track;
    }
    return nullptr;
}

float xJaw_EvalData(void* track, float time) {
    if (!track) return 0.0f;
    uint8_t* t = static_cast<uint8_t*>(track);
    uint32_t c = be32(t);
    if (c > kMaxSamples) {
        const uint32_t swapped = __builtin_bswap32(c);
        if (swapped > kMaxSamples) return 0.0f;
        // Stored the other way round: put it right once, in place.
        for (int b = 0; b < 4; ++b) t[b] = uint8_t(swapped >> (24 - 8 * b));
        c = swapped;
    }
    // x is a position in samples: time 0.025 gives 1.5, halfway between samples 1 and 2.
    const float x = float(kJawSampleRate) * time;
    // The blend reads s[i + 1], so the last sample serves only as a right-hand neighbour: with c =
    // 3, x = 2 already gives 0. The negated comparison also turns away a NaN time.
    if (c < 2 || !(x >= 0.0f) || x >= float(c - 1)) return 0.0f;
    const uint32_t i = static_cast<uint32_t>(std::floor(x));
    if (i >= c - 1) return 0.0f;
    const float f = x - float(i);
    const uint8_t* s = t + 4;
    return ((1.0f - f) * float(s[i]) + f * float(s[i + 1])) / 255.0f;
}
