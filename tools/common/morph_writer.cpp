/*
 * Builds two independent byte layouts: a block of quantised morph targets, and a sequence of timed
 * keys that refer to models and targets by index. Both go through the same big-endian put
 * functions. WriteTargetBlock checks its input and returns nothing on a mismatch, while
 * WriteSequence writes what it is given, so its caller answers for key order and valid indices.
 */
#include "tools/common/morph_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/util/xString.h"

namespace morphtool {
namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void putFloat(std::vector<uint8_t>& b, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    put32(b, w);
}

// Rounds to the nearest step and clamps evenly on both sides, so -32768 never appears: 1.3 at
// scale 0.5 is 2.6 and becomes 3.
int16_t quantise(float v, float scale) {
    const float q = std::round(v / scale);
    return int16_t(std::clamp(q, -32767.0f, 32767.0f));
}

void putValues(std::vector<uint8_t>& b, const std::vector<RwV3d>& v, float scale) {
    size_t values = 0;
    for (const RwV3d& p : v) {
        for (float c : {p.x, p.y, p.z}) put16(b, uint16_t(quantise(c, scale)));
        values += 3;
    }
    // Zeros fill the list to a multiple of eight values, 16 bytes: two vertices are 6 values and
    // get 2 zeros.
    for (; values % 8; ++values) put16(b, 0);
}

// A weight of 0.5 becomes 8192. The range ends just below 2, as 2.0 would be 32768 and is clamped
// to 32767.
uint16_t weight(float w) {
    return uint16_t(int16_t(std::clamp(std::round(w * kWeightOne), -32768.0f, 32767.0f)));
}

}  // namespace

std::vector<uint8_t> WriteTargetBlock(const std::vector<Target>& targets, float* scaleOut) {
    if (targets.empty() || targets[0].positions.empty() || targets[0].positions.size() > 0xFFFF) return {};
    const size_t verts = targets[0].positions.size();
    const bool normals = !targets[0].normals.empty();
    float largest = 0;
    for (const Target& t : targets) {
        if (t.positions.size() != verts || (normals ? t.normals.size() != verts : !t.normals.empty())) return {};
        for (const auto* list : {&t.positions, &t.normals})
            for (const RwV3d& p : *list) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    // One scale serves positions and normals alike, and the largest magnitude lands on 32767.
    // Targets that are all zero take 1, which avoids a division by zero in quantise.
    const float scale = largest > 0 ? largest / 32767.0f : 1.0f;
    if (scaleOut) *scaleOut = scale;
    std::vector<uint8_t> b;
    put32(b, 0);
    put16(b, 0);
    put16(b, uint16_t(verts));
    put32(b, normals ? 1u : 0u);
    putFloat(b, scale);
    // The fields so far take 16 bytes; zeros bring the header to 32, where the first target
    // starts.
    b.resize(32, 0);
    for (const Target& t : targets) {
        putValues(b, t.positions, scale);
        if (normals) putValues(b, t.normals, scale);
    }
    return b;
}

std::vector<uint8_t> WriteSequence(const std::vector<SeqModel>& models, const std::vector<SeqKey>& keys) {
    std::vector<uint8_t> b;
    put32(b, 0x5153504Du);
    put32(b, 0);
    put32(b, uint32_t(keys.size()));
    put32(b, uint32_t(models.size()));
    for (const SeqKey& k : keys) putFloat(b, k.time);
    auto id = [](const std::string& name) { return name.empty() ? 0u : xStrHash(name.c_str()); };
    for (const SeqModel& m : models) put32(b, id(m.model)), put32(b, id(m.block));
    // The names follow in the order of the id pairs, each ended by a zero byte and without
    // padding, so a reader must walk them to find the first key record.
    for (const SeqModel& m : models)
            for (const std::string* name : {&m.model, &m.block}) {
                b.insert(b.end(), name->begin(), name->end());
                b.push_back(0);
            }
    for (size_t i = 0; i < keys.size(); ++i) {
        const SeqKey& k = keys[i];
        // Keys at 0 and 0.5 seconds give a length of 0.5 and a rate of 2. The last key, or one
        // whose successor is not later, gets 0 instead of a division by zero.
        const float length = i + 1 < keys.size() ? keys[i + 1].time - k.time : 0.0f;
        put32(b, k.model);
        putFloat(b, length > 0 ? 1.0f / length : 0.0f);
        putFloat(b, 1.0f / kWeightOne);
        put16(b, 0);
        put16(b, 0);
        for (int32_t t : k.targets) put32(b, uint32_t(t));
        for (float w : k.start) put16(b, weight(w));
        for (float w : k.end) put16(b, weight(w));
    }
    return b;
}

}  // namespace morphtool
