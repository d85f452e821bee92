// Loading a 64 MiB package of many layers through the package reader against
// reading the same file raw, layer by layer, in the same run: in the file
// layer's 32 KiB transfers and in whole-layer ones. Prints the loader's rate
// as a share of each raw rate, from the best pass of each.
#include <benchmark/benchmark.h>

#include "engine/memory/xMemMgr.h"
#include "engine/package/xpkrsvc.h"
#include "platform/file/iFile.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/dvd/dvd.h"
#include "sdk/dvd/dvd_async.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/pkg_writer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr uint32_t kLayers = 256;
constexpr uint32_t kAssetsPerLayer = 4;
constexpr uint32_t kAssetSize = 64 * 1024; // 256 KiB layers, 64 MiB in all
constexpr const char* kName = "bench.qav";

uint64_t gFileSize = 0;
uint32_t gLayerBytes = 0;
// Best iteration of each in the latest run, for the summary line: other work
// on the machine only ever adds time.
double gRawBest = 1e9, gWholeBest = 1e9, gLoadBest = 1e9, gOpenBest = 1e9;

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    PKRStartup();
    const std::string dir = std::string(TEST_BUILD_DIR) + "/bench_disc";
    std::filesystem::create_directories(dir);
    DVDSetRootDir(dir.c_str());
    pkgtool::PackageSpec spec;
    // Layers whose blocks are released once read (texture, world and model
    // data), so the whole package passes through the engine heap.
    const uint32_t types[] = {1, 2, 3};
    for (uint32_t l = 0; l < kLayers; ++l) {
        pkgtool::LayerSpec layer{types[l % 3], {}};
        for (uint32_t a = 0; a < kAssetsPerLayer; ++a) {
            pkgtool::AssetSpec asset;
            asset.id = 0x1000 + l * kAssetsPerLayer + a;
            pkgtool::ParseTypeCode("MODL", &asset.type);
            asset.data.assign(kAssetSize - 64, uint8_t(a));
            asset.align = 64;
            layer.assets.push_back(uint32_t(spec.assets.size()));
            spec.assets.push_back(std::move(asset));
        }
        spec.layers.push_back(layer);
    }
    pkgtool::WriteResult r = pkgtool::WritePackage(spec);
    pkgtool::WriteFileBytes(dir + "/" + kName, r.bytes, nullptr);
    gFileSize = r.bytes.size();
    gLayerBytes = kAssetsPerLayer * kAssetSize;
}

// The same file through the disc layer, one layer-sized read after another,
// in transfers of `chunk` bytes (the file layer's 32 KiB, or a whole layer).
double RawPass(std::vector<uint8_t>& buf, uint32_t chunk) {
    const auto t0 = std::chrono::steady_clock::now();
    DVDFileInfo fi;
    DVDOpen(kName, &fi);
    for (uint64_t off = 0; off < gFileSize; off += gLayerBytes) {
        const uint32_t n = uint32_t(std::min<uint64_t>(gLayerBytes, gFileSize - off));
        for (uint32_t k = 0; k < n; k += chunk)
            DVDRead(&fi, buf.data() + k, int32_t(std::min<uint32_t>(chunk, n - k)), int32_t(off + k));
        benchmark::DoNotOptimize(buf.data());
    }
    DVDClose(&fi);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Opening the package, loading every layer and closing it again.
double LoadPass(double* opening) {
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t mark = xMemGetBase();
    xMemPushBase();
    int32_t ver = 0;
    st_PACKER_READ_DATA* pr = PKR_ReadInit(nullptr, kName, 0, &ver, nullptr);
    if (!pr) {
        xMemPopBase(mark);
        return -1;
    }
    *opening = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    while (PKRLoadStep(0)) iFileAsyncService();
    PKR_ReadDone(pr);
    xMemPopBase(mark);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Raw and loader passes take turns (each going first every other time), so
// whatever else the machine is doing weighs on both alike.
void BM_LoadAgainstRaw(benchmark::State& state) {
    Prepare();
    std::vector<uint8_t> buf(gLayerBytes);
    // Each run (and each repetition) measures afresh.
    double rawBest = 1e9, wholeBest = 1e9, loadBest = 1e9, openBest = 1e9;
    bool rawFirst = true;
    for (auto _ : state) {
        double opening = 0, load = 0, raw = 0, whole = 0;
        if (rawFirst) raw = RawPass(buf, 32768), whole = RawPass(buf, gLayerBytes);
        load = LoadPass(&opening);
        if (!rawFirst) whole = RawPass(buf, gLayerBytes), raw = RawPass(buf, 32768);
        rawFirst = !rawFirst;
        if (load < 0) {
            state.SkipWithError("package did not open");
            break;
        }
        rawBest = std::min(rawBest, raw);
        wholeBest = std::min(wholeBest, whole);
        loadBest = std::min(loadBest, load);
        openBest = std::min(openBest, opening);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 3 * int64_t(gFileSize));
    gRawBest = rawBest;
    gWholeBest = wholeBest;
    gLoadBest = loadBest;
    gOpenBest = openBest;
    if (rawBest < 1e9 && loadBest < 1e9) {
        state.counters["raw_ms"] = rawBest * 1e3;
        state.counters["load_ms"] = loadBest * 1e3;
        state.counters["load_share"] = rawBest / loadBest;
        state.counters["whole_ms"] = wholeBest * 1e3;
        state.counters["load_share_whole"] = wholeBest / loadBest;
    }
}

BENCHMARK(BM_LoadAgainstRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gRawBest < 1e9 && gLoadBest < 1e9) {
        std::printf("package %.1f MiB in %u layers: raw %.2f ms, loader %.2f ms (opening %.2f ms), best of each;"
                    " loader rate = %.0f%% of raw\n",
                    double(gFileSize) / (1 << 20), kLayers, gRawBest * 1e3, gLoadBest * 1e3, gOpenBest * 1e3,
                    100.0 * gRawBest / gLoadBest);
        // The host's disc moves a whole request at once, so a raw read in
        // layer-sized transfers is the fastest the disc layer reads the file.
        std::printf("raw in whole-layer reads %.2f ms; loader rate = %.0f%% of it\n", gWholeBest * 1e3,
                    100.0 * gWholeBest / gLoadBest);
    }
    return 0;
}
