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
                                  // Breaks at once when mounted, returns after 40 s.
                                  "entity FLOOR PLAT 6 1 model=P_BOX pos=0,0,-10 u8:9 u8:0 u16:4 f32:0 u32:0 f32:40 u32:0\n"
                                  "motion er\n"
                                  "link 34 11 BREAKS\n"
                                  // Turns 90 degrees at 90 a second, no ramps; three rest angles.
                                  "entity BLADE PLAT 6 1 model=P_BOX pos=20,0,0 u8:12 u8:0 u16:4 u32:0 u32:3 "
                                  "f32:360 f32:0 f32:90 f32:180 f32:0 f32:0 f32:0 u32:3 f32:90 f32:0 f32:0\n"
                                  "motion er\n"
                                  "link 361 11 HITS\n"
                                  "entity MOVER PLAT 6 1 model=P_BOX pos=40,0,0 u8:13 u8:0 u16:4\n"
                                  "motion er\n"
                                  "link 390 11 FM_DONE\n"
                                  "counter BREAKS 1 0\n"
                                  "counter HITS 1 0\n"
                                  "counter FM_DONE 1 0\n"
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

TEST_F(ScenePlatform, ABreakawayWithoutDelayFallsOnTheFirstUpdateAndComesBack) {
    zPlatform* p = plat("FLOOR");
    EXPECT_EQ(p->state, ZPLATFORM_BA_IDLE);
    zPlatform_Mount(p);
    EXPECT_EQ(p->state, ZPLATFORM_BA_BREAKING);
    run(p, 1);
    EXPECT_EQ(p->state, ZPLATFORM_BA_FALLING);
    EXPECT_EQ(count("BREAKS"), 1);
    EXPECT_TRUE(p->ent.pflags & 0x4);  // gravity on
    EXPECT_FLOAT_EQ(p->tmr, 40.0f);
    // It never lands here: after 25 s of falling it stops and waits.
    run(p, 249);
    EXPECT_EQ(p->state, ZPLATFORM_BA_FALLING);
    run(p, 2);
    EXPECT_EQ(p->state, ZPLATFORM_BA_STOPPED);
    EXPECT_FALSE(p->ent.pflags & 0x4);
    run(p, 150);
    EXPECT_EQ(p->state, ZPLATFORM_BA_IDLE);  // its return delay ran out: reset
    EXPECT_FLOAT_EQ(xModelGetFrame(p->ent.model)->pos.z, -10.0f);
    zPlatform_Mount(p);
    zPlatform_Mount(p);  // a second mount while breaking changes nothing
    EXPECT_EQ(p->state, ZPLATFORM_BA_BREAKING);
}

