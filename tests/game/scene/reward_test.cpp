// The reward queue: requests launched one kind each per 0.2 s as reward
// pickups, kinds without a free pickup (or past 20) credited at once, all
// rewards given at once, the queue's switch, the slots forgotten with their
// scene; and the toss of a dropped pickup onto its target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/asset/xstransvc.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntPickup.h"
#include "scene_disc.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/pkg_writer.h"
#include "tools/common/rw_shapes.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

xBase* obj(const std::string& name) { return zSceneFindObject(xStrHash(name.c_str())); }
zEntPickup* pickup(const std::string& name) { return reinterpret_cast<zEntPickup*>(obj(name)); }
uint32_t stateCode(const zEntPickup* p) { return p->state & ZPICKUP_STATE_MASK; }

// Ten purple reward pickups (slots 00 to 09), one blue (slot 10), and a
// pickup that a counter's link drops.
std::string sceneText() {
    std::string s = "pickups PICKS PurpleShiny:K_BOX BlueShiny:K_BOX GreenShiny:K_BOX\n";
    for (int i = 0; i < 11; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "boot_reward_pickup%02d", i);
        s += std::string("entity ") + name + " PKUP 4 1 pos=0,0,-50 id:" + (i < 10 ? "PurpleShiny" : "BlueShiny") +
             " u16:0\n";
    }
    s += "entity TOSSED PKUP 4 1 pos=6,1,2 id:GreenShiny u16:2\n";
    s += "counter DROPPER 1 0\nlink 0 178 TOSSED\n";
    return s;
}

class SceneReward : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rwshapes::ShapeOptions o;
        RpClump* c = rwshapes::makeBox(o);
        pkgtool::AssetSpec box;
        box.id = xStrHash("K_BOX");
        box.type = pkgtool::TypeCode("MODL");
        box.data = rwshapes::clumpStream(c);
        box.align = 32;
        RpClumpDestroy(c);
        scenedisc::BuildSceneDisc("reward", "RW01", sceneText(), {box});
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("reward"); }
    void SetUp() override {
        scenedisc::EnterScene("RW01");
        // The table lies in the scene's package: bound now, the pickups built
        // again over it.
        zPickupTableInit();
        zScene* s = zSceneGetCurrent();
        zEntPickup* list = static_cast<zEntPickup*>(s->typeObjects[4]);
        for (uint32_t i = 0; i < s->typeCount[4]; ++i)
            zEntPickupInit(&list[i], const_cast<xEntAsset*>(list[i].ent.asset));
        zEntPickup_Setup();
        globals.health = globals.maxHealth = 3;
        globals.shinyCount = 0;
        globals.ShinyValuePurple = 1;
        globals.ShinyValueBlue = 10;
        globals.ShinyValueGreen = 100;
        globals.ShinyValueYellow = 1000;
        globals.ShinyValueRed = 10000;
        globals.player.bound.type = k_XBOUNDTYPE_SPHERE;
        globals.player.bound.sph = {{0.0f, 0.0f, 100.0f}, 1.0f};
    }
    void TearDown() override {
        scenedisc::LeaveScene();
        zPickupTableInit();
    }
    static zEntPickup* slot(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "boot_reward_pickup%02d", i);
        return pickup(name);
    }
    static int inFlight() {
        int n = 0;
        for (int i = 0; i < 11; ++i) n += stateCode(slot(i)) == ZPICKUP_GRABBED;
        return n;
    }
};

TEST_F(SceneReward, RewardPickupsRestCollectedAndHidden) {
    for (int i = 0; i < 11; ++i) {
        EXPECT_TRUE(isRewardPickup(slot(i))) << i;
        EXPECT_EQ(slot(i)->state, ZPICKUP_LIVE | ZPICKUP_COLLECTED) << i;
        EXPECT_FALSE(xEntIsVisible(&slot(i)->ent)) << i;
    }
    EXPECT_FALSE(isRewardPickup(pickup("TOSSED")));
}

