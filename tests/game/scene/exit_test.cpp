// The scene's exit: its packages and memory, and the sound groups of its
// packages.
#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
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
