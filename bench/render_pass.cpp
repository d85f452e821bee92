// One frame of the scene's render passes over a level as busy as the demo's:
// a lit floor, 60 light-kit-lit models (a third of them see-through and
// sorted), projected and blob shadows, the sky, the screen effects and the
// 640x480 raster. Prints the frame time as a share of the console's 16.7 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"
#include "tests/support/golden_scene.h"

namespace {

constexpr double kFrameNs = 16.7e6;
double gFraction = 0;

void BM_RenderPass(benchmark::State& st) {
    goldenscene::Scene scene(54);
    for (int i = 0; i < 4; ++i) scene.frame();  // shadow caches filled
    double totalNs = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.frame();
        benchmark::DoNotOptimize(gxHostEfbPixel(320, 240));  // the frame is finished
        totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    gFraction = totalNs / static_cast<double>(st.iterations()) / kFrameNs;
    st.counters["frame_fraction"] = gFraction;
    st.counters["models"] = double(scene.things.size());
}
BENCHMARK(BM_RenderPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    const int32_t mark = xMemPushBase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xMemPopBase(mark);
    std::printf("render pass time / 16.7 ms = %.3f\n", gFraction);
    return 0;
}