// All ten purple slots in flight: a request of purple, blue, green, purple,
// blue credits the purples at once, launches the first blue, and credits
// the green (no slot) and the second blue (its one slot busy) at once.
TEST_F(SceneReward, KindsWithoutAFreePickupAreCreditedAtOnce) {
    const uint32_t purples[10] = {};
    zEntPickup_SpawnNRewards(purples, 10, xVec3{0, 0, 0});
    for (int f = 0; f < 10 * 12 + 1; ++f) zEntPickup_SceneUpdate(kDt);
    ASSERT_EQ(inFlight(), 10);
    ASSERT_EQ(globals.shinyCount, 0);
    const uint32_t kinds[5] = {0, 1, 2, 0, 1};
    zEntPickup_SpawnNRewards(kinds, 5, xVec3{0, 0, 0});
    for (int f = 0; f < 5 * 12 + 1; ++f) zEntPickup_SceneUpdate(kDt);
    EXPECT_EQ(stateCode(slot(10)), ZPICKUP_GRABBED);
    EXPECT_EQ(globals.shinyCount, 1 + 100 + 1 + 10);
}

// Three requests of the same frame launch side by side, one kind each per
// 0.2 s; the first launch comes in the next update.
TEST_F(SceneReward, RequestsLaunchInParallelOneKindEachPerInterval) {
    const uint32_t two[2] = {0, 0};
    for (int r = 0; r < 3; ++r) zEntPickup_SpawnNRewards(two, 2, xVec3{0, 0, 0});
    const struct {
        int frames;
        int flying;
    } steps[] = {{1, 3}, {10, 3}, {3, 6}};
    for (const auto& s : steps) {
        for (int f = 0; f < s.frames; ++f) zEntPickup_SceneUpdate(kDt);
        EXPECT_EQ(inFlight(), s.flying) << s.frames;
    }
}

// Given all at once mid-request: the pickups in flight are credited as they
// are finished, the kinds not launched yet are added, nothing twice.
TEST_F(SceneReward, GivingAllNowCreditsOnlyWhatIsLeft) {
    const uint32_t kinds[4] = {0, 1, 2, 2};
    zEntPickup_SpawnNRewards(kinds, 4, xVec3{0, 0, 0});
    for (int f = 0; f < 14; ++f) zEntPickup_SceneUpdate(kDt);  // purple and blue launched
    ASSERT_EQ(inFlight(), 2);
    zEntPickup_GiveAllRewardsNow();
    EXPECT_EQ(globals.shinyCount, 1 + 10 + 100 + 100);
    EXPECT_EQ(inFlight(), 0);
    for (int f = 0; f < 60; ++f) zEntPickup_SceneUpdate(kDt);
    EXPECT_EQ(globals.shinyCount, 211);
}

// A request past 20 kinds keeps 20 and credits the rest at once; the queue
// switched off takes nothing; the total never passes 99,999.
TEST_F(SceneReward, LongRequestsTheSwitchAndTheCap) {
    uint32_t many[25];
    for (uint32_t& k : many) k = 3;
    zEntPickup_SpawnNRewards(many, 25, xVec3{0, 0, 0});
    EXPECT_EQ(globals.shinyCount, 5000);
    for (int f = 0; f < 300; ++f) zEntPickup_SceneUpdate(kDt);
    EXPECT_EQ(globals.shinyCount, 25000);  // yellow has no slots: each credited at launch
    zEntPickup_RewardQueueSwitch(0);
    zEntPickup_SpawnNRewards(many, 1, xVec3{0, 0, 0});
    for (int f = 0; f < 30; ++f) zEntPickup_SceneUpdate(kDt);
    EXPECT_EQ(globals.shinyCount, 25000);
    zEntPickup_RewardQueueSwitch(1);
    const uint32_t reds[20] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    zEntPickup_SpawnNRewards(reds, 20, xVec3{0, 0, 0});
    for (int f = 0; f < 300; ++f) zEntPickup_SceneUpdate(kDt);
    EXPECT_EQ(globals.shinyCount, 99999);
}

