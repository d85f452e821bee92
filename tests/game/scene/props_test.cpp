// Pendulums, gusts, volumes and their occluders, and goo in a scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/collision/xBound.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/scene/xScene.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zGust.h"
#include "game/worldobj/zPendulum.h"
#include "game/worldobj/zVolume.h"
#include "scene_disc.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/rw_shapes.h"

namespace {

xBase* obj(const std::string& name) { return zSceneFindObject(xStrHash(name.c_str())); }
int16_t count(const char* name) { return reinterpret_cast<_xCounter*>(obj(name))->count; }

// A volume's asset line: a box from lower to upper corner, turned for an
// occluder by `rot` about its pivot x.
std::string volume(const std::string& name, xVec3 lo, xVec3 hi, float rot = 0, float pivot = 0) {
    auto f = [](float v) { return " f32:" + std::to_string(v); };
    std::string s = "object " + name + " VOLU 29 1 u32:0";
    for (int i = 0; i < 8; ++i) s += " u8:0";
    for (int i = 0; i < 6; ++i) s += " f32:0";
    s += " u8:2 u8:0 u8:0 u8:0";
    s += f((lo.x + hi.x) / 2) + f((lo.y + hi.y) / 2) + f((lo.z + hi.z) / 2);
    s += f(hi.x) + f(hi.y) + f(hi.z) + f(lo.x) + f(lo.y) + f(lo.z);
    s += " f32:0" + f(rot) + f(pivot) + " u32:0\n";
    return s;
}

// An entity of the test's own with a model and a sphere bound.
struct Pushed {
    xMat4x3 mat = {};
    xModelInstance model = {};
    xEnt ent = {};
    Pushed() {
        mat.right = {1, 0, 0}, mat.up = {0, 1, 0}, mat.at = {0, 0, 1};
        model.mat = &mat;
        ent.model = &model;
        ent.bound.type = k_XBOUNDTYPE_SPHERE;
        at({0, 0, 0});
    }
    void at(xVec3 p) {
        mat.pos = p;
        ent.bound.sph = {p, 0.5f};
        xQuickCullForEverything(&ent.bound.qcd);
    }
};

class SceneProps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rwshapes::ShapeOptions o;
        RpClump* c = rwshapes::makeBox(o);
        pkgtool::AssetSpec box;
        box.id = xStrHash("PR_BOX");
        box.type = pkgtool::TypeCode("MODL");
        box.data = rwshapes::clumpStream(c);
        box.align = 32;
        RpClumpDestroy(c);
        std::string text =
            "entity SWING PEND 18 1 model=PR_BOX pos=0,5,0\n"
            "motion pen length=3 range=0.5 period=2 phase=0\n"
            "link 228 11 SWOOSH\n"
            "counter SWOOSH 1 0\n" +
            volume("WIND_ZONE", {-2, 0, -2}, {2, 4, 2}) + volume("SIDE_ZONE", {1, 0, -2}, {6, 4, 2}) +
            volume("HUGE_ZONE", {-50, 0, -50}, {50, 4, 50}) +
            // On, blowing +x at 4 for a fade of 1 s; a second on +z; one whose
            // volume is missing; one over the huge zone with particles.
            "object EAST GUST 28 1 u32:1 id:WIND_ZONE u32:0 f32:4 f32:0 f32:0 f32:1 f32:0\n"
            "object NORTH GUST 28 1 u32:1 id:SIDE_ZONE u32:0 f32:0 f32:0 f32:2 f32:0.1 f32:0\n"
            "object NOWHERE GUST 28 1 u32:1 id:NO_SUCH_ZONE u32:0 f32:9 f32:9 f32:9 f32:0.1 f32:1\n"
            "object STORM GUST 28 1 u32:0 id:HUGE_ZONE u32:0 f32:1 f32:0 f32:0 f32:1 f32:1\n"
            "entity MUD PLAT 6 1 model=PR_BOX pos=0,0,20 u8:0 u8:0 u16:4\n"
            "motion er\n";
        for (int i = 0; i < 11; ++i)
            text += volume("OCC" + std::to_string(i), {float(i), 0, -10}, {float(i) + 4, 3, -9});
        scenedisc::BuildSceneDisc("props", "PR01", text, {box});
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("props"); }
    void SetUp() override {
        scenedisc::EnterScene("PR01");
        zSceneSetup();
        gOccludeCount = 0;
    }
    void TearDown() override { scenedisc::LeaveScene(); }
};

