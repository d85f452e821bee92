// viewwrite DESCRIPTION OUTDIR [LAYER]: writes the level-of-detail tables and
// fly-through paths a description names (docs/view-assets.md), one file each,
// and OUTDIR/view.manifest with the package manifest lines for them.
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/host/option_parser.h"
#include "tools/common/tool_files.h"
#include "tools/common/view_writer.h"

// Carries the description through memory as text, then as assets, and writes the manifest only
// after the last asset file succeeds. The first failure ends the run with status 1, leaving files
// already written in place.
int main(int argc, char** argv) {
    OptionParser options("viewwrite", "DESCRIPTION OUTDIR [LAYER]",
                         "writes the level-of-detail tables and fly-through paths of a description\n"
                         "(docs/view-assets.md) and OUTDIR/view.manifest for pkgbuild (layer DEFAULT\n"
                         "unless given)");
    // A negative status means carry on; zero or above is the exit code, so zero also ends the run
    // here. Past this line args holds two or three entries.
    if (int status = options.parse(argc, argv, 2, 3); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    std::string text, why;
    std::vector<viewwrite::ViewAsset> assets;
    // The || skips preparing the directory when reading fails, so why holds the message of the
    // step that failed.
    if (!toolfiles::ReadDescription(args[0], &text, &why) ||
        !toolfiles::PrepareOutputDir(args[1], &why)) {
        std::fprintf(stderr, "viewwrite: %s\n", why.c_str());
        return 1;
    }
    if (!viewwrite::ParseViewAssets(text, &assets, &why)) {
        std::fprintf(stderr, "viewwrite: %s: %s\n", args[0].c_str(), why.c_str());
        return 1;
    }
    for (const viewwrite::ViewAsset& a : assets)
        if (!toolfiles::WriteOutput(args[1] + "/" + a.fileName(), a.bytes, &why)) {
            std::fprintf(stderr, "viewwrite: %s\n", why.c_str());
            return 1;
        }
    // args[2] exists only when the size is 3, so the size test must guard it.
    const std::string manifest = viewwrite::ManifestLines(assets, args.size() == 3 ? args[2] : "DEFAULT");
    if (!toolfiles::WriteOutput(args[1] + "/view.manifest", manifest, &why)) {
        std::fprintf(stderr, "viewwrite: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
