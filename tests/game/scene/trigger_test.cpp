// Triggers in a scene: the point test of each shape (as the player's
// collision step uses it), the missile's sphere test, the links that watch an entity (EnterEntity once per entry,
// ExitEntity only after an observed inside), refused short assets; and the
// dispatcher's "Set Check Point" with a marker.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/asset/xstransvc.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntTrigger.h"
#include "scene_disc.h"

namespace {

xBase* obj(const char* name) { return zSceneFindObject(xStrHash(name)); }
zEntTrigger* trig(const char* name) { return reinterpret_cast<zEntTrigger*>(obj(name)); }
int16_t count(const char* name) { return reinterpret_cast<_xCounter*>(obj(name))->count; }

// Sixteen floats of a trigger's own part: points 0 to 3, the direction, the flags.
std::string part(const char* p0, const char* p1, const char* dir = "0 0 0", uint32_t flags = 0) {
    std::string out;
    for (const char* words : {p0, p1, "0 0 0", "0 0 0", dir}) {
        std::string w = words;
        size_t at = 0;
        while (at < w.size()) {
            size_t end = w.find(' ', at);
            if (end == std::string::npos) end = w.size();
            out += " f32:" + w.substr(at, end - at);
            at = end + 1;
        }
    }
    return out + " u32:" + std::to_string(flags);
}

class SceneTrigger : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string text =
            // A box 4 wide (x), 2 high and 2 deep around (10, 1, 0), turned a
            // quarter round about y: in the world it is 2 wide and 4 deep.
            "entity T_BOX TRIG 1 1 subtype=0 pos=10,0,0 ang=1.5707963,0,0" + part("12 2 1", "8 0 -1") + "\n"
            "link 212 11 ENTERS sender=BALL\n"
            "link 213 11 EXITS sender=BALL\n"
            "entity T_SPHERE TRIG 1 1 subtype=1" + part("0 5 0", "2 0 0") + "\n"
            "entity T_CYL TRIG 1 1 subtype=2" + part("0 0 20", "1 3 0") + "\n"
            "entity T_DISC TRIG 1 1 subtype=3" + part("0 0 -20", "1.5 0 0") + "\n"
            "entity T_ONEWAY TRIG 1 1 subtype=1" + part("0 0 40", "2 0 0", "0 0 1", 1) + "\n"
            "entity T_UPSIDE TRIG 1 1 subtype=0" + part("-1 -1 -1", "1 1 1") + "\n"
            "entity T_ODD TRIG 1 1 subtype=7" + part("0 0 0", "100 100 0") + "\n"
            "entity T_SHORT TRIG 1 1 size=100\n"
            "entity BALL SIMP 11 1 u32:0 u32:0 u32:0\n"
            "counter ENTERS 1 0\n"
            "counter EXITS 1 0\n"
            "object DSP DPAT 30 1\n"
            "marker CP_MARK 1,2,3\n";
        scenedisc::BuildSceneDisc("trigger", "TG01", text);
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("trigger"); }
    void SetUp() override {
        scenedisc::EnterScene("TG01");
        ASSERT_NE(trig("T_BOX"), nullptr);
    }
    void TearDown() override { scenedisc::LeaveScene(); }
};

TEST_F(SceneTrigger, EachShapeTestsAPointAsItsVolume) {
    struct Case {
        const char* trigger;
        xVec3 point;
        bool inside;
    };
    const Case cases[] = {
        {"T_BOX", {10, 1, 0}, true},
        {"T_BOX", {10.9f, 1, 1.9f}, true},    // turned: 1 either side in x, 2 in z
        {"T_BOX", {11.5f, 1, 0}, false},
        {"T_BOX", {10, 1, -2.1f}, false},
        {"T_BOX", {10, 2.1f, 0}, false},
        {"T_SPHERE", {0, 6.9f, 0}, true},
        {"T_SPHERE", {1.5f, 6.5f, 0}, false},
        {"T_CYL", {0.5f, 2.9f, 20.5f}, true},  // its height either side of its centre point
        {"T_CYL", {0, -2.9f, 20}, true},
        {"T_CYL", {0, -3.1f, 20}, false},
        {"T_CYL", {0, 3.1f, 20}, false},
        {"T_CYL", {1.1f, 1, 20}, false},
        {"T_DISC", {0, 1.4f, -20}, true},      // a sphere for points
        {"T_DISC", {0, 1.6f, -20}, false},
        {"T_UPSIDE", {0, 0, 0}, false},        // corner 0 below corner 1: empty
        {"T_ODD", {0, 0, 0}, false},           // no such shape
    };
    for (const Case& c : cases)
        EXPECT_EQ(zEntTriggerPointInside(*trig(c.trigger), c.point), c.inside)
            << c.trigger << " at " << c.point.x << "," << c.point.y << "," << c.point.z;
}

