// objwrite SCENE OUTDIR [LAYER]: writes the object assets a scene description
// names, one NAME.obj file each, and OUTDIR/objects.manifest with the package
// manifest lines for them.
#include "sdk/host/option_parser.h"
#include "tools/common/objasset_scene.h"
#include "tools/common/tool_files.h"

#include <cstdio>
#include <string>

// Reads a scene description, parses it completely into assets held in memory, then writes one file
// per asset and a manifest. The output folder is not touched until the whole scene has parsed. The
// manifest goes last, so a failed asset write ends the run before a new manifest can list it.
int main(int argc, char** argv) {
    OptionParser options("objwrite", "SCENE OUTDIR [LAYER]",
                         "Writes the object assets of the scene description SCENE (docs/object-assets.md) into\n"
                         "OUTDIR, one NAME.obj each, and OUTDIR/objects.manifest for pkgbuild (layer LAYER,\n"
                         "DEFAULT unless given).");
    if (int status = options.parse(argc, argv, 2, 3); status >= 0) return status;
    const auto& args = options.arguments();
    const std::string scene = args[0], outDir = args[1], layer = args.size() > 2 ? args[2] : "DEFAULT";
    std::string text, error;
    if (!toolfiles::ReadDescription(scene, &text, &error)) {
        std::fprintf(stderr, "objwrite: %s\n", error.c_str());
        return 1;
    }
    std::vector<objwrite::SceneAsset> assets;
    if (!objwrite::ParseScene(text, &assets, &error)) {
        // ParseScene is given only the text, so the scene's path is added to its message here.
        std::fprintf(stderr, "objwrite: %s: %s\n", scene.c_str(), error.c_str());
        return 1;
    }
    if (!toolfiles::PrepareOutputDir(outDir, &error)) {
        std::fprintf(stderr, "objwrite: %s\n", error.c_str());
        return 1;
    }
    // The asset's name becomes the file name as it stands, and the first failed write stops the
    // loop.
    for (const objwrite::SceneAsset& a : assets)
        if (!toolfiles::WriteOutput(outDir + "/" + a.name + ".obj", a.bytes, &error)) {
            std::fprintf(stderr, "objwrite: %s\n", error.c_str());
            return 1;
        }
    // One layer name is passed for the whole set of assets.
    if (!toolfiles::WriteOutput(outDir + "/objects.manifest", objwrite::ManifestLines(assets, layer), &error)) {
        std::fprintf(stderr, "objwrite: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
