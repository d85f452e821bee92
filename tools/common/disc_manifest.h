#pragma once
// The disc manifest: a text file listing what a disc folder holds, packages
// built from their package manifests and plain files copied as they are
// (docs/disc-manifest.md).
#include <cstdint>
#include <string>
#include <vector>

namespace disctool {

// A disc file is never larger than this (the console's discs hold 1.4 GB).
inline constexpr uint64_t kMaxDiscFileBytes = 1400ull << 20;

struct DiscEntry {
    enum Kind { Package, File } kind;
    std::string path;    // inside the disc, '/'-separated
    std::string source;  // the package manifest or the file, as found from the manifest's folder
    int line;
};

// Parses the manifest text; relative sources are taken from baseDir. False
// with "line N: reason" on the first bad line.
bool ParseDiscManifest(const std::string& text, const std::string& baseDir, std::vector<DiscEntry>* out,
                       std::string* error);

// Whether a path may name a file inside the disc: relative, '/'-separated
// plain components, none empty, "." or "..".
bool InsideDisc(const std::string& path);

// Writes every entry into the disc folder (made if need be). False with the
// reason on the first failure.
bool BuildDisc(const std::vector<DiscEntry>& entries, const std::string& discDir, std::string* error);

}  // namespace disctool