TEST_F(SceneTrigger, TheMissilesSphereTestHonoursOneWayDiscsAndDisabling) {
    const xVec3 still = {0, 0, 0}, along = {0, 0, 1}, across = {1, 0, 0};
    // One way: only a sphere moving along the direction hits.
    EXPECT_TRUE(zEntTriggerHitsSphere(*trig("T_ONEWAY"), {{0, 0, 40}, 0.5f}, along));
    EXPECT_FALSE(zEntTriggerHitsSphere(*trig("T_ONEWAY"), {{0, 0, 40}, 0.5f}, across));
    EXPECT_FALSE(zEntTriggerHitsSphere(*trig("T_ONEWAY"), {{0, 0, 40}, 0.5f}, still));
    // A disc is a flat circle for spheres: 1.4 above it with radius 0.5 misses.
    EXPECT_FALSE(zEntTriggerHitsSphere(*trig("T_DISC"), {{0, 1.4f, -20}, 0.5f}, still));
    EXPECT_TRUE(zEntTriggerHitsSphere(*trig("T_DISC"), {{0, 0.3f, -20}, 0.5f}, still));
    EXPECT_TRUE(zEntTriggerHitsSphere(*trig("T_BOX"), {{11.3f, 1, 0}, 0.5f}, still));
    zEntEvent(&trig("T_BOX")->base, 2);  // Disable
    EXPECT_FALSE(zEntTriggerHitsSphere(*trig("T_BOX"), {{10, 1, 0}, 0.5f}, still));
}

TEST_F(SceneTrigger, AWatchedEntityEntersOncePerVisitAndExitsOnlyAfterBeingSeenInside) {
    zEntTrigger* t = trig("T_BOX");
    xEnt* ball = reinterpret_cast<xEnt*>(obj("BALL"));
    ASSERT_NE(ball, nullptr);
    ball->bound.type = k_XBOUNDTYPE_SPHERE;
    auto at = [&](float x) {
        ball->bound.sph.center = {x, 1, 0};
        zEntTriggerUpdate(t, nullptr, 1.0f / 60);
    };
    at(0);  // never inside: no exit
    at(0);
    EXPECT_EQ(count("ENTERS"), 0);
    EXPECT_EQ(count("EXITS"), 0);
    at(10);
    at(10);
    at(10.5f);
    EXPECT_EQ(count("ENTERS"), 1);
    EXPECT_EQ(count("EXITS"), 0);
    at(20);
    at(20);
    EXPECT_EQ(count("EXITS"), 1);
    at(10);
    EXPECT_EQ(count("ENTERS"), 2);
    // A disabled trigger watches nothing; the reset clears the inside flags only.
    t->entered = kTriggerPlayerInside | kTriggerMissileInside;
    zEntEvent(&t->base, 10);
    EXPECT_EQ(t->entered, 0u);
    zEntEvent(&t->base, 2);
    at(20);
    EXPECT_EQ(count("EXITS"), 1);
}

TEST_F(SceneTrigger, AnAssetTooShortForItsVolumeIsRefused) { EXPECT_EQ(obj("T_SHORT"), nullptr); }

TEST_F(SceneTrigger, SetCheckPointStoresTheMarkersPlaceAndTheYawGiven) {
    globals.checkpointPos = {7, 7, 7};
    globals.checkpointYaw = 0.5f;
    xBase* dsp = obj("DSP");
    ASSERT_NE(dsp, nullptr);
    // Without a marker nothing is stored.
    const float quarter[4] = {90, 0, 0, 0};
    zEntEvent(dsp, 194, quarter, nullptr);
    EXPECT_FLOAT_EQ(globals.checkpointPos.x, 7);
    EXPECT_FLOAT_EQ(globals.checkpointYaw, 0.5f);
    zEntEvent(dsp, 194, quarter, static_cast<xBase*>(xSTFindAsset(xStrHash("CP_MARK"), nullptr)));
    EXPECT_FLOAT_EQ(globals.checkpointPos.x, 1);
    EXPECT_FLOAT_EQ(globals.checkpointPos.y, 2);
    EXPECT_FLOAT_EQ(globals.checkpointPos.z, 3);
    EXPECT_NEAR(globals.checkpointYaw, 1.5707963f, 1e-5f);
}

}  // namespace
