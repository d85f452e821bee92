// The scene's exit: its packages and memory, and the sound groups of its
// packages.
#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xCounter.h"
#include "engine/package/xpkrformat.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "scene_disc.h"
#include "tests/engine/sound/sound_fixture.h"
#include "tests/support/disc_fixture.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/sound_bank_writer.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define EXIT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EXIT_TEST_ASAN 1
#endif
#endif
#ifdef EXIT_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint32_t kScene = 0x54535431;  // TST1

bool slotOpen(uint32_t id, int32_t companion) { return XST_find_bySID(id, companion) != nullptr; }

void startSerializer() {
    static bool started = false;
    if (!started) xSerialStartup(kSerialGameClients, g_xser_sizeinfo);
    started = true;
    xSerialWipeMainBuffer();
}

// A reload after a lost chance unloads the main package only: the companion
// package and the memory made before it stay; a full exit takes both.
TEST(SceneExit, ReloadKeepsTheCompanionPackage) {
    startSerializer();
    scenedisc::BuildFixtureDisc("exitreload", 0xA000F);
    zSceneSetCompanionPackages(1);
    const int32_t depth = xMemGetBase();
    scenedisc::EnterScene("TST1");
    ASSERT_TRUE(slotOpen(kScene, 1));
    const int32_t sceneStart = sMemDepthSceneStart;

    zSceneExit(1);
    EXPECT_EQ(zSceneGetCurrent(), nullptr);
    EXPECT_EQ(globals.sceneCur, nullptr);
    EXPECT_TRUE(slotOpen(kScene, 1));
    EXPECT_FALSE(slotOpen(kScene, 0));
    EXPECT_EQ(sMemDepthJustQAVStart, -1);
    EXPECT_EQ(sMemDepthSceneStart, sceneStart);
    EXPECT_EQ(xMemGetBase(), sceneStart + 1);  // the companion's mark level

    zSceneInit(kScene, 1);
    ASSERT_NE(zSceneGetCurrent(), nullptr);
    EXPECT_NE(zSceneFindObject(xStrHash("COMP_C")), nullptr);
    EXPECT_NE(zSceneFindObject(xStrHash("PLAT_A")), nullptr);

    zSceneExit(0);
    EXPECT_FALSE(slotOpen(kScene, 1));
    EXPECT_FALSE(slotOpen(kScene, 0));
    EXPECT_EQ(sMemDepthSceneStart, -1);
    EXPECT_EQ(sMemDepthJustQAVStart, -1);
    EXPECT_EQ(xMemGetBase(), depth);
    zSceneSetCompanionPackages(0);
    scenedisc::RemoveFixtureDisc("exitreload");
}

// The exit saves the scene (not the menu scene) into the serializer.
TEST(SceneExit, TheSceneIsSavedOnTheWayOut) {
    startSerializer();
    scenedisc::BuildSceneDisc("exitsave", "EX01", "counter KEPT 3 4\n");
    scenedisc::EnterScene("EX01");
    ASSERT_NE(zSceneGetCurrent(), nullptr);
    reinterpret_cast<_xCounter*>(zSceneFindObject(xStrHash("KEPT")))->count = 2;
    zSceneExit(0);
    scenedisc::EnterScene("EX01");
    zSceneLoad(nullptr, nullptr);
    EXPECT_EQ(reinterpret_cast<_xCounter*>(zSceneFindObject(xStrHash("KEPT")))->count, 2);
    zSceneExit(0);
    scenedisc::RemoveFixtureDisc("exitsave");
}

uintptr_t heapTop() {
    const xMemHeap_tag& h = gxHeap[gActiveHeap];
    return h.state[h.state_idx].curr;
}

// Memory given back is made unreadable where the sanitizer can tell.
void forbid(uintptr_t from, uintptr_t to, bool on) {
#ifdef EXIT_TEST_ASAN
    if (on) ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(from), to - from);
    else ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(from), to - from);
#else
    (void)from, (void)to, (void)on;
#endif
}

