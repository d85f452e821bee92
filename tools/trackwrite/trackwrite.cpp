// trackwrite DESCRIPTION OUTDIR [LAYER]: writes the jaw-track and curve assets
// a description names (docs/tracks.md), one NAME.jaw or NAME.crv file each, and
// OUTDIR/tracks.manifest with the package manifest lines for them.
#include "tools/common/track_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
bool writeFile(const std::filesystem::path& path, const void* data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(f);
}

constexpr const char* kUsage = "usage: trackwrite DESCRIPTION OUTDIR [LAYER]\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "%s"
            "  writes the jaw tracks and curves of a description (docs/tracks.md)\n"
            "  and OUTDIR/tracks.manifest for pkgbuild (layer DEFAULT unless given)\n",
            kUsage);
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in || std::filesystem::is_directory(argv[1])) {
        std::fprintf(stderr, "trackwrite: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<trackwrite::TrackAsset> assets;
    std::string error;
    if (!trackwrite::ParseTracks(text.str(), &assets, &error)) {
        std::fprintf(stderr, "trackwrite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path outDir = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    for (const trackwrite::TrackAsset& a : assets) {
        const std::filesystem::path path = outDir / a.fileName();
        if (!writeFile(path, a.bytes.data(), a.bytes.size())) {
            std::fprintf(stderr, "trackwrite: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const std::string manifest = trackwrite::ManifestLines(assets, argc == 4 ? argv[3] : "DEFAULT");
    const std::filesystem::path path = outDir / "tracks.manifest";
    if (!writeFile(path, manifest.data(), manifest.size())) {
        std::fprintf(stderr, "trackwrite: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
