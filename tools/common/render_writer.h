#pragma once
// Writes the rendering assets as they lie on the disc (big-endian): light
// kits ("LKIT") and blob-shadow tables ("SHDW") (docs/render-assets.md).
#include <cstdint>
#include <string>
#include <vector>

namespace renderwrite {

// One light of a kit: type 1 ambient, 2 directional, 3 point, 4 soft spot.
// `at` is where the light shines, `pos` where it stands; the record keeps the
// frame's right and at rows negated, as the reader expects.
struct KitLight {
    uint32_t type = 1;
    float color[4] = {1, 1, 1, 1};
    float pos[3] = {0, 0, 0};
    float at[3] = {0, 0, 1};
    float radius = 0;
    float angle = 0;
};

std::vector<uint8_t> lightKitAsset(uint32_t tag, uint32_t group, const std::vector<KitLight>& lights);

struct ShadowEntry {
    uint32_t modelId = 0;
    uint32_t textureId = 0;
    uint32_t flags = 0;
};

std::vector<uint8_t> shadowTableAsset(const std::vector<ShadowEntry>& entries);

struct RenderAsset {
    std::string name;  // package asset name; the file is NAME with the type's extension
    std::string type;  // "LKIT", "SHDW", "CTOC" or "CSN"
    std::vector<uint8_t> bytes;
    std::string fileName() const;
};

// Reads the file a description line names (relative to the description's
// folder); false with the reason.
typedef bool (*RenderFileReader)(const std::string& name, std::vector<uint8_t>* out, std::string* why);

// Reads a description (docs/rendering.md); on failure returns false and sets
// error to "line N: reason". Cutscene lines read their files through `read`.
bool ParseRenderAssets(const std::string& text, std::vector<RenderAsset>* out, std::string* error,
                       RenderFileReader read = nullptr);

// pkgbuild asset lines for the assets, their files beside the manifest.
std::string ManifestLines(const std::vector<RenderAsset>& assets, const std::string& layer);

}  // namespace renderwrite
