#pragma once
// Writes the view assets: level-of-detail tables ("LODT", big-endian) and
// fly-through camera paths ("FLY ", whose words are little-endian), and reads
// the text that describes them (docs/view-assets.md).
#include <cstdint>
#include <string>
#include <vector>

namespace viewwrite {

struct LODTable {
    uint32_t baseModel = 0;
    float noRenderDist = 0;
    uint32_t lodModel[3] = {0, 0, 0};  // 0 for none
    float lodDist[3] = {0, 0, 0};
};

// The table count, then 32 bytes per table.
std::vector<uint8_t> lodAsset(const std::vector<LODTable>& tables);

// One key of a path, as the camera sees it: its right, up and view axes and
// its position. The record stores right and at negated.
struct FlyKey {
    float right[3] = {1, 0, 0};
    float up[3] = {0, 1, 0};
    float at[3] = {0, 0, 1};
    float pos[3] = {0, 0, 0};
};

// 64 bytes per key, numbered from 0, little-endian.
std::vector<uint8_t> flyAsset(const std::vector<FlyKey>& keys);

// The key of a camera at pos looking at target, upright.
FlyKey lookAt(const float pos[3], const float target[3]);

struct ViewAsset {
    std::string name;  // package asset name; the file is NAME.lodt or NAME.fly
    std::string type;  // "LODT" or "FLY"
    std::vector<uint8_t> bytes;
    std::string fileName() const;
};

// On failure returns false and sets error to "line N: reason".
bool ParseViewAssets(const std::string& text, std::vector<ViewAsset>* out, std::string* error);

// pkgbuild asset lines for the assets, their files beside the manifest.
std::string ManifestLines(const std::vector<ViewAsset>& assets, const std::string& layer);

}  // namespace viewwrite
