// Platforms in a scene: an extend/retract lift that starts, pauses, ramps its
// speed down, stops and resets; a move-point platform that announces the
// points it reaches; the events that switch it, show it and make it solid.
#include <gtest/gtest.h>

#include <string>

#include "engine/model/xModel.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/scene/xScene.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zPlatform.h"
#include "scene_disc.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/rw_shapes.h"

namespace {

xBase* obj(const char* name) { return zSceneFindObject(xStrHash(name)); }
zPlatform* plat(const char* name) { return reinterpret_cast<zPlatform*>(obj(name)); }
int16_t count(const char* name) { return reinterpret_cast<_xCounter*>(obj(name))->count; }
float height(zPlatform* p) { return xModelGetFrame(p->ent.model)->pos.y; }

void run(zPlatform* p, int frames, float dt = 0.1f) {
    for (int i = 0; i < frames; ++i) zPlatform_Update(&p->ent, g_xSceneCur, dt);
}

class ScenePlatform : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rwshapes::ShapeOptions o;
        RpClump* c = rwshapes::makeBox(o);
        pkgtool::AssetSpec box;
        box.id = xStrHash("P_BOX");
        box.type = pkgtool::TypeCode("MODL");
        box.data = rwshapes::clumpStream(c);
        box.align = 32;
        RpClumpDestroy(c);
        scenedisc::BuildSceneDisc("platform", "PF01",
                                  // Solid (platform flag 0x4), rising 4 in 2 s, then back.
                                  "entity LIFT PLAT 6 1 model=P_BOX pos=0,0,10 u8:0 u8:0 u16:4\n"
                                  "motion er ext=0,4,0 times=2,1,2,1\n"
                                  "link 226 11 STARTS\n"
                                  "link 227 11 STOPS\n"
                                  "entity ROVER PLAT 6 1 model=P_BOX u8:3 u8:0 u16:0\n"
                                  "motion mp start=MP_A speed=5\n"
                                  "movepoint MP_A 1 0,0,0 MP_B\n"
                                  "movepoint MP_B 1 10,0,0 MP_A\n"
                                  "link 31 11 ARRIVALS\n"
                                  "counter STARTS 1 0\n"
                                  "counter STOPS 1 0\n"
                                  "counter ARRIVALS 1 0\n",
                                  {box});
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("platform"); }
    void SetUp() override {
        scenedisc::EnterScene("PF01");
        zSceneSetup();
        ASSERT_NE(plat("LIFT"), nullptr);
        ASSERT_NE(plat("LIFT")->ent.model, nullptr);
    }
    void TearDown() override { scenedisc::LeaveScene(); }
};

TEST_F(ScenePlatform, ALiftRisesPausesStopsAndResets) {
    zPlatform* p = plat("LIFT");
    EXPECT_EQ(p->state, 3);  // retracted at reset
    EXPECT_EQ(p->pflags, ZPLATFORM_ON);
    EXPECT_EQ(p->ent.chkby, 0x18);  // solid
    EXPECT_FLOAT_EQ(height(p), 0.0f);
    run(p, 10);
    EXPECT_NEAR(height(p), 2.0f, 0.25f);
    EXPECT_EQ(p->state, 0);  // extending
    EXPECT_EQ(count("STARTS"), 1);

    // Paused at once: the motion lives on but barely moves.
    const float at = height(p);
    zEntEvent(&p->ent.base, 537, 0.0f, 0.0f, 0.0f, 0.0f);
    run(p, 10);
    EXPECT_NEAR(height(p), at, 1e-4f);
    zEntEvent(&p->ent.base, 538, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(p->speed, 1.0f);

    // A pause over 30 updates ramps the speed scale down to its floor, whatever the time step.
    zEntEvent(&p->ent.base, 537, 30.0f, 0.0f, 0.0f, 0.0f);
    run(p, 29, 0.001f);
    EXPECT_NEAR(p->speed, 1.0f / 30, 1e-5f);
    run(p, 1, 0.5f);
    EXPECT_FLOAT_EQ(p->speed, 1e-6f);
    zEntEvent(&p->ent.base, 538, 0.0f, 0.0f, 0.0f, 0.0f);

    // Stop holds it still (and it says so once); Reset brings it back down.
    zEntEvent(&p->ent.base, 19);
    run(p, 3);
    EXPECT_EQ(count("STOPS"), 1);
    zEntEvent(&p->ent.base, 10);
    EXPECT_FLOAT_EQ(height(p), 0.0f);
    EXPECT_EQ(p->state, 3);
}

TEST_F(ScenePlatform, OnOffToggleVisibilityAndCollision) {
    zPlatform* p = plat("LIFT");
    struct Step {
        uint32_t event;
        uint16_t pflags;
        uint8_t chkby;
        bool visible;
    };
    const Step steps[] = {
        {39, 0, 0x18, true},             // Off
        {15, ZPLATFORM_ON, 0x18, true},  // Toggle
        {84, ZPLATFORM_ON, 0, true},     // Collision Off
        {85, ZPLATFORM_ON, 0x18, true},  // Collision and Visible On
        {4, ZPLATFORM_ON, 0x18, false},  // Invisible
        {86, ZPLATFORM_ON, 0, false},    // Collision and Visible Off
        {3, ZPLATFORM_ON, 0, true},      // Visible
    };
    for (const Step& s : steps) {
        zEntEvent(&p->ent.base, s.event);
        EXPECT_EQ(p->pflags, s.pflags) << "event " << s.event;
        EXPECT_EQ(p->ent.chkby, s.chkby) << "event " << s.event;
        EXPECT_EQ(xEntIsVisible(&p->ent) != 0, s.visible) << "event " << s.event;
    }
    EXPECT_EQ(zPlatform_Spring(p), nullptr);  // not a springboard
}

TEST_F(ScenePlatform, AMovePointPlatformAnnouncesThePointsItReaches) {
    zPlatform* p = plat("ROVER");
    EXPECT_EQ(p->lastPoint, obj("MP_A"));
    run(p, 19);  // 9.5 of the 10 units
    EXPECT_EQ(count("ARRIVALS"), 0);
    run(p, 2);
    EXPECT_EQ(count("ARRIVALS"), 1);
    EXPECT_EQ(p->lastPoint, obj("MP_B"));
    // SetSpeed and Accelerate (never below 0).
    zEntEvent(&p->ent.base, 203, 2.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(p->motion.mp.speed, 2.0f);
    zEntEvent(&p->ent.base, 204, -5.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(p->motion.mp.speed, 0.0f);
}

}  // namespace
