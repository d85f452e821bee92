// objwrite SCENE OUTDIR [LAYER]: writes the object assets a scene description
// names, one NAME.obj file each, and OUTDIR/objects.manifest with the package
// manifest lines for them.
#include "tools/common/objasset_scene.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {
bool writeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream f(path, std::ios::binary);
    f.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(f);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts(
            "usage: objwrite SCENE OUTDIR [LAYER]\n"
            "  writes the object assets of a scene description (docs/object-assets.md)\n"
            "  and OUTDIR/objects.manifest for pkgbuild (layer DEFAULT unless given)");
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::fputs("usage: objwrite SCENE OUTDIR [LAYER]\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "objwrite: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<objwrite::SceneAsset> assets;
    std::string error;
    if (!objwrite::ParseScene(text.str(), &assets, &error)) {
        std::fprintf(stderr, "objwrite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string outDir = argv[2];
    for (const objwrite::SceneAsset& a : assets) {
        std::string path = outDir + "/" + a.name + ".obj";
        if (!writeFile(path, a.bytes.data(), a.bytes.size())) {
            std::fprintf(stderr, "objwrite: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::string manifest = objwrite::ManifestLines(assets, argc == 4 ? argv[3] : "DEFAULT");
    std::string path = outDir + "/objects.manifest";
    if (!writeFile(path, manifest.data(), manifest.size())) {
        std::fprintf(stderr, "objwrite: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
