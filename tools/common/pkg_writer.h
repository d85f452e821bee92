#pragma once
// Writes package files in the engine's chunked big-endian format from an
// in-memory description. Used by the pkgbuild tool, the tests, the fuzz seeds
// and the benchmark.

#include <cstdint>
#include <string>
#include <vector>

namespace pkgtool {

// The reader holds file offsets and sizes as signed 32-bit numbers: no
// package, and so no asset, is larger than this.
inline constexpr uint64_t kMaxPackageBytes = 0x7FFFF800;

struct AssetSpec {
    uint32_t id = 0;
    uint32_t type = 0;            // four-character code
    std::vector<uint8_t> data;    // empty: the asset has size 0
    uint32_t align = 1;           // alignment of its data relative to the layer start
    uint32_t flags = 0;
    std::string name;             // debug record only
    std::string source;           // debug record only
};

struct LayerSpec {
    uint32_t type = 0;
    std::vector<uint32_t> assets; // indices into PackageSpec::assets, in data order
};

struct PackageSpec {
    uint32_t subVersion = 2;
    uint32_t clientVersion = 0xA000F;
    uint32_t compatVersion = 1;
    bool writeCompat = true;      // false: an 8-byte "PVER"
    uint32_t flags = 0;
    uint32_t created = 0;
    uint32_t modified = 0;
    std::string createdText = "";
    uint32_t platformId = 0;
    std::string platformTexts[4] = {"HOST", "NTSC", "US", "Demo"};
    bool debugRecords = true;     // "ADBG" and "LDBG" children
    std::vector<AssetSpec> assets;
    std::vector<LayerSpec> layers;
};

// Where the writer put an asset's bytes (absolute file offsets).
struct AssetPlacement {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t plus = 0;
};

struct WriteResult {
    std::vector<uint8_t> bytes;
    std::vector<AssetPlacement> placement; // one per PackageSpec::assets entry
    std::string error;                     // empty on success
};

WriteResult WritePackage(const PackageSpec& spec);

// Writes the file; false with "PATH: reason" when it cannot be written whole.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// Layers in which an empty asset comes first would place nothing; the writer
// moves such assets behind the first one with data. Exposed for the tools.
std::vector<uint32_t> OrderLayerAssets(const PackageSpec& spec, const LayerSpec& layer);

} // namespace pkgtool