_zPendulum* pendulum() { return reinterpret_cast<_zPendulum*>(obj("SWING")); }
void swing(int updates, float dt) {
    for (int i = 0; i < updates; ++i) zPendulum_Update(pendulum(), g_xSceneCur, dt);
}

TEST_F(SceneProps, APhaseZeroPendulumSwooshesAtHalfAndEndOfItsPeriod) {
    ASSERT_NE(pendulum(), nullptr);
    EXPECT_FLOAT_EQ(pendulum()->q1t, 2.0f);
    EXPECT_FLOAT_EQ(pendulum()->q3t, 1.0f);
    // The motion time reaches 1 after four updates, and passes it in the fifth.
    swing(4, 0.25f);
    EXPECT_EQ(count("SWOOSH"), 0);
    swing(1, 0.25f);
    EXPECT_EQ(count("SWOOSH"), 1);
    swing(4, 0.25f);
    EXPECT_EQ(count("SWOOSH"), 2);
    swing(8, 0.25f);
    EXPECT_EQ(count("SWOOSH"), 4);
    // Stopped, its time stands still: no Swoosh.
    zEntEvent(&pendulum()->base, 19);
    swing(16, 0.25f);
    EXPECT_EQ(count("SWOOSH"), 4);
}

TEST_F(SceneProps, AFrameAcrossBothSwooshTimesSendsOnlyTheFirst) {
    swing(1, 2.1f);
    EXPECT_EQ(count("SWOOSH"), 1);
}

TEST_F(SceneProps, AGustFadesInWhileTouchingAndOutOnceLeft) {
    Pushed p;
    zGustData d = {};
    // First touch: the strength starts near 0 and gains dt / fade a frame.
    zGustUpdateEnt(&p.ent, g_xSceneCur, 0.25f, &d);
    ASSERT_EQ(d.g[0], reinterpret_cast<zGust*>(obj("EAST")));
    EXPECT_NEAR(d.lerp[0], 0.25f, 1e-6f);
    EXPECT_NEAR(p.mat.pos.x, 4 * 0.25f * 0.25f, 1e-6f);
    for (int i = 0; i < 5; ++i) zGustUpdateEnt(&p.ent, g_xSceneCur, 0.25f, &d);
    EXPECT_FLOAT_EQ(d.lerp[0], 1.0f);
    EXPECT_EQ(d.gust_on, 1u);
    // Out of the zone: it fades out over the same time, then the slot frees.
    p.at({0, 10, 0});
    zGustUpdateEnt(&p.ent, g_xSceneCur, 0.25f, &d);
    EXPECT_FLOAT_EQ(d.lerp[0], -0.75f);
    for (int i = 0; i < 3; ++i) zGustUpdateEnt(&p.ent, g_xSceneCur, 0.25f, &d);
    EXPECT_EQ(d.g[0], nullptr);
    EXPECT_EQ(d.gust_on, 0u);
}

