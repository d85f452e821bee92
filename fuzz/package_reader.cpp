// Feeds arbitrary bytes to the package reader as a package file: open, load
// every layer, look assets up, unload. Seeds are packages the builder writes.
#include "engine/memory/xMemMgr.h"
#include "fuzz/fuzz_scratch.h"
#include "engine/package/xpkrsvc.h"
#include "platform/file/iFile.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/dvd/dvd.h"
#include "sdk/dvd/dvd_async.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/pkg_writer.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each input becomes in.qav under the DVD root and goes through the reader's life: init, stepped
// load, lookups by type, release, and a drain of the reads still pending. gTypes tells the reader
// which callbacks each asset type has. The initializer starts the memory systems before the
// package service. No result is compared with an expected one; a wrong pointer or size shows up
// when the looked-up bytes are read.
std::string gDisc;

using pkgtool::FillAsset;
using pkgtool::TypeCode;

// Hands back the loaded buffer itself, so no copy is made in spite of the name.
void* ReadCopy(void*, uint32_t, void* data, uint32_t size, uint32_t* out) {
    *out = size;
    return data;
}
// Empty because ReadCopy allocates nothing that would need freeing.
void Unload(void*, uint32_t) {}

// The rows differ on purpose: read and unload, unload alone, and neither. The table is passed
// without a count, so the row of type 0 marks its end.
st_PACKER_ASSETTYPE gTypes[] = {
    {TypeCode("TEXT"), 0, 0, ReadCopy, nullptr, nullptr, nullptr, nullptr, Unload, nullptr},
    {TypeCode("MODL"), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, Unload, nullptr},
    {TypeCode("SND "), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

void WriteSeeds(const std::string& dir) {
    std::vector<pkgtool::PackageSpec> seeds;
    pkgtool::PackageSpec s;
    s.assets = {FillAsset(1, "TEXT", 100, 1), FillAsset(2, "MODL", 50, 128), FillAsset(3, "TEXT", 0, 1),
                FillAsset(4, "SND ", 10, 64)};
    // Layers name assets by their index in the list, not by id: index 3 is the asset with id 4.
    s.layers = {pkgtool::LayerSpec{0, {0, 1, 2}}, pkgtool::LayerSpec{6, {3}}};
    seeds.push_back(s);
    s.subVersion = 1;
    s.writeCompat = false;
    seeds.push_back(s);
    pkgtool::PackageSpec all;
    // One asset in each layer from 0 to 11, so index and layer number agree.
    for (uint32_t t = 0; t <= 11; ++t) {
        all.assets.push_back(FillAsset(10 + t, t % 2 ? "TEXT" : "MODL", 40 + t * 33, 4));
        all.layers.push_back(pkgtool::LayerSpec{t, {t}});
    }
    seeds.push_back(all);
    all.debugRecords = false;
    seeds.push_back(all);
    pkgtool::PackageSpec empty;
    seeds.push_back(empty);
    for (size_t i = 0; i < seeds.size(); ++i) {
        pkgtool::WriteResult r = pkgtool::WritePackage(seeds[i]);
        pkgtool::WriteFileBytes(dir + "/seed" + std::to_string(i) + ".qav", r.bytes, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    PKRStartup();
    gDisc = FuzzScratchDir("package_reader");
    DVDSetRootDir(gDisc.c_str());
    if (const char* seeds = std::getenv("FUZZ_WRITE_SEEDS")) WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner block closes the file before the reader opens it.
        std::ofstream f(gDisc + "/in.qav", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // Taken before the push, so popping back to it undoes the push as well.
    const int32_t mark = xMemGetBase();
    xMemPushBase();
    int32_t ver = 0;
    st_PACKER_READ_DATA* pr = PKR_ReadInit(nullptr, "in.qav", 0, &ver, gTypes);
    if (pr) {
        // Load steps alternate with servicing the reads they wait for. The cap of 4096 ends a load
        // that never reports itself finished.
        for (int steps = 0; PKRLoadStep(0) && steps < 4096; ++steps) iFileAsyncService();
        for (uint32_t t : {TypeCode("TEXT"), TypeCode("MODL"), 0u}) {
            int32_t n = PKR_AssetCount(pr, t);
            for (int32_t i = 0; i < n && i < 64; ++i) {
                uint32_t sz = 0;
                const uint8_t* p = static_cast<const uint8_t*>(PKR_AssetByType(pr, t, i, &sz));
                // Touch every byte a lookup hands out: it must be ours.
                volatile uint8_t sink = 0;
                // The sink is volatile, so the compiler has to keep these reads.
                if (p)
                    for (uint32_t k = 0; k < sz; ++k) sink = sink + p[k];
            }
        }
        PKR_ReadDone(pr);
    }
    while (DVDPendingReads() > 0) iFileAsyncService();
    // Popped only after the drain, since a pending read could still write into memory taken from
    // this heap.
    xMemPopBase(mark);
    return 0;
}
