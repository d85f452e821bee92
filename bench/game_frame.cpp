// One full frame of the demo route's busiest scene, the arena yard (DM08,
// seven robots; SCENE=DMnn times another): the game loop's update and its
// drawing through the main camera into the 640 x 528 frame, on the main
// thread alone and with the default workers. Prints each frame time as a
// share of the console's 16.7 ms frame, and the CPU time the process spends
// on a frame with the workers against the time it spends on one alone.
// The scene's frames differ from one another (its figures move), so every
// measurement boots the scene afresh in a child process, on the fast clock
// from its fixed start, and times the same frames: each configuration and
// each repetition draws exactly the same pictures.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zMain.h"
#include "sdk/dvd/dvd.h"
#include "sdk/gx/gx_host.h"
#include "sdk/host/host_clock.h"

namespace {

constexpr double kFrameNs = 16.7e6;
// [0] the main thread alone, [1] the default workers: each repetition's figures.
std::vector<double> gFraction[2];
std::vector<double> gCpuNs[2];

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
const int kDefaultWorkers = static_cast<int>(std::min(4u, std::thread::hardware_concurrency()));

// Frames played before the timed ones (the scene settles, the workers start),
// and the timed ones: eight seconds of the scene, its opening view and the
// figures going about it after.
constexpr int kWarmFrames = 60;
constexpr int kTimedFrames = 480;

// The scene timed, "DMnn" as a number: the busiest of the route unless SCENE=DMnn names another.
uint32_t sceneId() {
    const char* s = std::getenv("SCENE");
    if (!s || std::strlen(s) != 4) return 0x444D3038;  // "DM08"
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

bool bootIntoScene() {
    const uint32_t kScene = sceneId();
    // Retrace waits do not sleep: the frame's own work is what is timed. The
    // clock starts at its fixed time, so the frames are the same every run.
    HostClockStart(true, std::nullopt);
    DVDSetRootDir((std::string(TEST_BUILD_DIR) + "/data/demodisc/disc").c_str());
    zMainStartUp();
    zMainLoopBoot();
    zGameModeSwitch(eGameMode_Game);
    zGameInit(kScene);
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

struct Timed {
    double wallNs = 0, cpuNs = 0;  // per timed frame
    int ok = 0;
};

// In the child: boots, plays the warm frames, times the others.
Timed playTimedFrames(int workers) {
    Timed t;
    gxHostSetRasterThreads(workers);
    if (!bootIntoScene()) return t;
    for (int i = 0; i < kWarmFrames; ++i) zGameLoopFrame();
    const double cpu0 = processCpuNs();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimedFrames; ++i) zGameLoopFrame();
    t.wallNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / kTimedFrames;
    t.cpuNs = (processCpuNs() - cpu0) / kTimedFrames;
    t.ok = 1;
    return t;
}

// Runs playTimedFrames in a child process (the game's state starts afresh
// there, and its worker threads end with it); what it timed comes back
// through a pipe.
Timed timeInChild(int workers) {
    Timed t;
    int fds[2];
    if (pipe(fds) != 0) return t;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Timed got = playTimedFrames(workers);
        const ssize_t n = write(fds[1], &got, sizeof got);
        _exit(n == static_cast<ssize_t>(sizeof got) ? 0 : 1);
    }
    close(fds[1]);
    if (pid > 0) {
        if (read(fds[0], &t, sizeof t) != static_cast<ssize_t>(sizeof t)) t = Timed{};
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) t.ok = 0;
    }
    close(fds[0]);
    return t;
}

void BM_GameFrame(benchmark::State& st) {
    const int workers = static_cast<int>(st.range(0));
    const int which = workers > 0 ? 1 : 0;
    for (auto _ : st) {
        const Timed t = timeInChild(workers);
        if (!t.ok) {
            st.SkipWithError("the demo disc's scene did not load (build the demo_disc target)");
            return;
        }
        st.SetIterationTime(t.wallNs / 1e9);
        gFraction[which].push_back(t.wallNs / kFrameNs);
        gCpuNs[which].push_back(t.cpuNs);
        st.counters["frame_fraction"] = t.wallNs / kFrameNs;
        st.counters["cpu_ms"] = t.cpuNs / 1e6;
    }
}
BENCHMARK(BM_GameFrame)
    ->Arg(0)
    ->Arg(kDefaultWorkers)
    ->ArgName("workers")
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A card of its own, fresh: the user's (which other runs may be writing) could stop the boot at a card screen.
    char dataDir[] = "/tmp/bench_game_frame.XXXXXX";
    if (mkdtemp(dataDir)) setenv("XDG_DATA_HOME", dataDir, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Medians over the repetitions.
    std::printf("game frame time / 16.7 ms = %.3f on one thread (goal at or under 0.20), %.3f with %d workers "
                "(goal at or under 0.08)\n",
                median(gFraction[0]), median(gFraction[1]), kDefaultWorkers);
    if (median(gCpuNs[0]) > 0)
        std::printf("CPU per frame with %d workers / on one thread = %.2f (goal at or under 1.3)\n", kDefaultWorkers,
                    median(gCpuNs[1]) / median(gCpuNs[0]));
    if (dataDir[0]) std::filesystem::remove_all(dataDir);
    return 0;
}
