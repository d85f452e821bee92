#pragma once
// Reads a text description of linked scene objects (docs/object-assets.md)
// into disc-ready object assets.

#include <cstdint>
#include <string>
#include <vector>

namespace objwrite {

struct SceneAsset {
    std::string name;  // package asset name (its hash is the id)
    std::string type;  // four-character asset type, e.g. "CNTR"
    std::vector<uint8_t> bytes;
};

// Parses the description. On failure returns false and sets error to
// "line N: reason".
bool ParseScene(const std::string& text, std::vector<SceneAsset>* out, std::string* error);

// The package manifest lines for the assets, each in its own file
// NAME.obj beside the manifest, all in one layer of the given type.
std::string ManifestLines(const std::vector<SceneAsset>& assets, const std::string& layer);

}  // namespace objwrite
