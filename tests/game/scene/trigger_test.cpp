// Triggers in a scene: their four shapes, the entities their links watch
// (entered once, left once), their reset, their save bits, and the
// missile's sphere test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/collision/xCollide.h"
#include "engine/model/xModel.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zEntTrigger.h"
#include "game/worldobj/zPlatform.h"
#include "scene_disc.h"
#include "tests/support/pkg_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {

xBase* obj(const char* name) { return zSceneFindObject(xStrHash(name)); }
zEntTrigger* trig(const char* name) { return zEntTriggerFromEnt(reinterpret_cast<xEnt*>(obj(name))); }
int16_t count(const char* name) { return reinterpret_cast<_xCounter*>(obj(name))->count; }

pkgtool::AssetSpec boxModel(const char* name) {
    rwshapes::ShapeOptions o;
    RpClump* c = rwshapes::makeBox(o);
    pkgtool::AssetSpec s;
    s.id = xStrHash(name);
    s.type = testpkg::Code("MODL");
    s.data = rwshapes::clumpStream(c);
    s.align = 16;
    RpClumpDestroy(c);
    return s;
}

// Triggers of every shape, each with a watching pair of links on the mover;
// a box turned a quarter turn about y; a box whose corners are swapped; a
// trigger of no shape; one watching an id that names nothing.
const char* kScene =
    "entity MOVER PLAT 6 1 model=BOX pos=100,0,0\n"
    "motion er\n"
    "entity T_SPHERE TRIG 1 1 subtype=1 pos=0,0,0 f32:0 f32:0 f32:0 f32:2\n"
    "link 212 11 IN_SPHERE sender=MOVER\n"
    "link 213 11 OUT_SPHERE sender=MOVER\n"
    "entity T_BOX TRIG 1 1 subtype=0 pos=10,0,0 ang=1.5707963,0,0 f32:14 f32:1 f32:1 f32:6 f32:-1 f32:-1\n"
    "link 212 11 IN_BOX sender=MOVER\n"
    "entity T_CYL TRIG 1 1 subtype=2 pos=20,0,0 f32:20 f32:0 f32:0 f32:1 f32:3\n"
    "link 212 11 IN_CYL sender=MOVER\n"
    "entity T_DISC TRIG 1 1 subtype=3 pos=30,0,0 f32:30 f32:0 f32:0 f32:2\n"
    "link 212 11 IN_DISC sender=MOVER\n"
    "entity T_FLIPPED TRIG 1 1 subtype=0 pos=40,0,0 f32:39 f32:-1 f32:-1 f32:41 f32:1 f32:1\n"
    "entity T_NOSHAPE TRIG 1 1 subtype=4 pos=50,0,0 f32:50 f32:0 f32:0 f32:100\n"
    "entity T_GHOST TRIG 1 1 subtype=1 pos=0,0,0 f32:0 f32:0 f32:0 f32:1000\n"
    "link 212 11 IN_GHOST sender=NOBODY\n"
    "link 213 11 IN_GHOST sender=NOBODY\n"
    "entity T_ONEWAY TRIG 1 1 subtype=1 pos=60,0,0 f32:60 f32:0 f32:0 f32:2 "
    "f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:1 f32:0 f32:0 u32:1\n"
    "counter IN_SPHERE 1 0\n"
    "counter OUT_SPHERE 1 0\n"
    "counter IN_BOX 1 0\n"
    "counter IN_CYL 1 0\n"
    "counter IN_DISC 1 0\n"
    "counter IN_GHOST 1 0\n";

class SceneTrigger : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scenedisc::BuildSceneDisc("trigger", "TR01", kScene, {boxModel("BOX")}); }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("trigger"); }
    void SetUp() override {
        scenedisc::EnterScene("TR01");
        mover_ = reinterpret_cast<xEnt*>(obj("MOVER"));
        ASSERT_NE(mover_, nullptr);
        ASSERT_NE(mover_->model, nullptr);
        for (const char* t : {"T_SPHERE", "T_BOX", "T_CYL", "T_DISC", "T_FLIPPED", "T_NOSHAPE", "T_GHOST"})
            ASSERT_NE(trig(t), nullptr) << t;
    }
    void TearDown() override { scenedisc::LeaveScene(); }

    void moveTo(float x, float y, float z) { xModelGetFrame(mover_->model)->pos = {x, y, z}; }
    static void step(const char* name) { zEntTriggerUpdate(trig(name), zSceneGetCurrent(), 1.0f / 60.0f); }

    xEnt* mover_ = nullptr;
};

