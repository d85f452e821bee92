/*
 * Reads a disc manifest into entries, then writes those entries into a folder. ParseDiscManifest
 * checks only the text and opens no file; it keeps the line numbers so that BuildDisc can name the
 * line when a source cannot be read. BuildDisc does not check paths again, so entries made by
 * other means must pass InsideDisc first. It works in list order and stops at the first failure,
 * leaving in place what it has written.
 */
#include "tools/common/disc_manifest.h"

#include <filesystem>
#include <set>
#include <sstream>

#include "tools/common/pkg_manifest.h"
#include "tools/common/pkg_writer.h"
#include "tools/common/tool_files.h"

namespace disctool {

namespace fs = std::filesystem;

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Looks at one component at a time: "a//b" fails on the empty part, "a/../b" on the dots. A
// backslash is refused because Windows takes it as a separator too.
bool InsideDisc(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(at, slash - at);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) return false;
        at = slash + 1;
    }
    return true;
}

bool ParseDiscManifest(const std::string& text, const std::string& baseDir, std::vector<DiscEntry>* out,
                       std::string* error) {
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> seen;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string kind, path, source, extra;
        // A blank or comment-only line has no first word; it is skipped but still counted, so
        // reported numbers match the text.
        if (!(words >> kind)) continue;
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (kind != "package" && kind != "file") return fail("'" + kind + "' is neither package nor file");
        if (!(words >> path >> source)) return fail(kind + " needs a disc path and a source");
        // Words end at white space, so neither path nor source can hold a blank; a third word is
        // an error.
        if (words >> extra) return fail("'" + extra + "' follows the source");
        if (!InsideDisc(path)) return fail("'" + path + "' is not a path inside the disc");
        // The lower-case copy serves the comparison only: "DATA/A.BIN" after "data/a.bin" is
        // refused, while the entry keeps its own spelling.
        std::string folded = path;
        for (char& c : folded) c = char(std::tolower(uint8_t(c)));
        // The disc compares names without case.
        if (!seen.insert(folded).second) return fail("'" + path + "' is on the disc already");
        const std::string from = fs::path(source).is_absolute() ? source : (fs::path(baseDir) / source).string();
        // Entries are appended, so `out` is not cleared first, and those before a bad line remain
        // in it on failure.
        out->push_back({kind == "package" ? DiscEntry::Package : DiscEntry::File, path, from, number});
    }
    return true;
}

bool BuildDisc(const std::vector<DiscEntry>& entries, const std::string& discDir, std::string* error) {
    if (!toolfiles::PrepareOutputDir(discDir, error)) return false;
    for (const DiscEntry& e : entries) {
        const std::string folder = folderOf(e.path);
        if (!folder.empty() && !toolfiles::PrepareOutputDir((fs::path(discDir) / folder).string(), error))
            return false;
        const std::string target = (fs::path(discDir) / e.path).string();
        std::string why;
        if (e.kind == DiscEntry::File) {
            std::vector<uint8_t> bytes;
            if (!toolfiles::ReadInput(e.source, kMaxDiscFileBytes, &bytes, &why) ||
                !toolfiles::WriteOutput(target, bytes, &why)) {
                *error = "line " + std::to_string(e.line) + ": " + why;
                return false;
            }
            continue;
        }
        std::string text;
        if (!toolfiles::ReadInputText(e.source, toolfiles::kMaxTextBytes, &text, &why)) {
            *error = "line " + std::to_string(e.line) + ": " + why;
            return false;
        }
        pkgtool::PackageSpec spec;
        // The package manifest gets its own folder as base, not the disc manifest's. A bare file
        // name has no parent path, hence the "." below.
        const std::string base = fs::path(e.source).parent_path().string();
        if (!pkgtool::ParseManifest(text, base.empty() ? "." : base, &spec, &why)) {
            *error = e.source + ": " + why;
            return false;
        }
        const pkgtool::WriteResult res = pkgtool::WritePackage(spec);
        if (!res.error.empty()) {
            *error = e.source + ": " + res.error;
            return false;
        }
        if (!toolfiles::WriteOutput(target, res.bytes, &why)) {
            *error = why;
            return false;
        }
    }
    return true;
}

}  // namespace disctool
