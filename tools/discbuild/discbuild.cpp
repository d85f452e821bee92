// discbuild MANIFEST DISCDIR: writes the disc folder a disc manifest lists,
// its packages built from their package manifests and its plain files
// copied (docs/disc-manifest.md).
#include <cstdio>
#include <filesystem>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/disc_manifest.h"
#include "tools/common/tool_files.h"

// Reads the manifest, parses it into entries, then builds the disc folder from them. The steps
// share one error string, and the first failure ends the run with 1.
int main(int argc, char** argv) {
    OptionParser options("discbuild", "MANIFEST DISCDIR",
                         "Writes into the folder DISCDIR the packages and files the disc manifest MANIFEST lists\n"
                         "(docs/disc-manifest.md); sources are found beside the manifest.");
    if (int status = options.parse(argc, argv, 2, 2); status >= 0) return status;
    const std::string manifest = options.arguments()[0], disc = options.arguments()[1];
    std::string text, error;
    if (!toolfiles::ReadDescription(manifest, &text, &error)) {
        std::fprintf(stderr, "discbuild: %s\n", error.c_str());
        return 1;
    }
    std::vector<disctool::DiscEntry> entries;
    // A bare file name such as disc.manifest has an empty parent path, which is replaced by "."
    // below so that sources are looked up in the current folder.
    const std::string base = std::filesystem::path(manifest).parent_path().string();
    // The || stops at the first failure, so BuildDisc runs only on a fully parsed list.
    if (!disctool::ParseDiscManifest(text, base.empty() ? "." : base, &entries, &error) ||
        !disctool::BuildDisc(entries, disc, &error)) {
        std::fprintf(stderr, "discbuild: %s: %s\n", manifest.c_str(), error.c_str());
        return 1;
    }
    std::printf("discbuild: wrote %zu entries into %s\n", entries.size(), disc.c_str());
    return 0;
}