TEST_F(ScenePlatform, APaddleTurnsAtItsSpeedAndBumpsAtItsLastOrientation) {
    zPlatform* p = plat("BLADE");
    run(p, 1);  // snaps to its start orientation
    EXPECT_EQ(p->state, ZPLATFORM_PADDLE_IDLE);
    EXPECT_EQ(p->ctr, 0);
    float t[3];
    p->state = ZPLATFORM_PADDLE_TURN_NEXT;
    p->ctr = 1;
    EXPECT_FLOAT_EQ(SolvePaddleMotion(p, t, 0.5f), 45.0f);
    EXPECT_FLOAT_EQ(t[0] + t[1] + t[2], 1.0f);
    p->state = ZPLATFORM_PADDLE_IDLE;
    p->ctr = 0;

    // Run forward: a quarter turn in a second, with Paddle Hit Left.
    const float fwd[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    zEntEvent(&p->ent.base, 18, fwd);
    EXPECT_EQ(p->state, ZPLATFORM_PADDLE_TURN_NEXT);
    EXPECT_EQ(p->ctr, 1);
    EXPECT_FLOAT_EQ(p->tmr, 1.0f);
    run(p, 11);
    EXPECT_EQ(p->state, ZPLATFORM_PADDLE_IDLE);
    zEntEvent(&p->ent.base, 18, fwd);
    run(p, 11);
    EXPECT_EQ(p->ctr, 2);
    // At the last orientation without wrapping a forward run is ignored...
    zEntEvent(&p->ent.base, 18, fwd);
    EXPECT_EQ(p->state, ZPLATFORM_PADDLE_IDLE);
    // ...and asked as a bump only it springs back over 0.2 s in place.
    const float bump[4] = {-1.0f, 1.0f, 0.0f, 0.0f};
    zEntEvent(&p->ent.base, 18, bump);
    EXPECT_EQ(p->state, ZPLATFORM_PADDLE_BUMP_BACK);
    EXPECT_EQ(p->ctr, 2);
    EXPECT_FLOAT_EQ(p->tmr, 0.2f);
    run(p, 3);
    EXPECT_EQ(p->state, ZPLATFORM_PADDLE_IDLE);
    // Direction 0 snaps to an orientation; one past the count is ignored.
    const float snap[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    zEntEvent(&p->ent.base, 18, snap);
    run(p, 1);
    EXPECT_EQ(p->ctr, 1);
    const float past[4] = {0.0f, 3.0f, 0.0f, 0.0f};
    zEntEvent(&p->ent.base, 18, past);
    EXPECT_EQ(p->state, ZPLATFORM_PADDLE_IDLE);
    EXPECT_EQ(count("HITS"), 0);  // runs are no hits
}

TEST_F(ScenePlatform, APaddleTurnHasATrapezoidOrATriangleOfSpeed) {
    zPlatform* p = plat("BLADE");
    zPlatformAsset* a = const_cast<zPlatformAsset*>(p->passet);
    struct Case {
        float speed, accel, decel, remaining;
        float t0, t1, t2, angle;
    };
    // 90 degrees from orientation 0 to 1.
    const Case cases[] = {
        {90, 0, 0, 0.5f, 0, 1, 0, 45},
        {90, 0.5f, 0.5f, 1.5f, 0.5f, 0.5f, 0.5f, 0.0f},      // not started
        {90, 0.5f, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f, 84.375f},  // in the slow-down
        {30, 0, 0, 1.5f, 0, 3, 0, 45},
        // Too short to reach 180 a second: a triangle, each ramp sqrt(0.5) s.
        {180, 1, 1, 0.70710678f, 0.70710678f, 0, 0.70710678f, 45},
    };
    for (const Case& c : cases) {
        a->paddle.speed = c.speed;
        a->paddle.accelTime = c.accel;
        a->paddle.decelTime = c.decel;
        p->state = ZPLATFORM_PADDLE_TURN_NEXT;
        p->ctr = 1;
        float t[3];
        const float angle = SolvePaddleMotion(p, t, c.remaining);
        EXPECT_NEAR(t[0], c.t0, 1e-4f) << c.speed;
        EXPECT_NEAR(t[1], c.t1, 1e-4f) << c.speed;
        EXPECT_NEAR(t[2], c.t2, 1e-4f) << c.speed;
        EXPECT_NEAR(angle, c.angle, 1e-3f) << c.speed << " " << c.remaining;
    }
}

TEST_F(ScenePlatform, EventsMovePlatformsByChannelAndIgnoreABusyChannel) {
    zPlatform* p = plat("MOVER");
    // Translate World Y by 3 over 1 s; Translate World X by 2 over 1 s with
    // a quarter second of speed-up and of slow-down.
    const float up[4] = {3.0f, 1.0f, 0.0f, 0.0f};
    const float over[4] = {2.0f, 1.0f, 0.25f, 0.25f};
    zEntEvent(&p->ent.base, 382, up);
    zEntEvent(&p->ent.base, 381, over);
    zEntEvent(&p->ent.base, 382, over);  // the channel is busy: ignored
    EXPECT_EQ(p->fmrt->on, (1u << 4) | (1u << 3));
    run(p, 5);
    const xVec3 half = xModelGetFrame(p->ent.model)->pos;
    EXPECT_NEAR(half.y, 1.5f, 1e-4f);
    EXPECT_NEAR(half.x, 41.0f, 1e-4f);
    run(p, 6);
    const xVec3 end = xModelGetFrame(p->ent.model)->pos;
    EXPECT_FLOAT_EQ(end.y, 3.0f);
    EXPECT_FLOAT_EQ(end.x, 42.0f);
    EXPECT_EQ(p->fmrt->on, 0u);
    EXPECT_EQ(count("FM_DONE"), 0);  // 390 is the first channel's
    // Stop pauses the channels, Run resumes them.
    zEntEvent(&p->ent.base, 378, up);
    zEntEvent(&p->ent.base, 19);
    run(p, 3);
    EXPECT_FLOAT_EQ(p->fmrt->remaining[0], 1.0f);
    zEntEvent(&p->ent.base, 18);
    run(p, 11);
    EXPECT_EQ(count("FM_DONE"), 1);
    EXPECT_FLOAT_EQ(xModelGetFrame(p->ent.model)->pos.x, 45.0f);
}

}  // namespace
