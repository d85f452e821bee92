// pkgbuild MANIFEST OUTPUT: writes a package file from a text manifest.
#include "tools/common/pkg_manifest.h"
#include "tools/common/pkg_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("usage: pkgbuild MANIFEST OUTPUT\n  writes a package from a text manifest (docs/package-tools.md)");
        return 0;
    }
    if (argc != 3) {
        std::fputs("usage: pkgbuild MANIFEST OUTPUT\n", stderr);
        return 2;
    }
    std::ifstream f(argv[1]);
    if (!f) {
        std::fprintf(stderr, "pkgbuild: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << f.rdbuf();
    std::string manifest = argv[1];
    size_t slash = manifest.find_last_of('/');
    std::string baseDir = slash == std::string::npos ? "." : manifest.substr(0, slash);

    pkgtool::PackageSpec spec;
    std::string error;
    if (!pkgtool::ParseManifest(text.str(), baseDir, &spec, &error)) {
        std::fprintf(stderr, "pkgbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    pkgtool::WriteResult res = pkgtool::WritePackage(spec);
    if (!res.error.empty()) {
        std::fprintf(stderr, "pkgbuild: %s: %s\n", argv[1], res.error.c_str());
        return 1;
    }
    if (!pkgtool::WriteFileBytes(argv[2], res.bytes, &error)) {
        std::fprintf(stderr, "pkgbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
