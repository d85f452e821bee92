/*
 * Gives a test an empty folder, makes it the root for disc reads and fills it with files. MakeDisc
 * comes first and returns the folder that WriteFile needs; Pattern and BeBytes produce the
 * contents. The folders are deleted when the program exits normally.
 */
#pragma once
// A scratch disc folder in the build tree for tests that read disc files.

#include "sdk/dvd/dvd.h"
#include "sdk/dvd/dvd_async.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testdisc {

// Each test process gets its own folder: ctest runs tests side by side.
inline std::string MakeDisc(const std::string& name) {
    std::string dir = std::string(TEST_BUILD_DIR) + "/test_discs/" + name + "." + std::to_string(::getpid());
    struct Cleanup {
        std::vector<std::string> dirs;
        ~Cleanup() {
            // The error_code form reports a failed delete without throwing; an exception leaving a
            // destructor would end the program.
            std::error_code ec;
            for (const auto& d : dirs) std::filesystem::remove_all(d, ec);
        }
    };
    static Cleanup cleanup;
    // Clears what an earlier process with the same id, or an earlier call with the same name, left
    // behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    cleanup.dirs.push_back(dir);
    DVDSetRootDir(dir.c_str());
    return dir;
}

inline void WriteFile(const std::string& dir, const std::string& rel, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p = std::filesystem::path(dir) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // i * 7 alone repeats every 256 bytes. Adding the block number makes the blocks differ: byte 1
    // is 7 and byte 257 is 8, so a read from the wrong block shows.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + (i >> 8));
    return v;
}

// Big-endian byte builder for hand-made chunk files.
struct BeBytes {
    std::vector<uint8_t> b;
    BeBytes& U32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
        return *this;
    }
    BeBytes& U16(uint16_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
        return *this;
    }
    BeBytes& Raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Copies exactly four characters, so id needs at least four. The size is written as given and
    // not checked against what follows.
    BeBytes& Chunk(const char* id, uint32_t size) { return Raw(std::string(id, 4)).U32(size); }
    BeBytes& Zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
};

} // namespace testdisc
