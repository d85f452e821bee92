// Pickups in a scene: built from the pickup table's rows, collected by the
// player's touch once (or again when they respawn), what each kind gives,
// the kinds touch does not take, the flight to the player, and the credit of
// pickups in flight before a save.
#include <gtest/gtest.h>

#include <vector>

#include "engine/asset/xstransvc.h"
#include "engine/model/xModel.h"
#include "engine/objects/xCounter.h"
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

// SetUp builds these again once the table is bound, so a pickup added to the scene text has to be
// named here too.
const char* const kPickups[] = {"COIN", "AGAIN", "HEALTH", "TICKET", "UNTOUCHABLE", "STRANGER", "FAR"};

xBase* obj(const char* name) { return zSceneFindObject(xStrHash(name)); }
zEntPickup* pickup(const char* name) { return reinterpret_cast<zEntPickup*>(obj(name)); }
int16_t count(const char* name) { return reinterpret_cast<_xCounter*>(obj(name))->count; }
// The state also carries flags such as ZPICKUP_LIVE, so the code is masked out before it is
// compared.
uint32_t stateCode(const zEntPickup* p) { return p->state & ZPICKUP_STATE_MASK; }

class ScenePickup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rwshapes::ShapeOptions o;
        RpClump* c = rwshapes::makeBox(o);
        pkgtool::AssetSpec box;
        box.id = xStrHash("K_BOX");
        box.type = pkgtool::TypeCode("MODL");
        // The model is written out to bytes held by the asset, after which the clump is no longer
        // needed and can be destroyed.
        box.data = rwshapes::clumpStream(c);
        box.align = 32;
        RpClumpDestroy(c);
        // The last number of a pickup row holds its flags: 2 allows collecting by touch, 3 adds
        // respawning, and 0 allows neither.
        scenedisc::BuildSceneDisc("pickup", "PK01",
                                  "pickups PICKS PurpleShiny:K_BOX Underwear:K_BOX BusTicket:K_BOX "
                                  "GoldenUnderwear:NO_MODEL\n"
                                  // Collected by touch; announces Pickup to its links.
                                  "entity COIN PKUP 4 1 pos=0,0,5 id:PurpleShiny u16:2\n"
                                  "link 35 11 GOT\n"
                                  // Respawns.
                                  "entity AGAIN PKUP 4 1 pos=0,0,-5 id:PurpleShiny u16:3\n"
                                  "entity HEALTH PKUP 4 1 pos=5,0,0 id:Underwear u16:2\n"
                                  "entity TICKET PKUP 4 1 pos=-5,0,0 id:BusTicket u16:2\n"
                                  "entity UNTOUCHABLE PKUP 4 1 pos=0,0,8 id:PurpleShiny u16:0\n"
                                  // A kind the table lacks, and one whose model is missing.
                                  "entity STRANGER PKUP 4 1 pos=10,0,0 id:NoSuchKind u16:2\n"
                                  "entity FAR PKUP 4 1 pos=0,0,30 id:GoldenUnderwear u16:2\n"
                                  "counter GOT 1 0\n",
                                  {box});
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("pickup"); }
    void SetUp() override {
        scenedisc::EnterScene("PK01");
        // The table lies in this scene's package rather than the boot
        // packages: it is bound now and the pickups are built again over it.
        zPickupTableInit();
        for (const char* name : kPickups) {
            zEntPickup* p = pickup(name);
            ASSERT_NE(p, nullptr) << name;
            zEntPickupInit(p, static_cast<xEntAsset*>(xSTFindAsset(xStrHash(name), nullptr)));
            // Even the pickups with an unknown kind or a missing model must get one here, because
            // they fall back to the table's first row.
            ASSERT_NE(p->ent.model, nullptr) << name;
        }
        // Health starts at its maximum, so the health pickup is refused until a test lowers it.
        globals.health = globals.maxHealth = 3;
        globals.shinyCount = 0;
        globals.ShinyValuePurple = 5;
        xEnt& player = globals.player;
        player.bound.type = k_XBOUNDTYPE_SPHERE;
        // At z = 100 the player is far from each pickup, the nearest being FAR at z = 30. Nothing
        // is collected until a test moves him.
        player.bound.sph = {{0.0f, 0.0f, 100.0f}, 1.0f};
    }
    void TearDown() override {
        scenedisc::LeaveScene();
        zPickupTableInit();  // the table went with the scene
    }
    // Only the centre of the bound is moved, as it is what the touch check and a pickup's flight
    // go by.
    static void playerAt(float x, float y, float z) { globals.player.bound.sph.center = {x, y, z}; }
    static void touch() { zEntPickup_CheckAllPickupsAgainstPlayer(zSceneGetCurrent(), 1.0f / 60.0f); }
    // Touching only grabs a pickup; the credit comes in its own update. Only the named one is
    // stepped, so the others keep their state and timers.
    static void step(const char* name, int frames, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i) zEntPickup_Update(pickup(name), zSceneGetCurrent(), dt);
    }
};

