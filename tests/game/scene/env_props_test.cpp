// The environment object loads the scene's world from the asset it names;
// simple objects get their models, answer their events and become the sky
// dome when told to.
#include <gtest/gtest.h>

#include <string>

#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/sky/xSkyDome.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zEnv.h"
#include "game/worldobj/zEntSimpleObj.h"
#include "scene_disc.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/rw_shapes.h"

namespace {

// The id is the hash of the name, so the scene text and the lookups reach the asset by that same
// name. Type codes are four characters long, hence the trailing space in "BSP ".
pkgtool::AssetSpec streamAsset(const char* name, const char* type, std::vector<uint8_t> bytes) {
    pkgtool::AssetSpec a;
    a.id = xStrHash(name);
    a.type = pkgtool::TypeCode(type);
    a.data = std::move(bytes);
    a.align = 32;
    return a;
}

// The cast is unchecked: pass only names of objects the scene text declares as SIMP. Compare the
// result with null before use where the object may be absent.
zEntSimpleObj* prop(const char* name) { return reinterpret_cast<zEntSimpleObj*>(zSceneFindObject(xStrHash(name))); }

class EnvAndProps : public ::testing::Test {
protected:
    // Builds the disc once for the whole suite. The world and the box are turned into byte vectors
    // first, so the RenderWare objects can be destroyed before the disc is written.
    static void SetUpTestSuite() {
        rwshapes::ShapeOptions o;
        o.size = 10;
        RpWorld* w = rwshapes::makeFloorWorld(o);
        std::vector<uint8_t> world = rwshapes::worldStream(w);
        RpWorldDestroy(w);
        RpClump* c = rwshapes::makeBox(o);
        std::vector<uint8_t> box = rwshapes::clumpStream(c);
        RpClumpDestroy(c);
        scenedisc::BuildSceneDisc(
            "envprops", "EP01",
            "object E_ENV ENV 5 1 id:E_WORLD u32:0 u32:0 f32:0 f32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 "
            "u32:0 f32:0\n"
            // Solid (collision flags bit 1) and not.
            "entity E_ROCK SIMP 11 1 model=E_BOX pos=1,2,3 u32:0 u32:0 u32:0x02000000\n"
            "entity E_DOME SIMP 11 1 model=E_BOX u32:0 u32:0 u32:0\n",
            {streamAsset("E_WORLD", "BSP ", world), streamAsset("E_BOX", "MODL", box)});
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("envprops"); }
    void SetUp() override {
        scenedisc::EnterScene("EP01");
        // A fatal failure here makes gtest skip the test body, so the tests can use the current
        // scene without checking it again.
        ASSERT_NE(zSceneGetCurrent(), nullptr);
    }
    void TearDown() override { scenedisc::LeaveScene(); }
};

TEST_F(EnvAndProps, TheEnvironmentLoadsItsWorld) {
    EXPECT_NE(zSceneGetWorld(), nullptr);
    ASSERT_NE(zSceneGetCurrent()->envObject, nullptr);
    EXPECT_EQ(zSceneGetCurrent()->envObject->base.id, xStrHash("E_ENV"));
}

TEST_F(EnvAndProps, PropsHaveTheirModelsAndAnswerEvents) {
    zEntSimpleObj* rock = prop("E_ROCK");
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(rock->ent.model, nullptr);
    EXPECT_FLOAT_EQ(rock->ent.model->mat[0].pos.y, 2.0f);
    // The two props differ in their last word only, apart from the position: the solid one gets
    // 0x18, the other 0.
    EXPECT_EQ(rock->ent.chkby, 0x18);
    EXPECT_EQ(prop("E_DOME")->ent.chkby, 0);
    struct Step {
        uint32_t event;
        bool visible;
        uint8_t chkby;
    };
    // The steps run in order on the same prop, so each row states the result of all events so far.
    // 4 and 3 change visibility alone, 84 and 83 chkby alone, 86 and 85 both.
    const Step steps[] = {{4, false, 0x18}, {3, true, 0x18}, {84, true, 0}, {83, true, 0x18},
                          {86, false, 0}, {85, true, 0x18}, {22, false, 0x18}, {504, false, 0x18}, {503, true, 0x18}};
    for (const Step& s : steps) {
        zEntEvent(&rock->ent.base, s.event);
        EXPECT_EQ(xEntIsVisible(&rock->ent) != 0, s.visible) << "event " << s.event;
        EXPECT_EQ(rock->ent.chkby, s.chkby) << "event " << s.event;
    }
}

TEST_F(EnvAndProps, SetAsSkydomeTakesThePropIntoTheSky) {
    // Starts from an empty sky list, so the count of 1 below comes from this event alone.
    xSkyDome_Setup();
    zEntSimpleObj* dome = prop("E_DOME");
    // The first parameter, 2.0, arrives as the sort order and the second, 1.0, as lockY.
    zEntEvent(&dome->ent.base, 306, 2.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(sSkyCount, 1);
    EXPECT_EQ(sSkyList[0].ent, &dome->ent);
    EXPECT_EQ(sSkyList[0].sortorder, 2);
    EXPECT_EQ(sSkyList[0].lockY, 1);
    // Its own render no longer draws it: the sky dome does.
    EXPECT_EQ(dome->ent.render, xSkyDome_EmptyRender);
    // The list holds a pointer to the prop, so it is emptied before TearDown leaves the scene.
    xSkyDome_Setup();
}

}  // namespace
