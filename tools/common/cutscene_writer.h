#pragma once
// Writes cutscenes as they lie in the packages (big-endian): the cutscene
// table ("CTOC") and each cutscene's stream ("CSN "), see docs/rendering.md.
#include <cstdint>
#include <vector>

namespace renderwrite {

struct CutsceneData {
    uint32_t type = 1;  // 1 model (a clump stream), 6 raw data
    uint32_t assetId = 0;
    uint32_t flags = 0;  // 0x40000000 no shadow, 0x20000000 merge the first two bones
    std::vector<uint8_t> payload;
};

struct CutsceneItem {
    uint32_t type = 0;  // 2 animation, 3 camera, 4 morph, 5 audio, 7 joint deltas
    uint32_t id = 0;
    std::vector<uint8_t> data;
};

struct CutsceneChunk {
    float start = 0, end = 0;
    std::vector<CutsceneItem> items;
};

struct CutsceneVisibility {
    uint16_t model = 0, atomic = 0, first = 0, last = 0;
    std::vector<bool> shown;  // one a frame from first to last
};

struct CutsceneBreak {
    float time = 0;
    uint32_t index = 0xFFFFFFFF;  // a model index, or the camera
};

struct Cutscene {
    uint32_t assetId = 0;
    std::vector<CutsceneData> data;
    std::vector<CutsceneChunk> chunks;
    std::vector<CutsceneVisibility> visibility;
    std::vector<CutsceneBreak> breaks;
};

struct CameraKey {
    uint32_t frame = 0;
    float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, at[3] = {0, 0, 1};
    float pos[3] = {0, 0, 0};
    float aperture = 1, focal = 35;
};

// The header with its arrays, as the table holds it and the stream begins.
std::vector<uint8_t> cutsceneHeader(const Cutscene& cs);
// The 'CSN ' asset: the header, each data entry's payload and each chunk,
// every part padded to 2048 bytes.
std::vector<uint8_t> cutsceneStream(const Cutscene& cs);
// The 'CTOC' asset: a count and the headers.
std::vector<uint8_t> cutsceneTable(const std::vector<Cutscene>& all);

std::vector<uint8_t> cameraItemData(const std::vector<CameraKey>& keys);
// The animation item: the last bone whose translation may move into the
// model frame, the frame's translation and an 'SKB1' animation.
std::vector<uint8_t> animItemData(uint32_t rootIndex, const float translate[3], const std::vector<uint8_t>& skb1);
// Morph keys (cutscene times), vertex ranges {first, count} and the
// morph-target block (targets: V x 3 signed 16-bit values each, scale).
std::vector<uint8_t> morphItemData(const std::vector<float>& times, const std::vector<std::pair<uint32_t, uint32_t>>& ranges,
                                   const std::vector<std::vector<int16_t>>& targets, float scale);

// One shape of a joint-delta item: vertex ranges {first, count} and their
// values, three a vertex: 16-bit times the scale, or floats when it is 0.
struct JDeltaShape {
    float scale = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    std::vector<float> values;
};
// Joint deltas: key times, per key one weight per delta shape, then the
// base shape and the delta shapes.
std::vector<uint8_t> jdeltaItemData(const std::vector<float>& times, const std::vector<std::vector<float>>& weights,
                                    const JDeltaShape& base, const std::vector<JDeltaShape>& deltas);

}  // namespace renderwrite