TEST_F(ScenePickup, TheTableGivesEachPickupItsKindAndModel) {
    EXPECT_EQ(pickup("COIN")->p.type, 0);
    EXPECT_EQ(pickup("COIN")->p.index, 0);
    EXPECT_EQ(pickup("HEALTH")->p.type, 1);
    EXPECT_EQ(pickup("HEALTH")->p.index, 1);
    // The index is the kind's own number and not its place in the table: BusTicket is the third
    // row, yet has 3.
    EXPECT_EQ(pickup("TICKET")->p.index, 3);
    // An unknown kind and a kind without its model take the first row.
    EXPECT_EQ(pickup("STRANGER")->p.id, xStrHash("PurpleShiny"));
    EXPECT_EQ(pickup("FAR")->p.id, xStrHash("PurpleShiny"));
    zEntPickup* coin = pickup("COIN");
    EXPECT_EQ(coin->state, ZPICKUP_LIVE | ZPICKUP_IDLE);
    EXPECT_EQ(coin->pickupFlags, ZPICKUP_TOUCH);
    EXPECT_EQ(pickup("AGAIN")->pickupFlags, ZPICKUP_TOUCH | ZPICKUP_RESPAWNS);
    EXPECT_FLOAT_EQ(xModelGetFrame(coin->ent.model)->pos.z, 5.0f);
    EXPECT_EQ(coin->ent.bound.type, k_XBOUNDTYPE_SPHERE);
    EXPECT_TRUE(xEntIsVisible(&coin->ent));
}

TEST_F(ScenePickup, ATouchCollectsOnceAndCreditsTheCurrency) {
    zEntPickup* coin = pickup("COIN");
    touch();
    EXPECT_EQ(stateCode(coin), ZPICKUP_IDLE);  // the player is far away
    // The coin at z = 5 is 3.9 away from the player's centre, just inside the reach of 4.
    // UNTOUCHABLE at z = 8 is much nearer and still stays idle, as its flags forbid touch.
    playerAt(0.0f, 0.0f, 8.9f);                // within 4 radii of it
    touch();
    EXPECT_EQ(stateCode(coin), ZPICKUP_GRABBED);
    EXPECT_EQ(stateCode(pickup("UNTOUCHABLE")), ZPICKUP_IDLE);  // not collectable by touch
    EXPECT_EQ(globals.shinyCount, 0);  // credited when it arrives
    playerAt(0.0f, 0.0f, 5.0f);
    // With the player right on the coin, one update ends the flight and gives the credit, the 5
    // set in SetUp.
    step("COIN", 1);
    EXPECT_EQ(stateCode(coin), ZPICKUP_COLLECTED);
    EXPECT_EQ(globals.shinyCount, 5);
    EXPECT_EQ(count("GOT"), 1);
    EXPECT_FALSE(xEntIsVisible(&coin->ent));
    // A coin without the respawn flag must stay collected, so twenty more rounds may add neither
    // credit nor a second event to the link.
    for (int i = 0; i < 20; ++i) {
        touch();
        step("COIN", 1);
    }
    EXPECT_EQ(globals.shinyCount, 5);
    EXPECT_EQ(count("GOT"), 1);
    EXPECT_EQ(stateCode(coin), ZPICKUP_COLLECTED);
}

TEST_F(ScenePickup, ARespawningPickupComesBackAndWaitsBeforeItIsTouched) {
    zEntPickup* again = pickup("AGAIN");
    playerAt(0.0f, 0.0f, -5.0f);
    touch();
    step("AGAIN", 1);
    EXPECT_EQ(stateCode(again), ZPICKUP_COLLECTED);
    EXPECT_FLOAT_EQ(again->timer, 0.5f);
    // Three steps make 0.375 s, short of the 0.5, and the fourth reaches it exactly. 0.125 has an
    // exact binary form, so no rounding blurs the moment.
    step("AGAIN", 3, 0.125f);
    EXPECT_EQ(stateCode(again), ZPICKUP_COLLECTED);
    step("AGAIN", 1, 0.125f);
    EXPECT_EQ(stateCode(again), ZPICKUP_IDLE);
    EXPECT_TRUE(xEntIsVisible(&again->ent));
    EXPECT_FLOAT_EQ(again->timer, 0.3f);
    touch();
    EXPECT_EQ(stateCode(again), ZPICKUP_IDLE);  // not for 0.3 s
    // These 0.375 s outlast the 0.3 s wait, so the next touch works.
    step("AGAIN", 3, 0.125f);
    touch();
    EXPECT_EQ(stateCode(again), ZPICKUP_GRABBED);
    step("AGAIN", 1);
    // Two collections at 5 each.
    EXPECT_EQ(globals.shinyCount, 10);
}

