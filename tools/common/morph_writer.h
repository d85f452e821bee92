#pragma once
// Writers for the morph assets: target blocks (quantised vertex positions and
// normals of one model's morph targets) and morph sequences (keys naming a
// model and up to four targets with weights). Both are big-endian;
// docs/model-assets.md gives the layouts.
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/rw/rw_types.h"

namespace morphtool {

// Weights are 16-bit fixed point: this value is a weight of 1.
inline constexpr int kWeightOne = 16384;

struct Target {
    std::vector<RwV3d> positions;
    std::vector<RwV3d> normals;  // empty, or one a position
};

// A block of targets that all have the same vertex count (and all or none
// normals); the scale is chosen to use the 16-bit range. Empty on a mismatch.
std::vector<uint8_t> WriteTargetBlock(const std::vector<Target>& targets, float* scaleOut = nullptr);

struct SeqModel {
    std::string model, block;  // asset names; their hashes are written
};

struct SeqKey {
    float time = 0;
    uint32_t model = 0;
    int32_t targets[4] = {-1, -1, -1, -1};
    float start[4] = {};  // weights at the key's start (1 = a whole target)
    float end[4] = {};    // and at its end
};

// Keys in ascending time; each key's rate is 1 / (next time - its time), the
// last key's 0. The marker word carries the names-follow flag, so the model
// and block names always follow the table.
std::vector<uint8_t> WriteSequence(const std::vector<SeqModel>& models, const std::vector<SeqKey>& keys);

}  // namespace morphtool