// The scene's model pools go with its memory: a model made after the exit
// (a picture in a menu text) comes from the pools made at boot again, not
// from memory the scene gave back; a model made in the scene from its own.
TEST(SceneExit, ModelsAfterTheExitComeFromTheBootPools) {
    startSerializer();
    scenedisc::BuildSceneDisc("exitpools", "PL01", "counter KEPT 3 4\n");
    const int32_t mark = xMemPushBase();
    xModelInit();
    xModelPoolInit(2, 64);
    xModelPoolInit(2, 8);
    xModelPoolInit(2, 1);
    xModelInstance* boot = xModelInstanceAlloc(nullptr, nullptr, 0, 0, nullptr);
    ASSERT_NE(boot, nullptr);
    xModelPool* bootPool = boot->pool;
    xModelInstanceFree(boot);

    const uintptr_t before = heapTop();
    scenedisc::EnterScene("PL01");
    ASSERT_NE(zSceneGetCurrent(), nullptr);
    xModelInstance* inScene = xModelInstanceAlloc(nullptr, nullptr, 0, 0, nullptr);
    ASSERT_NE(inScene, nullptr);
    EXPECT_GE(reinterpret_cast<uintptr_t>(inScene), before);  // the scene's own pool
    const uintptr_t sceneTop = heapTop();
    zSceneExit(0);
    const uintptr_t after = heapTop();
    ASSERT_LT(after, sceneTop);

    forbid(after, sceneTop, true);
    xModelInstance* menu = xModelInstanceAlloc(nullptr, nullptr, 0, 0, nullptr);
    xModelInstance* second = xModelInstanceAlloc(nullptr, nullptr, 0, 0, nullptr);
    xModelInstance* third = xModelInstanceAlloc(nullptr, nullptr, 0, 0, nullptr);
    forbid(after, sceneTop, false);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pool, bootPool);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pool, bootPool);
    // Two one-matrix boot instances, then the 8-matrix pool's, never the scene's.
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third->pool, bootPool);
    EXPECT_LT(reinterpret_cast<uintptr_t>(third), after);
    xModelInstanceFree(third);
    xModelInstanceFree(second);
    xModelInstanceFree(menu);
    xMemPopBase(mark);
    scenedisc::RemoveFixtureDisc("exitpools");
}

class SceneExitSound : public SoundTest {};

// Each package's sound group goes with the package: scene after scene with
// sounds never runs out of groups.
TEST_F(SceneExitSound, EveryExitPopsItsPackagesSounds) {
    startSerializer();
    std::string disc = testdisc::MakeDisc("exitsound");
    SoundBank bank = buildSoundBank({{"BEEP", SoundKind::Sample, 32000, squareWave(800, 16), false}});
    pkgtool::PackageSpec spec;
    pkgtool::AssetSpec info;
    info.id = xStrHash("SOUNDINFO");
    info.type = pkgtool::TypeCode("SNDI");
    info.data = bank.soundInfo;
    spec.assets.push_back(info);
    pkgtool::LayerSpec toc{pkrfmt::LAYER_SNDTOC, {0}}, data{pkrfmt::LAYER_SRAM, {}};
    for (const SoundBank::Data& d : bank.data) {
        pkgtool::AssetSpec a;
        a.id = d.id;
        a.type = d.type;
        a.data = d.bytes;
        a.align = 32;
        data.assets.push_back(uint32_t(spec.assets.size()));
        spec.assets.push_back(a);
    }
    spec.layers = {toc, data};
    pkgtool::WriteResult r = pkgtool::WritePackage(spec);
    ASSERT_EQ(r.error, "");
    testdisc::WriteFile(disc, "SN/SN01.QAV", r.bytes);
    auto held = [] {
        int n = 0;
        for (const iSndGroup& g : iSndGroups()) n += g.released ? 0 : 1;
        return n;
    };
    const int before = held();
    for (int visit = 0; visit < 14; ++visit) {
        scenedisc::EnterScene("SN01");
        ASSERT_NE(zSceneGetCurrent(), nullptr);
        ASSERT_EQ(held(), before + 1) << visit;
        zSceneExit(0);
        ASSERT_EQ(held(), before) << visit;
    }
}

}  // namespace