TEST_F(SceneProps, ShortFadesSwitchAtOnceAndTwoGustsKeepTheirSlots) {
    Pushed p;
    p.at({1.5f, 1, 0});  // in both zones
    zGustData d = {};
    zGustUpdateEnt(&p.ent, g_xSceneCur, 0.25f, &d);
    EXPECT_EQ(d.g[0], reinterpret_cast<zGust*>(obj("EAST")));
    EXPECT_EQ(d.g[1], reinterpret_cast<zGust*>(obj("NORTH")));
    EXPECT_FLOAT_EQ(d.lerp[1], 1.0f);  // a fade of 0.1 within a frame of 0.25
    for (int i = 0; i < 3; ++i) zGustUpdateEnt(&p.ent, g_xSceneCur, 0.25f, &d);
    EXPECT_EQ(d.g[0], reinterpret_cast<zGust*>(obj("EAST")));
    EXPECT_EQ(d.g[1], reinterpret_cast<zGust*>(obj("NORTH")));
    // The gust without a volume took no slot.
    EXPECT_EQ(d.g[2], nullptr);
    // Turned off, the gust leaves its slot at once.
    zEntEvent(obj("NORTH"), 39);
    zGustUpdateEnt(&p.ent, g_xSceneCur, 0.25f, &d);
    EXPECT_EQ(d.g[1], nullptr);
    EXPECT_FLOAT_EQ(d.lerp[1], 0.0f);
}

TEST_F(SceneProps, AGustOverAFloorAreaAbove1000EmitsNothing) {
    zGust* storm = reinterpret_cast<zGust*>(obj("STORM"));
    zEntEvent(&storm->base, 38);
    EXPECT_FLOAT_EQ(storm->debris_timer, 0.15f);
    zGustUpdateFX(0.2f);
    EXPECT_FLOAT_EQ(storm->debris_timer, 1e6f);
}

TEST_F(SceneProps, TheOccluderListHoldsTenVolumesOnceEach) {
    for (int i = 0; i < 11; ++i) zEntEvent(obj("OCC" + std::to_string(i)), 264);
    EXPECT_EQ(gOccludeCount, 10);
    zEntEvent(obj("OCC3"), 264);
    EXPECT_EQ(gOccludeCount, 10);
    // Off in the middle: the last takes its place.
    zEntEvent(obj("OCC3"), 265);
    EXPECT_EQ(gOccludeCount, 9);
    EXPECT_EQ(gOccludeList[3], reinterpret_cast<xVolume*>(obj("OCC9")));
    zEntEvent(obj("OCC10"), 265);  // not listed
    EXPECT_EQ(gOccludeCount, 9);
}

TEST_F(SceneProps, OccluderPlanesFacingTheCamera) {
    zEntEvent(obj("OCC0"), 264);  // x 0..4, y 0..3, its plane z = -10
    const xVec3 cam = {2, 1, 5};
    zVolume_OccludePrecalc(&cam);
    ASSERT_EQ(gOccludeCalcCount, 1);
    const zVolumeOccludeCalc& r = gOccludeCalc[0];
    // The camera on the negative side: the normal points away from it.
    EXPECT_NEAR(r.nz, -1.0f, 1e-6f);
    EXPECT_NEAR(r.d, 10.0f, 1e-5f);
    EXPECT_LT(r.nx * cam.x + r.ny * cam.y + r.nz * cam.z, r.d);
    // Within one unit of the plane: no record.
    const xVec3 near = {2, 1, -9.5f};
    zVolume_OccludePrecalc(&near);
    EXPECT_EQ(gOccludeCalcCount, 0);
}

TEST_F(SceneProps, GooIsListedOnceAndBracketedCollisionsPutItBack) {
    xEnt* mud = reinterpret_cast<xEnt*>(obj("MUD"));
    float depth = -1.0f;
    EXPECT_EQ(zGooIs(mud, depth, 0), 0);
    EXPECT_FLOAT_EQ(depth, -1.0f);  // untouched for an entity that is not goo
    EXPECT_EQ(zGooAdd(mud, 0.5f, 0), 1);
    EXPECT_EQ(zGooAdd(mud, 0.7f, 0), 1);
    EXPECT_EQ(zGooCount(), 1);
    EXPECT_EQ(zGooIs(mud, depth, 0), 1);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    const float y = xModelGetFrame(mud->model)->pos.y;
    zGooCollsBegin();
    EXPECT_FLOAT_EQ(xModelGetFrame(mud->model)->pos.y, y - 0.5f);
    zGooCollsEnd();
    EXPECT_FLOAT_EQ(xModelGetFrame(mud->model)->pos.y, y);
}

}  // namespace
