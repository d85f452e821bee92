#pragma once
// Writers for skinned key-frame animations ("SKB1", docs/animation-assets.md)
// and animation-table assets ("ATBL"), as they lie in the packages
// (big-endian).

#include <cstdint>
#include <string>
#include <vector>

namespace animwrite {

struct BoneKey {
    float time = 0;
    float quat[4] = {0, 0, 0, 1};  // x, y, z, w
    float tran[3] = {0, 0, 0};
};

// Keys per bone (bone 0 the root), each bone's keys in time order. The time
// table is every key time; each bone is held at its first key from the
// first time and at its last key to the last time. With a single time the
// animation is a still pose.
struct SkbAnim {
    uint32_t flags = 0;
    std::vector<std::vector<BoneKey>> bones;
};

// The data, or empty with error set (no bones, more than 65, a bone without
// keys, times out of order or not numbers, too many keys or times).
std::vector<uint8_t> skbAnimation(const SkbAnim& anim, std::string* error);

struct AtblEffect {
    float start = 0, end = 0;
    uint32_t flags = 0;
    uint32_t type = 0;             // 0 none, 1 sound
    std::vector<uint32_t> words;   // user data, written big-endian
};

struct AtblFile {
    uint32_t flags = 0;
    float duration = 0, timeOffset = -1;  // a negative offset keeps the raw length
    uint16_t columns = 1, rows = 1;
    std::vector<uint32_t> raws;  // columns x rows indices into the raw list, row by row
};

struct AtblState {
    uint32_t id = 0;  // name hash
    uint32_t file = 0;
    float speed = 1;
    uint32_t subId = 0, subCount = 0;
    std::vector<AtblEffect> effects;
};

struct Atbl {
    uint32_t selector = 0;        // builder slot below 48, else a builder name's hash
    std::vector<uint32_t> raws;   // asset ids of "ANIM" and "MPHT" data
    std::vector<AtblFile> files;
    std::vector<AtblState> states;
};

std::vector<uint8_t> atblAsset(const Atbl& table);

// A sound effect's user data: sound id, volume, pitch, priority, flags, radius.
std::vector<uint32_t> soundEffectWords(uint32_t soundId, float vol, float pitch, uint32_t priority, uint32_t flags,
                                       float radius);

}  // namespace animwrite
