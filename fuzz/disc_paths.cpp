// Disc paths come from disc data (INI keys, scene names): whatever the bytes,
// a path resolves inside the disc folder or not at all.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "sdk/dvd/dvd.h"

namespace fs = std::filesystem;

namespace {

// The root as the disc layer reports it. Resolved paths are compared with this spelling, not with
// the folder that was passed in.
std::string sRoot;
std::string sBase;

void WriteSeeds(const char* dir) {
    const char* seeds[] = {"BOOT.HIP", "/sb/sb01.hip", "SB/../BOOT.HIP", "../outside.txt", "SB/link/../../x",
                           "\\SB\\\\SB01.HIP", "./././BOOT.HIP/", "SB/LINK/secret"};
    int i = 0;
    for (const char* s : seeds) {
        std::ofstream(fs::path(dir) / ("seed" + std::to_string(i++)), std::ios::binary) << s;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sBase = FuzzScratchDir("disc_paths");
    const char* base = sBase.c_str();
    const fs::path disc = fs::path(base) / "disc";
    fs::create_directories(disc / "SB");
    std::ofstream(disc / "BOOT.HIP") << "boot";
    std::ofstream(disc / "SB" / "SB01.HIP") << "scene";
    std::ofstream(fs::path(base) / "outside.txt") << "outside";
    // The link leads from inside the disc to the folder above it, so SB/link/outside.txt reaches a
    // real outside file without any "..".
    fs::create_directory_symlink(base, disc / "SB" / "link");
    DVDSetRootDir(disc.c_str());
    sRoot = DVDGetRootDir();
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) WriteSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    std::string host;
    if (DVDResolvePath(path.c_str(), &host)) {
        // The slash belongs to the prefix: with root /t/disc, a bare prefix test would let
        // /t/disc2/x pass. The root itself is allowed.
        if (host != sRoot && host.compare(0, sRoot.size() + 1, sRoot + "/") != 0) std::abort();
    }
    DVDFileInfo fi{};
    if (DVDOpen(path.c_str(), &fi)) {
        char buf[64];
        // The disc's files hold only 4 and 5 bytes, yet a read of 32 must report all 32.
        if (DVDRead(&fi, buf, 32, 0) != 32) std::abort();
        DVDClose(&fi);
    }
    return 0;
}
