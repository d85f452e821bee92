// One full frame of the demo disc's second scene: the game loop's update and
// its drawing through the main camera into the 640 x 528 frame, on the main
// thread alone and with the default workers. Prints each frame time as a
// share of the console's 16.7 ms frame, and the CPU time the process spends
// on a frame with the workers against the time it spends on one alone.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zMain.h"
#include "sdk/dvd/dvd.h"
#include "sdk/gx/gx_host.h"
#include "sdk/host/host_clock.h"

namespace {

constexpr double kFrameNs = 16.7e6;
// [0] the main thread alone, [1] the default workers.
double gFraction[2] = {0, 0};
double gCpuNs[2] = {0, 0};
const int kDefaultWorkers = static_cast<int>(std::min(4u, std::thread::hardware_concurrency()));

bool bootIntoSecondScene() {
    static bool booted = false;
    if (booted) return zSceneGetCurrent() != nullptr;
    booted = true;
    // Retrace waits do not sleep: the frame's own work is what is timed.
    HostClockSetFast(true);
    DVDSetRootDir((std::string(TEST_BUILD_DIR) + "/data/demodisc/disc").c_str());
    zMainStartUp();
    zMainLoopBoot();
    zGameModeSwitch(eGameMode_Game);
    zGameInit(0x444D3032);  // "DM02"
    zGameSetup();
    // As the game loop begins its pass; its frames are the benchmark's.
    zGameStateSwitch(eGameState_Play);
    sTimeLast = iTimeGet();
    return zSceneGetCurrent() != nullptr;
}

double processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

void BM_GameFrame(benchmark::State& st) {
    const int workers = static_cast<int>(st.range(0));
    const int which = workers > 0 ? 1 : 0;
    gxHostSetRasterThreads(workers);
    if (!bootIntoSecondScene()) {
        st.SkipWithError("the demo disc's scene did not load (build the demo_disc target)");
        return;
    }
    zGameLoopFrame();  // the workers start
    double totalNs = 0;
    const double cpu0 = processCpuNs();
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        zGameLoopFrame();
        totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    const double n = static_cast<double>(st.iterations());
    gCpuNs[which] = (processCpuNs() - cpu0) / n;
    gFraction[which] = totalNs / n / kFrameNs;
    st.counters["frame_fraction"] = gFraction[which];
    st.counters["cpu_ms"] = gCpuNs[which] / 1e6;
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(kDefaultWorkers)->ArgName("workers")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A card of its own, fresh: the user's (which other runs may be writing) could stop the boot at a card screen.
    char dataDir[] = "/tmp/bench_game_frame.XXXXXX";
    if (mkdtemp(dataDir)) setenv("XDG_DATA_HOME", dataDir, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("game frame time / 16.7 ms = %.3f on one thread (goal at or under 0.20), %.3f with %d workers "
                "(goal at or under 0.08)\n",
                gFraction[0], gFraction[1], kDefaultWorkers);
    if (gCpuNs[0] > 0)
        std::printf("CPU per frame with %d workers / on one thread = %.2f (goal at or under 1.3)\n", kDefaultWorkers,
                    gCpuNs[1] / gCpuNs[0]);
    if (dataDir[0]) std::filesystem::remove_all(dataDir);
    return 0;
}
