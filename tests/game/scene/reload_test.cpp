/*
 * Checks from which package version a scene's companion package is loaded, and that its assets
 * survive a reload. Both tests build a fixture disc of a given version, switch companion packages
 * on before entering the scene, and look up the counter COMP_C as the sign that the companion was
 * loaded. The switch is turned off again at the end so that it does not carry over into other
 * tests.
 */
#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xEvent.h"
#include "game/event/zEntEvent.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "scene_disc.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kScene = 0x54535431;  // TST1

_xCounter* companionCounter() { return reinterpret_cast<_xCounter*>(zSceneFindObject(xStrHash("COMP_C"))); }

class CompanionScene : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        scenedisc::BuildFixtureDisc("companion", GetParam());
        zSceneSetCompanionPackages(1);
    }
    void TearDown() override {
        zSceneSetCompanionPackages(0);
        scenedisc::RemoveFixtureDisc("companion");
    }
};

TEST_P(CompanionScene, LoadsOnlyFromVersionA000F) {
    scenedisc::EnterScene("tst1");  // the id is upper-cased
    ASSERT_NE(zSceneGetCurrent(), nullptr);
    EXPECT_EQ(zSceneGetCurrent()->id, kScene);
    // PLAT_A must be found with either version, so a missing counter at 0xA000E means a skipped
    // companion, not a failed scene load.
    bool loads = GetParam() >= 0xA000F;
    EXPECT_EQ(companionCounter() != nullptr, loads);
    EXPECT_NE(zSceneFindObject(xStrHash("PLAT_A")), nullptr);
    scenedisc::LeaveScene();
}

INSTANTIATE_TEST_SUITE_P(Versions, CompanionScene, ::testing::Values(0xA000Eu, 0xA000Fu));

// A reload after a lost chance rebuilds the objects from the main package
// anew and from the companion package as it was, swapped once only.
TEST(ReloadScene, CompanionAssetsAreNotSwappedTwice) {
    scenedisc::BuildFixtureDisc("reload", 0xA000F);
    zSceneSetCompanionPackages(1);
    scenedisc::EnterScene("TST1");
    ASSERT_NE(companionCounter(), nullptr);
    // Moves the count from 7 to 6, so that a 7 after the reload proves the counter was rebuilt.
    zEntEvent(&companionCounter()->base, eEventDecrement);
    EXPECT_EQ(companionCounter()->count, 6);

    xSTUnLoadScene(kScene, 1);
    zSceneObjHashtableExit();
    // Pops the memory back to an earlier mark, so object pointers from before are stale and the
    // counter is looked up again.
    xMemPopBase(sMemDepthJustQAVStart);
    zSceneInit(kScene, 1);

    _xCounter* again = companionCounter();
    ASSERT_NE(again, nullptr);
    // Swapped twice, a 16-bit 7 (0x0007) would read 0x0700, or 1792.
    EXPECT_EQ(again->count, 7);
    EXPECT_EQ(again->base.linkCount, 1);
    EXPECT_NE(zSceneFindObject(xStrHash("COUNTER_A")), nullptr);
    scenedisc::LeaveScene();
    zSceneSetCompanionPackages(0);
    scenedisc::RemoveFixtureDisc("reload");
}

}  // namespace
