// pkgbuild MANIFEST OUTPUT: writes a package file from a text manifest.
#include "sdk/host/option_parser.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/pkg_writer.h"
#include "tools/common/scene_save_budget.h"
#include "tools/common/tool_files.h"

#include <cstdio>
#include <string>

namespace {
// Turns a text manifest into a package held in memory and writes the output only when every check
// before it has passed. readManifest serves both the main manifest and the optional companion, and
// folderOf gives it the folder that source files are looked up in. The companion only adds to the
// saved-state total; it is never written.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // "a/b/list.txt" gives "a/b", a bare "list.txt" gives "." and "/list.txt" gives "/", where
    // cutting at the slash would leave an empty string.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Reads and parses a manifest; false with the message printed.
bool readManifest(const std::string& manifest, pkgtool::PackageSpec* spec) {
    std::string text, error;
    if (!toolfiles::ReadDescription(manifest, &text, &error)) {
        std::fprintf(stderr, "pkgbuild: %s\n", error.c_str());
        return false;
    }
    if (!pkgtool::ParseManifest(text, folderOf(manifest), spec, &error)) {
        std::fprintf(stderr, "pkgbuild: %s: %s\n", manifest.c_str(), error.c_str());
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    OptionParser options("pkgbuild", "MANIFEST OUTPUT",
                         "Writes the package OUTPUT from the text manifest MANIFEST (docs/package-tools.md);\n"
                         "source files are found beside the manifest. A package whose persistent objects need\n"
                         "more saved state than a scene's block holds is refused.");
    std::string companion;
    options.text("--companion", "MANIFEST",
                 &companion, "the scene's other package (main or companion), whose objects share the saved state");
    if (int status = options.parse(argc, argv, 2, 2); status >= 0) return status;
    const std::string manifest = options.arguments()[0], output = options.arguments()[1];

    pkgtool::PackageSpec spec;
    if (!readManifest(manifest, &spec)) return 1;
    pkgtool::SaveBudget budget = pkgtool::SceneSaveBits(spec);
    // Both packages draw on one block of saved state, so a package that fits alone can still be
    // refused together with its companion.
    if (!companion.empty()) {
        pkgtool::PackageSpec other;
        if (!readManifest(companion, &other)) return 1;
        pkgtool::AddSceneSaveBits(other, &budget);
    }
    // An empty string means the total fits. The test comes before WritePackage, so a refused
    // package produces no output.
    if (std::string why = pkgtool::CheckSceneSaveBits(budget); !why.empty()) {
        std::fprintf(stderr, "pkgbuild: %s: %s\n", manifest.c_str(), why.c_str());
        return 1;
    }
    pkgtool::WriteResult res = pkgtool::WritePackage(spec);
    // The result carries its own error text; the bytes are used only when that is empty.
    if (!res.error.empty()) {
        std::fprintf(stderr, "pkgbuild: %s: %s\n", manifest.c_str(), res.error.c_str());
        return 1;
    }
    std::string error;
    if (!pkgtool::WriteFileBytes(output, res.bytes, &error)) {
        std::fprintf(stderr, "pkgbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
