// discfile DISCDIR SOURCE [NAME]: puts a plain file (the settings file, say)
// on a disc folder as NAME (SOURCE's own file name unless given). NAME may
// name sub-folders but never leads out of DISCDIR.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace {
namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: discfile DISCDIR SOURCE [NAME]\n";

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
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "%s"
            "  copies SOURCE onto the disc folder DISCDIR as NAME (default: SOURCE's file name);\n"
            "  NAME may hold sub-folders ('/'), never '..' or an absolute path\n",
            kUsage);
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path disc = argv[1], source = argv[2];
    const std::string name = argc == 4 ? argv[3] : source.filename().string();
    if (!insideName(name)) {
        std::fprintf(stderr, "discfile: '%s' is not a name inside the disc\n", name.c_str());
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(disc, ec)) {
        std::fprintf(stderr, "discfile: %s is not a folder\n", argv[1]);
        return 1;
    }
    if (!fs::is_regular_file(source, ec)) {
        std::fprintf(stderr, "discfile: %s is not a plain file\n", argv[2]);
        return 1;
    }
    const fs::path target = disc / name;
    if (!staysInside(disc, target)) {
        std::fprintf(stderr, "discfile: %s leads out of %s\n", name.c_str(), argv[1]);
        return 1;
    }
    fs::create_directories(target.parent_path(), ec);
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (in.bad() || !out) {
        std::fprintf(stderr, "discfile: cannot copy %s to %s\n", argv[2], target.c_str());
        return 1;
    }
    return 0;
}
