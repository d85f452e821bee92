// 4,000 live particles updated and drawn each frame: four systems of 1,000
// (plain sprites, pooled sprites through the particle tanks, streaks and
// flat quads) with a falling, bouncing, turning command list, drawn through
// a 512 x 512 camera. Prints the frame time as a share of the console's
// 16.7 ms frame: update, draw and the rasterizer's finishing, the frame's
// clear apart (and shown with it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/fx/xPTankPool.h"
#include "engine/memory/xMemMgr.h"
#include "engine/particles/xPar.h"
#include "game/fx/zParCmd.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/particles/iParMgr.h"
#include "tests/support/render_fixture.h"

namespace {

constexpr double kFrameNs = 16.7e6;
constexpr int kSystems = 4, kPerSystem = 1000;
double gFraction = 0, gWithClear = 0;

void put(std::vector<uint8_t>& b, size_t at, const void* v, size_t n) { std::memcpy(b.data() + at, v, n); }

// A system asset in host order: accelerate, apply the velocity, bounce on
// the floor, turn.
std::vector<uint8_t> systemAsset(uint8_t renderer, uint8_t flags) {
    std::vector<uint8_t> b(32 + 20 + 8 + 16 + 32, 0);
    auto* a = reinterpret_cast<xParSysAsset*>(b.data());
    a->base.baseType = 39;
    a->flags = flags;
    a->renderFunc = renderer;
    a->renderSrcBlendMode = 4;
    a->renderDstBlendMode = 5;
    a->cmdCount = 4;
    a->cmdSize = 76;
    const uint32_t acc = 2, vel = 3, fall = 29, rot = 21;
    const float g[3] = {0, -0.02f, 0}, floor[2] = {-4.0f, 0.8f}, turn[6] = {10, 20, 30, 40, 50, 60};
    put(b, 32, &acc, 4), b[36] = 1, put(b, 40, g, 12);
    put(b, 52, &vel, 4), b[56] = 1;
    put(b, 60, &fall, 4), b[64] = 1, put(b, 68, floor, 8);
    put(b, 76, &rot, 4), b[80] = 1, put(b, 84, turn, 24);
    return b;
}

struct Systems {
    std::vector<std::vector<uint8_t>> assets;
    std::vector<xParSys> sys = std::vector<xParSys>(kSystems);
    std::vector<xPar> own = std::vector<xPar>(kSystems * kPerSystem);
    Systems() {
        xParMgrInit();
        zParCmdInit();
        xPTankPoolSceneEnter();
        const uint8_t renderers[kSystems] = {0, 0, 1, 2};
        const uint8_t flags[kSystems] = {0x03, 0x83, 0x03, 0x03};  // visible, no aging; the second pooled
        for (int s = 0; s < kSystems; ++s) {
            assets.push_back(systemAsset(renderers[s], flags[s]));
            xParSysInit(&sys[size_t(s)].base, reinterpret_cast<xParSysAsset*>(assets.back().data()));
            xParGroup* g = sys[size_t(s)].group;
            // The groups keep particles of their own: 4,000 live are twice the pool.
            g->m_flags &= static_cast<uint8_t>(~XPARGROUP_POOLED);
            for (int i = 0; i < kPerSystem; ++i) xParGroupAddParToDeadList(g, &own[size_t(s * kPerSystem + i)]);
            for (int i = 0; i < kPerSystem; ++i) {
                xPar* p = xParGroupAddPar(g);
                const float k = float(i) / kPerSystem;
                p->m_life = p->m_lifeTotal = 5.0f;
                p->m_pos = {-6.0f + 12.0f * k, 4.0f * (float(i % 37) / 37.0f), float(s) * 2.0f};
                p->m_vel = {0.01f * float(i % 7 - 3), 0.05f, 0.0f};
                p->m_size = 0.15f;
                p->m_c[0] = 255, p->m_c[1] = uint8_t(128 + s * 30), p->m_c[2] = 64, p->m_c[3] = 200;
            }
        }
    }
    ~Systems() {
        for (xParSys& s : sys) xParSysExit(&s);
        xPTankPoolSceneExit();
    }
    int live() const {
        int n = 0;
        for (const xParSys& s : sys) n += s.group->m_num;
        return n;
    }
};

void BM_Particles(benchmark::State& st) {
    renderfixture::View view({0, 0, -20}, 512);
    Systems systems;
    double totalNs = 0, particlesNs = 0, clearNs = 0, updateNs = 0, drawNs = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        view.begin();
        const auto t1 = std::chrono::steady_clock::now();
        for (xParSys& s : systems.sys) xParSysUpdate(&s.base, nullptr, 1.0f / 60);
        const auto t2 = std::chrono::steady_clock::now();
        for (xParSys& s : systems.sys) xParSysRender(&s.base);
        xPTankPoolRender();
        const auto t3 = std::chrono::steady_clock::now();
        view.end();
        clearNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        updateNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        drawNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
        benchmark::DoNotOptimize(view.pixel(256, 256));  // waits for the rasterizer's workers
        const double frameNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        totalNs += frameNs;
        // The particles' share: the frame less its clear, which every frame pays with or without them.
        particlesNs += frameNs - std::chrono::duration<double, std::nano>(t1 - t0).count();
    }
    gFraction = particlesNs / static_cast<double>(st.iterations()) / kFrameNs;
    gWithClear = totalNs / static_cast<double>(st.iterations()) / kFrameNs;
    st.counters["frame_fraction"] = gFraction;
    st.counters["with_clear"] = gWithClear;
    st.counters["live"] = systems.live();
    const double n = static_cast<double>(st.iterations());
    st.counters["clear_ms"] = clearNs / n / 1e6;
    st.counters["update_ms"] = updateNs / n / 1e6;
    st.counters["draw_ms"] = drawNs / n / 1e6;
}
BENCHMARK(BM_Particles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    const int32_t mark = xMemPushBase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xMemPopBase(mark);
    std::printf("4000 particles updated and drawn / 16.7 ms = %.3f (goal at or under 0.05); with the frame's clear %.3f\n",
                gFraction, gWithClear);
    return 0;
}
