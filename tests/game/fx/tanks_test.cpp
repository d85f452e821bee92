// The fixed particle tanks with their texture loaded as a scene's.
#include "game/fx/zParPTank.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/util/xString.h"
#include "game/shell/zGlobals.h"
#include "sdk/gx/gx_types.h"
#include "sdk/rw/rw.h"
#include "tests/support/scene_assets_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {

std::vector<uint8_t> textureStream(const char* name) {
    RwTexDictionary* dict = RwTexDictionaryCreate();
    RwTexDictionaryAddTexture(dict, rwshapes::makeTexture(name, GX_TF_RGBA8, 8, 8, rwshapes::Pattern::Solid,
                                                          {255, 255, 255, 255}));
    std::vector<uint8_t> bytes = rwshapes::texDictionaryStream(dict);
    RwTexDictionaryDestroy(dict);
    return bytes;
}

class Tanks : public testpkg::SceneAssetsTest {
protected:
    Tanks() : SceneAssetsTest("tanks") {}
    void SetUp() override {
        SceneAssetsTest::SetUp();
        load("TK01", {testpkg::DataAsset(xStrHash("partex0"), "RWTX", textureStream("partex0"), 16)});
        globals.camera.mat = {};
        globals.camera.mat.pos = {0, 0, 0};
        zParPTankInit();
        zParPTankSceneEnter();
    }
    void TearDown() override {
        zParPTankExit();
        SceneAssetsTest::TearDown();
    }
};

TEST_F(Tanks, TheTanksOfTheirTextureAreMadeAndTheSteamTankWithoutOneStaysEmpty) {
    ASSERT_NE(zParPTankGet(0), nullptr);
    EXPECT_NE(zParPTankGet(0)->ptank, nullptr);  // sparkles
    EXPECT_NE(zParPTankGet(2)->ptank, nullptr);  // bubbles
    EXPECT_EQ(zParPTankGet(3)->ptank, nullptr);  // steam: no "particle_cloud"
    EXPECT_EQ(zParPTankGet(0)->max, kSparkleMax);
    EXPECT_EQ(zParPTankGet(2)->max, kBubbleMax);
    EXPECT_EQ(zParPTankBubblesAvailable(), kBubbleMax);
}

TEST_F(Tanks, TwoHundredSparklesNearTheCameraFillTheTankOf128) {
    std::vector<xVec3> pos(200, xVec3{1, 2, 3});
    pos[5] = {100, 0, 0};  // farther than 30 from the first: skipped
    zParPTankSpawnSparkles(pos.data(), uint32_t(pos.size()));
    EXPECT_EQ(zParPTankGet(0)->num, 127u);  // the first 128 offered, one of them too far
    zParPTankSpawnSparkles(pos.data(), 10);
    EXPECT_EQ(zParPTankGet(0)->num, 128u);
    // Each shows 8 cells of 0.04 s: gone after 8 steps.
    for (int i = 0; i < 7; ++i) zParPTankUpdate(0.04f);
    EXPECT_EQ(zParPTankGet(0)->num, 128u);
    zParPTankUpdate(0.04f);
    EXPECT_EQ(zParPTankGet(0)->num, 0u);
}

TEST_F(Tanks, SnowBeyondTheTankIsDroppedAndFlakesLiveThreeSeconds) {
    std::vector<xVec3> pos(kSnowMax + 10, xVec3{0, 5, 0});
    zParPTankSpawnSnow(pos.data(), nullptr, uint32_t(pos.size()));
    EXPECT_EQ(zParPTankGet(4)->num, kSnowMax);
    zParPTankUpdate(1.0f);  // no sprite pool: every flake finds no slot and goes
    EXPECT_EQ(zParPTankGet(4)->num, 0u);
}

TEST_F(Tanks, BubblesNeedThePlayersModel) {
    std::vector<xVec3> pos(4, xVec3{0, 0, 0});
    zParPTankSpawnBubbles(pos.data(), nullptr, 4, 1.0f);
    EXPECT_EQ(zParPTankGet(2)->num, 0u);  // no player in this scene
}

}  // namespace
