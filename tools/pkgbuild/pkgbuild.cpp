// pkgbuild MANIFEST OUTPUT: writes a package file from a text manifest.
#include "sdk/host/option_parser.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/pkg_writer.h"
#include "tools/common/tool_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    OptionParser options("pkgbuild", "MANIFEST OUTPUT",
                         "Writes the package OUTPUT from the text manifest MANIFEST (docs/package-tools.md);\n"
                         "source files are found beside the manifest.");
    if (int status = options.parse(argc, argv, 2, 2); status >= 0) return status;
    const std::string manifest = options.arguments()[0], output = options.arguments()[1];
    std::string text, error;
    if (!toolfiles::ReadInputText(manifest, toolfiles::kMaxTextBytes, &text, &error)) {
        std::fprintf(stderr, "pkgbuild: %s\n", error.c_str());
        return 1;
    }
    size_t slash = manifest.find_last_of('/');
    std::string baseDir = slash == std::string::npos ? "." : slash == 0 ? "/" : manifest.substr(0, slash);

    pkgtool::PackageSpec spec;
    if (!pkgtool::ParseManifest(text, baseDir, &spec, &error)) {
        std::fprintf(stderr, "pkgbuild: %s: %s\n", manifest.c_str(), error.c_str());
        return 1;
    }
    pkgtool::WriteResult res = pkgtool::WritePackage(spec);
    if (!res.error.empty()) {
        std::fprintf(stderr, "pkgbuild: %s: %s\n", manifest.c_str(), res.error.c_str());
        return 1;
    }
    if (!pkgtool::WriteFileBytes(output, res.bytes, &error)) {
        std::fprintf(stderr, "pkgbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
