#pragma once
// Engine memory and package helpers for the package reader and asset
// service tests.

#include "engine/memory/xMemMgr.h"
#include "engine/package/xpkrsvc.h"
#include "platform/memory/iHeapHooks.h"
#include "tests/support/disc_fixture.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/pkg_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace testpkg {

inline void InitMemoryOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    PKRStartup();
}

inline uint32_t Code(const char* c) { return pkgtool::TypeCode(c); }

inline pkgtool::AssetSpec Asset(uint32_t id, const char* type, size_t size, uint32_t align = 1) {
    return pkgtool::FillAsset(id, type, size, align);
}

inline std::vector<uint8_t> Build(const pkgtool::PackageSpec& spec, pkgtool::WriteResult* out = nullptr) {
    pkgtool::WriteResult r = pkgtool::WritePackage(spec);
    EXPECT_EQ(r.error, "");
    if (out) *out = r;
    return r.bytes;
}

// Runs load steps until the reader reports nothing left (bounded).
inline int LoadAll(int maxSteps = 100000) {
    int steps = 0;
    while (PKRLoadStep(0) && steps < maxSteps) {
        iFileAsyncService();
        ++steps;
    }
    return steps;
}

// Offset of the n-th occurrence of a four-character code in a file.
inline size_t FindCode(const std::vector<uint8_t>& b, const char* code, int nth = 0) {
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::memcmp(&b[i], code, 4) == 0 && nth-- == 0) return i;
    ADD_FAILURE() << "no " << code;
    return 0;
}

inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

inline uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

} // namespace testpkg
