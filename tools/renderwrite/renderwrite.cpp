// renderwrite DESCRIPTION OUTDIR [LAYER]: writes the light kits, blob-shadow
// tables and cutscenes a description names (docs/rendering.md), one file
// each, and OUTDIR/render.manifest with the package manifest lines for them.
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/host/option_parser.h"
#include "tools/common/render_writer.h"
#include "tools/common/tool_files.h"

int main(int argc, char** argv) {
    OptionParser options("renderwrite", "DESCRIPTION OUTDIR [LAYER]",
                         "writes the light kits, shadow tables and cutscenes of a description\n"
                         "(docs/rendering.md) and OUTDIR/render.manifest for pkgbuild (layer DEFAULT\n"
                         "unless given)");
    if (int status = options.parse(argc, argv, 2, 3); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    std::string text, why;
    std::vector<renderwrite::RenderAsset> assets;
    if (!toolfiles::ReadInputText(args[0], toolfiles::kMaxTextBytes, &text, &why) ||
        !toolfiles::PrepareOutputDir(args[1], &why)) {
        std::fprintf(stderr, "renderwrite: %s\n", why.c_str());
        return 1;
    }
    if (!renderwrite::ParseRenderAssets(text, &assets, &why)) {
        std::fprintf(stderr, "renderwrite: %s: %s\n", args[0].c_str(), why.c_str());
        return 1;
    }
    for (const renderwrite::RenderAsset& a : assets)
        if (!toolfiles::WriteOutput(args[1] + "/" + a.fileName(), a.bytes, &why)) {
            std::fprintf(stderr, "renderwrite: %s\n", why.c_str());
            return 1;
        }
    const std::string manifest = renderwrite::ManifestLines(assets, args.size() == 3 ? args[2] : "DEFAULT");
    if (!toolfiles::WriteOutput(args[1] + "/render.manifest", manifest, &why)) {
        std::fprintf(stderr, "renderwrite: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