TEST_F(ScenePickup, HealthIsTakenOnlyBelowTheMaximum) {
    zEntPickup* h = pickup("HEALTH");
    playerAt(5.0f, 0.0f, 0.0f);
    touch();
    // At 3 of 3 the pickup is left lying and not wasted; at 2 it is taken and adds one.
    EXPECT_EQ(stateCode(h), ZPICKUP_IDLE);
    globals.health = 2;
    touch();
    step("HEALTH", 1);
    EXPECT_EQ(stateCode(h), ZPICKUP_COLLECTED);
    EXPECT_EQ(globals.health, 3u);
}

TEST_F(ScenePickup, ABusTicketIsGivenByTheEventOnly) {
    zEntPickup* t = pickup("TICKET");
    playerAt(-5.0f, 0.0f, 0.0f);
    touch();
    EXPECT_EQ(stateCode(t), ZPICKUP_IDLE);
    // Event 35 grabs the pickup directly, without the check that kept touch from taking this kind.
    zEntEvent(&t->ent.base, 35);
    EXPECT_EQ(stateCode(t), ZPICKUP_GRABBED);
    zEntEvent(&t->ent.base, 35);  // only an idle pickup is grabbed
    EXPECT_EQ(stateCode(t), ZPICKUP_GRABBED);
}

TEST_F(ScenePickup, TheCurrencyNeverPassesItsCap) {
    globals.shinyCount = 99998;
    playerAt(0.0f, 0.0f, 5.0f);
    touch();
    step("COIN", 1);
    // The coin would bring the count to 100003, so it is cut to 99999.
    EXPECT_EQ(globals.shinyCount, 99999);
}

TEST_F(ScenePickup, AGrabbedPickupFliesToThePlayer) {
    zEntPickup* coin = pickup("COIN");
    playerAt(0.0f, 0.0f, 8.0f);
    touch();
    ASSERT_EQ(stateCode(coin), ZPICKUP_GRABBED);
    // Grabbed 3 away: 2 x 9 units a second toward the bound centre.
    step("COIN", 1, 0.1f);
    // One step covers 18 × 0.1 = 1.8 units, from 5 to 6.8. The velocity holds only the direction,
    // with length 1.
    EXPECT_NEAR(xModelGetFrame(coin->ent.model)->pos.z, 6.8f, 1e-3f);
    EXPECT_NEAR(coin->vel.z, 1.0f, 1e-3f);
    // It overshoots into the bound and is finished there.
    step("COIN", 2, 0.1f);
    EXPECT_EQ(stateCode(coin), ZPICKUP_COLLECTED);
    EXPECT_FLOAT_EQ(xModelGetFrame(coin->ent.model)->pos.z, 5.0f);  // back at its place
}

TEST_F(ScenePickup, PickupsInFlightAreCreditedBeforeASave) {
    zEntPickup* coin = pickup("COIN");
    zEntPickup_DoPickup(coin);
    // The player is still at z = 100 and no update has run. The flush finishes the pickup without
    // its flight, so its credit is in the totals before a save is written.
    zEntPickup_FlushGrabbed();
    EXPECT_EQ(stateCode(coin), ZPICKUP_COLLECTED);
    EXPECT_EQ(globals.shinyCount, 5);
    EXPECT_EQ(count("GOT"), 1);
    zEntEvent(&coin->ent.base, 10);  // Reset
    EXPECT_EQ(coin->state, ZPICKUP_LIVE | ZPICKUP_IDLE);
}

TEST_F(ScenePickup, EventsShowHideAndSwitchTouch) {
    zEntPickup* coin = pickup("COIN");
    // Event 86 hides the pickup and clears its touch flag together; 85 undoes both. Standing on a
    // hidden coin therefore does not collect it.
    zEntEvent(&coin->ent.base, 86);
    EXPECT_FALSE(xEntIsVisible(&coin->ent));
    EXPECT_EQ(coin->pickupFlags & ZPICKUP_TOUCH, 0);
    playerAt(0.0f, 0.0f, 5.0f);
    touch();
    EXPECT_EQ(stateCode(coin), ZPICKUP_IDLE);
    zEntEvent(&coin->ent.base, 85);
    EXPECT_TRUE(xEntIsVisible(&coin->ent));
    touch();
    EXPECT_EQ(stateCode(coin), ZPICKUP_GRABBED);
}

}  // namespace
