// One full frame of the demo disc's second scene: the game loop's update and
// its drawing through the main camera into the 640 x 528 frame. Prints the
// frame time as a share of the console's 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zMain.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/host_clock.h"

namespace {

constexpr double kFrameNs = 16.7e6;
double gFraction = 0;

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

void BM_GameFrame(benchmark::State& st) {
    if (!bootIntoSecondScene()) {
        st.SkipWithError("the demo disc's scene did not load (build the demo_disc target)");
        return;
    }
    double totalNs = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        zGameLoopFrame();
        totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    gFraction = totalNs / static_cast<double>(st.iterations()) / kFrameNs;
    st.counters["frame_fraction"] = gFraction;
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("game frame time / 16.7 ms = %.3f (must stay at or under 0.25)\n", gFraction);
    return 0;
}