// The slots go with their scene: in the next scene a purple reward has no
// pickup and is credited at once.
TEST_F(SceneReward, TheSlotsAreForgottenWithTheirScene) {
    scenedisc::LeaveScene();
    zPickupTableInit();  // the table went with the scene
    scenedisc::EnterScene("RW01");
    // Built without the table this time: no reward pickup stands.
    const uint32_t one[1] = {0};
    zEntPickup_SpawnNRewards(one, 1, xVec3{0, 0, 0});
    zEntPickup_SceneUpdate(kDt);
    EXPECT_EQ(globals.shinyCount, 1);
    zEntPickup_GiveAllRewardsNow();
    EXPECT_EQ(globals.shinyCount, 1);
}

// Dropped, a pickup is tossed up at the square root of 75, is not touchable
// for 1.2 s, and under gravity 15 comes down on its target.
TEST_F(SceneReward, ADroppedPickupFallsOntoItsTarget) {
    zEntPickup* p = pickup("TOSSED");
    ASSERT_EQ(p->state, ZPICKUP_DROPPABLE);
    EXPECT_FALSE(xEntIsVisible(&p->ent));
    // Tossed from the counter's place (the pickup's own: a counter is not in
    // the world) to where it stood; start it higher to see the arc.
    xModelGetFrame(p->ent.model)->pos = {0.0f, 4.0f, 0.0f};
    zEntEvent(&p->ent.base, 178);
    EXPECT_EQ(stateCode(p), ZPICKUP_FALLING);
    EXPECT_FLOAT_EQ(p->vel.y, std::sqrt(75.0f));
    EXPECT_FLOAT_EQ(p->timer, 1.2f);
    EXPECT_TRUE(xEntIsVisible(&p->ent));
    // Falling without a world to land on, it passes its target height at
    // its target's place.
    const float h = 3.0f, v = std::sqrt(75.0f);
    const float t = (v + std::sqrt(v * v + 30.0f * h)) / 15.0f;
    const int frames = int(std::lround(t / 0.001f));
    for (int f = 0; f < frames; ++f) zEntPickup_Update(p, nullptr, 0.001f);
    const xVec3 at = xModelGetFrame(p->ent.model)->pos;
    EXPECT_NEAR(at.x, 6.0f, 0.02f);
    EXPECT_NEAR(at.z, 2.0f, 0.02f);
    EXPECT_NEAR(at.y, 1.0f, 0.05f);
    EXPECT_FLOAT_EQ(p->timer, 0.0f);
}

// The golden item raises the maximum health by one up to 6 and fills the
// health; health pickups fade to 0.35 at full health and back up below it.
TEST_F(SceneReward, TheGoldenItemRaisesTheMaximumAndHealthFades) {
    zEntPickup* p = pickup("TOSSED");
    p->p.type = 1;
    p->p.index = 2;
    const struct {
        uint32_t health, maxHealth, after;
    } cases[] = {{1, 3, 4}, {5, 5, 6}, {2, 6, 6}};
    for (const auto& c : cases) {
        globals.health = c.health;
        globals.maxHealth = c.maxHealth;
        zEntPickup_GivePickup(p);
        EXPECT_EQ(globals.maxHealth, c.after) << c.maxHealth;
        EXPECT_EQ(globals.health, c.after) << c.maxHealth;
    }
    globals.health = globals.maxHealth = 3;
    for (int f = 0; f < 120; ++f) zEntPickup_SceneUpdate(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(zEntPickup_UnderwearFade(), 0.35f);
    globals.health = 2;
    for (int f = 0; f < 60; ++f) zEntPickup_SceneUpdate(1.0f / 60.0f);
    EXPECT_NEAR(zEntPickup_UnderwearFade(), 0.85f, 1e-4f);
}

}  // namespace
