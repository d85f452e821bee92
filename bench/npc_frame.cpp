// The NPCs' part of a frame in the demo disc's third scene: 64 sentries
// (the scene's own and 63 more made through the NPC factory from its asset)
// with their brains, walking their patrols and colliding with the yard, on
// one thread: the manager's time step and every NPC's update. Prints the
// time as a share of the console's 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/asset/xstransvc.h"
#include "engine/util/xString.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCTypes.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zMain.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/host_clock.h"

namespace {

constexpr double kFrameNs = 16.7e6;
constexpr int kNPCs = 64;
constexpr float kDt = 1.0f / 60.0f;
double gFraction = 0;

struct AssetCopy {
    alignas(16) uint8_t bytes[kNPCAssetLinksAt];
};
std::vector<AssetCopy> gAssets;
std::vector<zNPCCommon*> gNPCs;

bool bootIntoThirdScene() {
    static bool booted = false;
    if (booted) return !gNPCs.empty();
    booted = true;
    HostClockSetFast(true);
    DVDSetRootDir((std::string(TEST_BUILD_DIR) + "/data/demodisc/disc").c_str());
    zMainStartUp();
    zMainLoopBoot();
    zGameModeSwitch(eGameMode_Game);
    zGameInit(0x444D3033);  // "DM03"
    zGameSetup();
    zGameStateSwitch(eGameState_Play);
    sTimeLast = iTimeGet();
    if (!zSceneGetCurrent()) return false;
    st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
    if (!list || list->cnt < 1) return false;
    zNPCCommon* first = static_cast<zNPCCommon*>(list->list[0]);
    gNPCs.push_back(first);
    // The others stand in rows across the yard, each with its own id.
    gAssets.resize(kNPCs - 1);
    for (int i = 0; i < kNPCs - 1; ++i) {
        std::memcpy(gAssets[i].bytes, first->entityAsset, kNPCAssetLinksAt);
        auto* a = reinterpret_cast<xEntAsset*>(gAssets[i].bytes);
        a->base.id = 0x5E000000u + uint32_t(i);
        a->base.linkCount = 0;
        a->pos = {-9.0f + 2.5f * float(i % 8), 0.0f, -9.0f + 2.5f * float(i / 8)};
        xFactoryInst* made = zNPCMgrSelf()->npcFactory->CreateItem(kNPCTypeSentry, nullptr, nullptr);
        if (!made) break;
        zNPCCommon* npc = static_cast<zNPCCommon*>(made);
        npc->Init(a);
        npc->Setup();
        gNPCs.push_back(npc);
    }
    return int(gNPCs.size()) == kNPCs;
}

void BM_NPCFrame(benchmark::State& st) {
    if (!bootIntoThirdScene()) {
        st.SkipWithError("the demo disc's third scene or its sentry did not load (build the demo_disc target)");
        return;
    }
    xScene* scene = zSceneGetCurrent();
    double totalNs = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        zNPCMgr_sceneTimestep(scene, kDt);
        for (zNPCCommon* npc : gNPCs) npc->update(npc, scene, kDt);
        totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    gFraction = totalNs / static_cast<double>(st.iterations()) / kFrameNs;
    st.counters["frame_fraction"] = gFraction;
    st.counters["npcs"] = double(gNPCs.size());
}
BENCHMARK(BM_NPCFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("64 NPCs' update / 16.7 ms = %.3f (must stay at or under 0.10)\n", gFraction);
    return 0;
}
