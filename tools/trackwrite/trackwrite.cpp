// trackwrite DESCRIPTION OUTDIR [LAYER]: writes the jaw-track and curve assets
// a description names (docs/tracks.md), one NAME.jaw or NAME.crv file each, and
// OUTDIR/tracks.manifest with the package manifest lines for them.
#include "sdk/host/option_parser.h"
#include "tools/common/tool_files.h"
#include "tools/common/track_writer.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    OptionParser options("trackwrite", "DESCRIPTION OUTDIR [LAYER]",
                         "writes the jaw tracks and curves of a description (docs/tracks.md) and\n"
                         "OUTDIR/tracks.manifest for pkgbuild (layer DEFAULT unless given)");
    if (int status = options.parse(argc, argv, 2, 3); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    const std::string& description = args[0];
    const std::string& outDir = args[1];
    std::string text, error;
    if (!toolfiles::ReadDescription(description, &text, &error)) {
        std::fprintf(stderr, "trackwrite: %s\n", error.c_str());
        return 1;
    }
    std::vector<trackwrite::TrackAsset> assets;
    if (!trackwrite::ParseTracks(text, &assets, &error)) {
        std::fprintf(stderr, "trackwrite: %s: %s\n", description.c_str(), error.c_str());
        return 1;
    }
    if (!toolfiles::PrepareOutputDir(outDir, &error)) {
        std::fprintf(stderr, "trackwrite: %s\n", error.c_str());
        return 1;
    }
    // The parser lets only plain names through, so each file stays in OUTDIR.
    for (const trackwrite::TrackAsset& a : assets)
        if (!toolfiles::WriteOutput(outDir + "/" + a.fileName(), a.bytes, &error)) {
            std::fprintf(stderr, "trackwrite: %s\n", error.c_str());
            return 1;
        }
    const std::string manifest = trackwrite::ManifestLines(assets, args.size() == 3 ? args[2] : "DEFAULT");
    if (!toolfiles::WriteOutput(outDir + "/tracks.manifest", manifest, &error)) {
        std::fprintf(stderr, "trackwrite: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
