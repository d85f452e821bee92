// Ray and sphere queries against worlds of about 1k, 10k and 100k triangles,
// as queries per second; the larger worlds also report slowdown_vs_1k, the
// time per query against the 1k world's in the same run (the world's tree
// should keep it within 4).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "engine/collision/xCollide.h"
#include "engine/env/xEnv.h"
#include "engine/math/xMath3.h"
#include "platform/collision/iCollideEnv.h"
#include "sdk/rw/world/rpworld.h"
#include "tools/common/world_writer.h"

namespace {
// Measures ray and sphere queries against generated heightfield worlds that are built on first use
// and cached by requested size. One pair of benchmarks reports throughput for a single world; the
// other alternates between the 1k world and a larger one and reports the ratio of their times.
// Both draw query positions from a fixed-seed generator scaled to the world's extent, so every run
// asks the same questions.
struct Level {
    std::vector<uint8_t> data;
    xEnv env = {};
    float extent = 0;
};

// A heightfield of cells x cells unit squares: 2 * cells^2 triangles.
Level& levelFor(int triangles)
{
    // Levels are held by pointer because env.geom points into the Level itself, which therefore
    // must not be moved or copied once built.
    static std::map<int, std::unique_ptr<Level>> levels;
    auto& slot = levels[triangles];
    if (!slot) {
        slot = std::make_unique<Level>();
        // Rounding makes the real count differ a little from the request: 1000 gives 22 cells and
        // 968 triangles, 100000 gives 224 cells and 100352. The triangles counter reports what the
        // world really holds.
        int cells = int(std::lround(std::sqrt(triangles / 2.0)));
        worldtool::Mesh m;
        worldtool::addHeightfield(m, cells, 1.0f, 2.0f);
        slot->data = worldtool::writeWorld(m);
        slot->env.geom = &slot->env.ienv;
        slot->env.ienv.world = RpWorldStreamReadMemory(slot->data.data(), uint32_t(slot->data.size()));
        slot->extent = float(cells);
    }
    return *slot;
}


template <typename Query>
void runQueries(benchmark::State& state, int kind, Query query)
{
    xMath3Init();
    int triangles = int(state.range(0));
    Level& level = levelFor(triangles);
    uint32_t seed = 12345;
    // Keeps the top 24 bits of the state, as the low bits of such a generator repeat quickly, and
    // scales them into the range from 0 up to, but not including, extent. A state of 0x80000000
    // gives half the extent.
    auto next = [&seed](float extent) {
        seed = seed * 1664525u + 1013904223u;
        return extent * float(seed >> 8) / float(1u << 24);
    };
    int64_t hits = 0;
    for (auto _ : state) {
        float x = next(level.extent), z = next(level.extent);
        // Hits are summed and handed to DoNotOptimize after the loop, so the compiler cannot drop
        // the queries as unused work.
        hits += query(level.env, x, z) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["queries_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = RpWorldGetNumTriangles(level.env.ienv.world);
    state.SetLabel(kind == 0 ? "ray" : "sphere");
}

uint32_t rayQuery(const xEnv& env, float x, float z)
{
    // Starts at height 5 and runs 10 units almost straight down, ending near height -5; the slight
    // slant keeps it from being parallel to an axis.
    xRay3 r = {{x, 5, z}, {0.1f, -1, 0.05f}, 0, 10, XRAY3_USE_MAX};
    xCollis c = {};
    c.flags = k_HIT_CALC_NORMAL;
    return iRayHitsEnv(&r, &env, &c);
}

uint32_t sphereQuery(const xEnv& env, float x, float z)
{
    xSphere s = {{x, 1.5f, z}, 1.5f};
    // The cleared array is rebuilt for every query, so its cost is part of the measured time.
    xCollis colls[6] = {};
    colls[0].flags = k_HIT_CALC_MASK;
    return iSphereHitsEnv3(&s, &env, colls, 6, 0);
}

void BM_RayQueries(benchmark::State& state)
{
    runQueries(state, 0, rayQuery);
}

void BM_SphereQueries(benchmark::State& state)
{
    runQueries(state, 1, sphereQuery);
}

// Time per query against the 1k world, measured in this run.
void reportGrowth(benchmark::State& state, uint32_t (*query)(const xEnv&, float, float))
{
    double seconds[2] = {};
    const int sizes[2] = {1000, int(state.range(0))};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            // Fetched before the clock starts, so building a world on first use is never timed.
            Level& level = levelFor(sizes[k]);
            const int n = 20000;
            // Restarting from the same seed gives both worlds the same sequence of relative
            // positions, so only their size differs.
            uint32_t seed = 99;
            auto start = std::chrono::steady_clock::now();
            uint32_t hits = 0;
            for (int i = 0; i < n; ++i) {
                seed = seed * 1664525u + 1013904223u;
                float x = level.extent * float(seed >> 8) / float(1u << 24);
                seed = seed * 1664525u + 1013904223u;
                float z = level.extent * float(seed >> 8) / float(1u << 24);
                hits += query(level.env, x, z);
            }
            benchmark::DoNotOptimize(hits);
            seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    // Both sums cover the same number of queries, so their ratio is also the ratio per query: 6 ms
    // against 3 ms reports 2.
    state.counters["slowdown_vs_1k"] = seconds[1] / seconds[0];
}

void BM_RayGrowth(benchmark::State& state)
{
    reportGrowth(state, rayQuery);
}

void BM_SphereGrowth(benchmark::State& state)
{
    reportGrowth(state, sphereQuery);
}

BENCHMARK(BM_RayQueries)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SphereQueries)->Arg(1000)->Arg(10000)->Arg(100000);
// Three iterations are enough, since each one already times 20000 queries per world.
BENCHMARK(BM_RayGrowth)->Arg(10000)->Arg(100000)->Iterations(3);
BENCHMARK(BM_SphereGrowth)->Arg(10000)->Arg(100000)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();
