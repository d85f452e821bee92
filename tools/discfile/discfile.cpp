// discfile DISCDIR SOURCE [NAME]: puts a plain file (the settings file, say)
// on a disc folder as NAME (SOURCE's own file name unless given). NAME may
// name sub-folders but never leads out of DISCDIR.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "sdk/host/option_parser.h"
#include "tools/common/disc_manifest.h"
#include "tools/common/tool_files.h"

namespace {
namespace fs = std::filesystem;

// True when `path` resolves inside `root`, links on the way included.
bool staysInside(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(root, ec);
    if (ec) return false;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto rel = p.lexically_relative(r);
    return !rel.empty() && *rel.begin() != "..";
}
}  // namespace

int main(int argc, char** argv) {
    OptionParser options("discfile", "DISCDIR SOURCE [NAME]",
                         "copies SOURCE onto the disc folder DISCDIR as NAME (default: SOURCE's file name);\n"
                         "NAME may hold sub-folders ('/'), never '..' or an absolute path");
    if (int status = options.parse(argc, argv, 2, 3); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    const fs::path disc = args[0];
    const std::string name = args.size() == 3 ? args[2] : fs::path(args[1]).filename().string();
    if (!disctool::InsideDisc(name)) return options.misuse("'" + name + "' is not a name inside the disc");
    std::error_code ec;
    if (!fs::is_directory(disc, ec)) {
        std::fprintf(stderr, "discfile: %s: is not a folder\n", args[0].c_str());
        return 1;
    }
    const fs::path target = disc / name;
    if (!staysInside(disc, target)) {
        std::fprintf(stderr, "discfile: %s leads out of %s\n", name.c_str(), args[0].c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!toolfiles::ReadInput(args[1], disctool::kMaxDiscFileBytes, &bytes, &why) ||
        !toolfiles::PrepareOutputDir(target.parent_path().string(), &why) ||
        !toolfiles::WriteOutput(target.string(), bytes, &why)) {
        std::fprintf(stderr, "discfile: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