TEST_F(SceneTrigger, ShapesHoldTheirPoints) {
    struct Case {
        const char* trigger;
        xVec3 point;
        bool inside;
    };
    const Case cases[] = {
        {"T_SPHERE", {0, 0, 0}, true},     {"T_SPHERE", {0, 2, 0}, true},     {"T_SPHERE", {1.5f, 1.5f, 0}, false},
        // Corners 14,1,1 and 6,-1,-1 around 10,0,0: 8 long on x, turned to lie along z.
        {"T_BOX", {10, 0, 3.9f}, true},    {"T_BOX", {10, 0, -3.9f}, true},   {"T_BOX", {13, 0, 0}, false},
        {"T_BOX", {10, 1.1f, 0}, false},
        // Centre 20,0,0, radius 1, 3 up and down from the centre.
        {"T_CYL", {20, 2.9f, 0.9f}, true}, {"T_CYL", {20, -2.9f, 0}, true},   {"T_CYL", {20, 3.1f, 0}, false},
        {"T_CYL", {21.1f, 0, 0}, false},
        // A disc holds points as a sphere of its radius.
        {"T_DISC", {30, 1.9f, 0}, true},   {"T_DISC", {32.1f, 0, 0}, false},
        // Swapped corners make an empty box; a fifth shape holds nothing.
        {"T_FLIPPED", {40, 0, 0}, false},  {"T_NOSHAPE", {50, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zEntTriggerPointInside(*trig(c.trigger), c.point), c.inside)
            << c.trigger << " " << c.point.x << "," << c.point.y << "," << c.point.z;
}

TEST_F(SceneTrigger, AWatchedEntityEntersOnceAndLeavesOnce) {
    moveTo(100, 0, 0);
    step("T_SPHERE");
    EXPECT_EQ(count("IN_SPHERE"), 0);
    EXPECT_EQ(count("OUT_SPHERE"), 0);  // never seen inside: no exit

    moveTo(0, 1, 0);
    for (int i = 0; i < 5; ++i) step("T_SPHERE");
    EXPECT_EQ(count("IN_SPHERE"), 1);
    EXPECT_EQ(count("OUT_SPHERE"), 0);
    // While it is inside, the links are armed under their flagged events.
    EXPECT_EQ(trig("T_SPHERE")->base.links[0].sourceEvent, kTriggerEnterFlagged);
    EXPECT_EQ(trig("T_SPHERE")->base.links[1].sourceEvent, kTriggerExitFlagged);
    // Ordinary dispatch of the events the links stand for fires nothing.
    zEntEvent(&trig("T_SPHERE")->base, kTriggerEnterEntity);
    EXPECT_EQ(count("IN_SPHERE"), 1);

    moveTo(5, 0, 0);
    for (int i = 0; i < 5; ++i) step("T_SPHERE");
    EXPECT_EQ(count("IN_SPHERE"), 1);
    EXPECT_EQ(count("OUT_SPHERE"), 1);
    EXPECT_EQ(trig("T_SPHERE")->base.links[0].sourceEvent, kTriggerEnterEntity);
    EXPECT_EQ(trig("T_SPHERE")->base.links[1].sourceEvent, kTriggerExitEntity);

    moveTo(0, -1, 0);
    step("T_SPHERE");
    EXPECT_EQ(count("IN_SPHERE"), 2);
}

TEST_F(SceneTrigger, EachShapeSeesTheMoverByItsModelPosition) {
    struct Case {
        const char* trigger;
        const char* counter;
        xVec3 outside, inside;
    };
    const Case cases[] = {
        {"T_BOX", "IN_BOX", {13, 0, 0}, {10, 0, 3.5f}},
        {"T_CYL", "IN_CYL", {20, 3.5f, 0}, {20, 2.5f, 0.5f}},
        {"T_DISC", "IN_DISC", {30, 2.5f, 0}, {30, 1.5f, 0}},
    };
    for (const Case& c : cases) {
        moveTo(c.outside.x, c.outside.y, c.outside.z);
        step(c.trigger);
        EXPECT_EQ(count(c.counter), 0) << c.trigger;
        moveTo(c.inside.x, c.inside.y, c.inside.z);
        step(c.trigger);
        step(c.trigger);
        EXPECT_EQ(count(c.counter), 1) << c.trigger;
    }
}

TEST_F(SceneTrigger, AnIdThatNamesNothingIsAlwaysOutside) {
    for (int i = 0; i < 3; ++i) step("T_GHOST");
    EXPECT_EQ(count("IN_GHOST"), 0);
}

TEST_F(SceneTrigger, ADisabledTriggerWatchesNothing) {
    zEntTrigger* t = trig("T_SPHERE");
    xBaseDisable(&t->base);
    moveTo(0, 0, 0);
    step("T_SPHERE");
    EXPECT_EQ(count("IN_SPHERE"), 0);
    xBaseEnable(&t->base);
    step("T_SPHERE");
    EXPECT_EQ(count("IN_SPHERE"), 1);
}

TEST_F(SceneTrigger, ResetClearsTheInsideFlagsButKeepsArmedLinks) {
    zEntTrigger* t = trig("T_SPHERE");
    moveTo(0, 0, 0);
    step("T_SPHERE");
    t->entered = kTriggerPlayerInside | kTriggerMissileInside;
    zEntEvent(&t->base, 10);
    EXPECT_EQ(t->entered, 0u);
    EXPECT_EQ(t->base.links[0].sourceEvent, kTriggerEnterFlagged);
    step("T_SPHERE");
    EXPECT_EQ(count("IN_SPHERE"), 1);  // still inside: not entered again
}

TEST_F(SceneTrigger, TheMissileTestsAMovingSphere) {
    const xVec3 still = {0, 0, 0}, along = {1, 0, 0}, across = {0, 0, 1};
    struct Case {
        const char* trigger;
        xVec3 centre;
        float r;
        xVec3 vel;
        bool hit;
    };
    const Case cases[] = {
        {"T_SPHERE", {2.4f, 0, 0}, 0.5f, still, true},
        {"T_SPHERE", {2.6f, 0, 0}, 0.5f, still, false},
        {"T_BOX", {10, 0, 4.4f}, 0.5f, still, true},
        {"T_BOX", {10, 0, 4.6f}, 0.5f, still, false},
        // A disc is a flat circle for the missile: a sphere above it misses.
        {"T_DISC", {30, 0.4f, 0}, 0.5f, still, true},
        {"T_DISC", {30, 1.5f, 0}, 0.5f, still, false},
        {"T_NOSHAPE", {50, 0, 0}, 1.0f, still, false},
        // One-way along x: moving along it hits, across it (dot 0) does not.
        {"T_ONEWAY", {60, 0, 0}, 0.5f, along, true},
        {"T_ONEWAY", {60, 0, 0}, 0.5f, across, false},
        {"T_ONEWAY", {60, 0, 0}, 0.5f, -along, false},
    };
    for (const Case& c : cases) {
        const xSphere s = {c.centre, c.r};
        EXPECT_EQ(zEntTriggerHitsSphere(*trig(c.trigger), s, c.vel), c.hit)
            << c.trigger << " " << c.centre.x << "," << c.centre.y << "," << c.centre.z;
    }
    xBaseDisable(&trig("T_SPHERE")->base);
    EXPECT_FALSE(zEntTriggerHitsSphere(*trig("T_SPHERE"), xSphere{{0, 0, 0}, 1.0f}, still));
}

TEST_F(SceneTrigger, RecordsAreBuiltFromTheAsset) {
    zEntTrigger* t = trig("T_BOX");
    EXPECT_EQ(t->base.baseType, 1);
    EXPECT_EQ(t->subtype, kTriggerBox);
    EXPECT_EQ(t->base.eventHandler, zEntTriggerEventCB);
    EXPECT_EQ(t->move, nullptr);
    EXPECT_NEAR(t->triggerMatrix.pos.x, 10.0f, 1e-5f);
    EXPECT_NEAR(t->triggerMatrix.pos.z, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(t->triggerBox.upper.x, 4.0f);
    EXPECT_FLOAT_EQ(t->triggerBox.lower.y, -1.0f);
    EXPECT_EQ(trig("T_FLIPPED")->triggerBox.upper.x, -1.0f);
    EXPECT_EQ(trig("T_NOSHAPE")->base.links, nullptr);
    EXPECT_EQ(trig("T_SPHERE")->triggerBox.upper.x, 0.0f);
    // A point tested for the player needs no watched link.
    EXPECT_EQ(zEntTriggerFromEnt(mover_), nullptr);
}

}  // namespace
