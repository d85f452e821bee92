#pragma once
// Writes the sampled-value assets as they lie on the disc (big-endian): jaw
// tracks ("JAW ") and curves ("CRV "), and reads the text that describes them
// (docs/tracks.md).

#include <cstdint>
#include <string>
#include <vector>

namespace trackwrite {

struct JawTrack {
    uint32_t soundId = 0;
    std::vector<uint8_t> samples;  // mouth opening at 60 samples a second
};

// Entry count, one entry per track in order, then the tracks, each starting
// on a 4-byte boundary.
std::vector<uint8_t> jawAsset(const std::vector<JawTrack>& tracks);

// Mode 0 clamp, 1 repeat, 2 ping-pong; `interval` seconds between samples.
std::vector<uint8_t> curveAsset(uint32_t mode, float interval, const std::vector<float>& samples);

struct TrackAsset {
    std::string name;  // package asset name; the file is NAME.jaw or NAME.crv
    std::string type;  // "JAW" or "CRV"
    std::vector<uint8_t> bytes;
    std::string fileName() const;
};

// On failure returns false and sets error to "line N: reason".
bool ParseTracks(const std::string& text, std::vector<TrackAsset>* out, std::string* error);

// pkgbuild asset lines for the assets, their files beside the manifest.
std::string ManifestLines(const std::vector<TrackAsset>& assets, const std::string& layer);

}  // namespace trackwrite
