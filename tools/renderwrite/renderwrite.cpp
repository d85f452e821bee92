// renderwrite DESCRIPTION OUTDIR [LAYER]: writes the light kits, blob-shadow
// tables and cutscenes a description names (docs/rendering.md), one file
// each, and OUTDIR/render.manifest with the package manifest lines for them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sdk/host/option_parser.h"
#include "tools/common/render_writer.h"
#include "tools/common/tool_files.h"

namespace {
// Turns one description file into a folder of render assets plus a manifest that lists them. The
// description is read as text, parsed into a list of named byte blocks, and each block is written
// under its own file name. sDescriptionDir links main to readBeside: the parser calls readBeside
// back for files the description mentions, so the folder has to be set before parsing starts. The
// first failure ends the run with status 1, and the manifest is written last.
std::string sDescriptionDir;

// Files a description names lie beside it; a name cannot climb out.
bool readBeside(const std::string& name, std::vector<uint8_t>* out, std::string* why) {
    // Two dots are refused anywhere in the name, so "a..b" is turned down as well as "../b".
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/') {
        *why = "names a file outside the description's folder";
        return false;
    }
    // With a bare "kit.txt" as DESCRIPTION the parent path is empty; prefixing "/" then would
    // point at the root folder, so the name is used alone.
    const std::string path = sDescriptionDir.empty() ? name : sDescriptionDir + "/" + name;
    return toolfiles::ReadInput(path, 64u << 20, out, why);
}
}  // namespace

int main(int argc, char** argv) {
    OptionParser options("renderwrite", "DESCRIPTION OUTDIR [LAYER]",
                         "writes the light kits, shadow tables and cutscenes of a description\n"
                         "(docs/rendering.md) and OUTDIR/render.manifest for pkgbuild (layer DEFAULT\n"
                         "unless given)");
    if (int status = options.parse(argc, argv, 2, 3); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    std::string text, why;
    std::vector<renderwrite::RenderAsset> assets;
    if (!toolfiles::ReadDescription(args[0], &text, &why) ||
        !toolfiles::PrepareOutputDir(args[1], &why)) {
        std::fprintf(stderr, "renderwrite: %s\n", why.c_str());
        return 1;
    }
    sDescriptionDir = std::filesystem::path(args[0]).parent_path().string();
    if (!renderwrite::ParseRenderAssets(text, &assets, &why, readBeside)) {
        std::fprintf(stderr, "renderwrite: %s: %s\n", args[0].c_str(), why.c_str());
        return 1;
    }
    for (const renderwrite::RenderAsset& a : assets)
        if (!toolfiles::WriteOutput(args[1] + "/" + a.fileName(), a.bytes, &why)) {
            std::fprintf(stderr, "renderwrite: %s\n", why.c_str());
            return 1;
        }
    // The layer is the optional third argument; parse has already limited the count to two or
    // three, so args[2] is read only when it exists.
    const std::string manifest = renderwrite::ManifestLines(assets, args.size() == 3 ? args[2] : "DEFAULT");
    if (!toolfiles::WriteOutput(args[1] + "/render.manifest", manifest, &why)) {
        std::fprintf(stderr, "renderwrite: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
