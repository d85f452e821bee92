// One frame of the launcher on its game selection (the covers, the animated
// background, the blur copy and the display copy) as a share of the console's
// 16.7 ms frame, drawn on the caller's thread alone and with the default
// rasterizer workers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/qlvr.h"
#include "launcher/screens/states.h"
#include "sdk/gx/gx_host.h"
#include "sdk/host/host_options.h"
#include "sdk/os/os_reset.h"

namespace {

constexpr double kFrameMs = 16.7;
double gMs[2] = {0, 0};

void startLauncher() {
    static bool started = false;
    if (started) return;
    started = true;
    const std::filesystem::path set = std::filesystem::path(TEST_BUILD_DIR) / "bench_launcher";
    std::filesystem::remove_all(set);
    const std::string cmd = std::string(TEST_TOOLS_DIR) + "/discset " + set.string() + " > /dev/null";
    if (std::system(cmd.c_str()) != 0) std::abort();
    const std::string disc = (set / "disc1").string();
    const char* argv[] = {"launcher", "--disc", disc.c_str(), "--fast"};
    if (HostStartProgram("launcher", 4, const_cast<char**>(argv)) != -1) std::abort();
    OSHostSetRestartHook([](const OSHostRestart&) { std::abort(); });
    LauncherStartUp(0);
    StateKVRSplash.m_Timer = 0.0f;
    for (int i = 0; i < 30; ++i) LauncherFrame();  // on to the selection, its images converted
}

// Argument: rasterizer workers (0: the caller's thread alone, else the default).
void BM_LauncherFrame(benchmark::State& st) {
    startLauncher();
    const bool alone = st.range(0) == 0;
    gxHostSetRasterThreads(alone ? 0 : 4);
    for (int i = 0; i < 10; ++i) LauncherFrame();
    double totalMs = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        LauncherFrame();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    gMs[alone ? 0 : 1] = totalMs / double(st.iterations());
    st.counters["frame_ms"] = gMs[alone ? 0 : 1];
    st.counters["frame_fraction"] = gMs[alone ? 0 : 1] / kFrameMs;
}
BENCHMARK(BM_LauncherFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("launcher frame: %.2f ms (%.3f of 16.7 ms) alone, %.2f ms (%.3f) with 4 workers\n", gMs[0],
                gMs[0] / kFrameMs, gMs[1], gMs[1] / kFrameMs);
    return 0;
}
