// discfile DISCDIR SOURCE [NAME]: puts a plain file (the settings file, say)
// on a disc folder as NAME (SOURCE's own file name unless given). NAME may
// name sub-folders but never leads out of DISCDIR.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "sdk/host/option_parser.h"

namespace {
namespace fs = std::filesystem;

// A relative path of plain components: no root, no "." or "..", no empty part.
bool insideName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    size_t at = 0;
    while (at <= name.size()) {
        size_t slash = name.find('/', at);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(at, slash - at);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) return false;
        at = slash + 1;
    }
    return true;
}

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
    const fs::path disc = args[0], source = args[1];
    const std::string name = args.size() == 3 ? args[2] : source.filename().string();
    if (!insideName(name)) return options.misuse("'" + name + "' is not a name inside the disc");
    std::error_code ec;
    if (!fs::is_directory(disc, ec)) {
        std::fprintf(stderr, "discfile: %s is not a folder\n", args[0].c_str());
        return 1;
    }
    if (!fs::is_regular_file(source, ec)) {
        std::fprintf(stderr, "discfile: %s is not a plain file\n", args[1].c_str());
        return 1;
    }
    const fs::path target = disc / name;
    if (!staysInside(disc, target)) {
        std::fprintf(stderr, "discfile: %s leads out of %s\n", name.c_str(), args[0].c_str());
        return 1;
    }
    fs::create_directories(target.parent_path(), ec);
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (in.bad() || !out) {
        std::fprintf(stderr, "discfile: cannot copy %s to %s\n", args[1].c_str(), target.c_str());
        return 1;
    }
    return 0;
}
