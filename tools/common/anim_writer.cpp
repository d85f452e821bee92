/*
 * Serialises animations and animation tables to the bytes of their assets. skbAnimation first
 * checks the keys, merges their times into one sorted table and extends each bone to cover the
 * whole span; only then can it write scaled 16-bit keys and, for each time, the key current in
 * each bone. atblAsset works out where every block will lie before writing anything, so its size
 * sums and its writes must change together. Failures of skbAnimation give an empty result and a
 * message, while atblAsset does not check the table's indices.
 */
#include "tools/common/anim_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/common/objasset_writer.h"

namespace animwrite {
namespace {

constexpr uint32_t kTag = 0x31424B53;
constexpr size_t kMaxBones = 65;

// Rounds to the nearest step and clamps to a range that is the same on both sides of zero, so
// -32768 is not produced and a value and its negative keep the same magnitude.
int16_t quantise(float v) {
    float q = std::round(v);
    q = std::clamp(q, -32767.0f, 32767.0f);
    return int16_t(q);
}

uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

std::vector<uint8_t> skbAnimation(const SkbAnim& anim, std::string* error) {
    const size_t B = anim.bones.size();
    if (B == 0 || B > kMaxBones) {
        *error = "an animation has 1 to 65 bones";
        return {};
    }
    std::vector<float> times;
    for (size_t b = 0; b < B; ++b) {
        const auto& keys = anim.bones[b];
        if (keys.empty()) {
            *error = "bone " + std::to_string(b) + " has no keys";
            return {};
        }
        for (size_t k = 0; k < keys.size(); ++k) {
            // Equal times are refused too, since one bone cannot have two poses at the same time.
            if (!std::isfinite(keys[k].time) || (k > 0 && !(keys[k].time > keys[k - 1].time))) {
                *error = "bone " + std::to_string(b) + "'s key times must rise";
                return {};
            }
            times.push_back(keys[k].time);
        }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.size() > 0xFFFF) {
        *error = "more than 65535 key times";
        return {};
    }
    const size_t T = times.size();
    // Finds an exact match, because the times looked up were all copied from keys that went into
    // the table. The limit of 65535 times lets the index fit 16 bits.
    auto timeIndex = [&](float t) { return uint16_t(std::lower_bound(times.begin(), times.end(), t) - times.begin()); };

    // Each bone's keys, held from the first time to the last.
    std::vector<std::vector<BoneKey>> keys(B);
    for (size_t b = 0; b < B; ++b) {
        keys[b] = anim.bones[b];
        // With a single time, rising times leave one key per bone. It is doubled, so each bone has
        // a pair of equal keys and bone b starts at key 2 * b.
        if (T == 1) {
            keys[b] = {keys[b][0], keys[b][0]};
            continue;
        }
        // With times 0, 1 and 2, a bone whose only key is at 1 ends up with copies of it at 0 and
        // 2.
        if (keys[b].front().time > times.front()) {
            BoneKey k = keys[b].front();
            k.time = times.front();
            keys[b].insert(keys[b].begin(), k);
        }
        if (keys[b].back().time < times.back()) {
            BoneKey k = keys[b].back();
            k.time = times.back();
            keys[b].push_back(k);
        }
    }
    size_t K = 0;
    float maxTran[3] = {0, 0, 0};
    for (const auto& bk : keys) {
        K += bk.size();
        for (const BoneKey& k : bk)
            for (int a = 0; a < 3; ++a) maxTran[a] = std::max(maxTran[a], std::fabs(k.tran[a]));
    }
    // Counted after the held keys were added, because the table at the end refers to them by
    // 16-bit index as well.
    if (K > 0xFFFF) {
        *error = "more than 65535 keys";
        return {};
    }
    float scale[3];
    // The largest translation on an axis maps to 32767: if it is 2, then -2 is stored as -32767.
    // An axis without movement gets scale 1, which avoids a division by zero.
    for (int a = 0; a < 3; ++a) scale[a] = maxTran[a] > 0 ? maxTran[a] / 32767.0f : 1.0f;

    objwrite::Bytes out;
    out.u32(kTag).u32(anim.flags).u16(uint16_t(B)).u16(uint16_t(T)).u32(uint32_t(K));
    for (float s : scale) out.f32(s);
    std::vector<size_t> firstKey(B);
    size_t next = 0;
    for (size_t b = 0; b < B; ++b) {
        // Keys of all bones share one running number, and this is where the bone's own keys begin.
        firstKey[b] = next;
        for (const BoneKey& k : keys[b]) {
            out.u16(T == 1 ? 0 : timeIndex(k.time));
            for (float q : k.quat) out.u16(uint16_t(quantise(q * 32767.0f)));
            for (int a = 0; a < 3; ++a) out.u16(uint16_t(quantise(k.tran[a] / scale[a])));
            ++next;
        }
    }
    for (float t : times) out.u32(floatBits(t));
    for (size_t t = 0; t < T; ++t) {
        for (size_t b = 0; b < B; ++b) {
            // The bone's key current from this time on.
            size_t j = 0;
            while (j + 1 < keys[b].size() && keys[b][j + 1].time <= times[t]) ++j;
            // For keys at 0, 1 and 4, time 2 selects the key at 1. For a still pose the search
            // would stop at the second copy, as both have the same time, so the first is named
            // directly.
            out.u16(uint16_t(T == 1 ? 2 * b : firstKey[b] + j));
        }
    }
    return out.data();
}

std::vector<uint32_t> soundEffectWords(uint32_t soundId, float vol, float pitch, uint32_t priority, uint32_t flags,
                                       float radius) {
    // The floats travel as their bit patterns, since an effect's user data consists of 32-bit
    // words.
    return {soundId, floatBits(vol), floatBits(pitch), priority, flags, floatBits(radius)};
}

std::vector<uint8_t> atblAsset(const Atbl& table) {
    const uint32_t header = 20;
    const uint32_t filesAt = header + 4 * uint32_t(table.raws.size());
    const uint32_t statesAt = filesAt + 32 * uint32_t(table.files.size());
    // With one raw, one file of one cell and one state, files start at 24, states at 56, the index
    // array at 84 and the effects at 88.
    uint32_t at = statesAt + 28 * uint32_t(table.states.size());
    // Index arrays, then each state's effects, after the records.
    std::vector<uint32_t> indexAt, effectsAt;
    for (const AtblFile& f : table.files) {
        indexAt.push_back(at);
        at += 4 * uint32_t(f.raws.size());
    }
    for (const AtblState& s : table.states) {
        effectsAt.push_back(at);
        // An effect takes 24 bytes plus its words, so a sound with six words takes 48.
        for (const AtblEffect& e : s.effects) at += 24 + 4 * uint32_t(e.words.size());
    }
    objwrite::Bytes out;
    out.u32(0).u32(uint32_t(table.raws.size())).u32(uint32_t(table.files.size()))
        .u32(uint32_t(table.states.size())).u32(table.selector);
    for (uint32_t id : table.raws) out.u32(id);
    for (size_t i = 0; i < table.files.size(); ++i) {
        const AtblFile& f = table.files[i];
        out.u32(f.flags).f32(f.duration).f32(f.timeOffset).u16(f.columns).u16(f.rows).u32(indexAt[i]);
        // Fills the file record up to the 32 bytes counted for it in statesAt.
        out.u32(0).u32(0).u32(0);
    }
    for (size_t i = 0; i < table.states.size(); ++i) {
        const AtblState& s = table.states[i];
        // A state without effects still gets an offset, the place where the next state's effects
        // begin; its count of 0 marks it as empty.
        out.u32(s.id).u32(s.file).u32(uint32_t(s.effects.size())).u32(effectsAt[i]).f32(s.speed).u32(s.subId)
            .u32(s.subCount);
    }
    for (const AtblFile& f : table.files)
        for (uint32_t r : f.raws) out.u32(r);
    for (const AtblState& s : table.states) {
        for (const AtblEffect& e : s.effects) {
            out.u32(0).f32(e.start).f32(e.end).u32(e.flags).u32(e.type).u32(4 * uint32_t(e.words.size()));
            for (uint32_t w : e.words) out.u32(w);
        }
    }
    return out.data();
}

}  // namespace animwrite
