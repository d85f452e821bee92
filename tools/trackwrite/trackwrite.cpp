// trackwrite DESCRIPTION OUTDIR [LAYER]: writes the jaw-track and curve assets
// a description names (docs/tracks.md), one NAME.jaw or NAME.crv file each, and
// OUTDIR/tracks.manifest with the package manifest lines for them.
#include "sdk/host/option_parser.h"
#include "tools/common/track_writer.h"

#include <cstdio>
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
}  // namespace

int main(int argc, char** argv) {
    OptionParser options("trackwrite", "DESCRIPTION OUTDIR [LAYER]",
                         "writes the jaw tracks and curves of a description (docs/tracks.md) and\n"
                         "OUTDIR/tracks.manifest for pkgbuild (layer DEFAULT unless given)");
    if (int status = options.parse(argc, argv, 2, 3); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    const std::string description = args[0];
    std::ifstream in(description);
    if (!in || std::filesystem::is_directory(description)) {
        std::fprintf(stderr, "trackwrite: cannot read %s\n", description.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<trackwrite::TrackAsset> assets;
    std::string error;
    if (!trackwrite::ParseTracks(text.str(), &assets, &error)) {
        std::fprintf(stderr, "trackwrite: %s: %s\n", description.c_str(), error.c_str());
        return 1;
    }
    const std::filesystem::path outDir = args[1];
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    for (const trackwrite::TrackAsset& a : assets) {
        const std::filesystem::path path = outDir / a.fileName();
        if (!writeFile(path, a.bytes.data(), a.bytes.size())) {
            std::fprintf(stderr, "trackwrite: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const std::string manifest = trackwrite::ManifestLines(assets, args.size() == 3 ? args[2] : "DEFAULT");
    const std::filesystem::path path = outDir / "tracks.manifest";
    if (!writeFile(path, manifest.data(), manifest.size())) {
        std::fprintf(stderr, "trackwrite: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
