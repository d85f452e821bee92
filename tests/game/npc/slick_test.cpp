// The oil robot: its shield's pop, grace and regrowth, the bound it gives the
// robot, the lasso's pop, the vertices a pop bursts along, the slip effect's
// owner, and its goals' picks, made through the NPC factory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/behave/xPsyche.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCGoalSlick.h"
#include "game/enemies/zNPCTypeSlick.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCParty.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rp_clump.h"
#include "tools/common/rw_shapes.h"

namespace {

// One update advances a sixtieth of a second, so frame counts in these tests are seconds times 60:
// step(30) is half a second, and the seven-second regrowth takes 420 steps.
constexpr float kDt = 1.0f / 60.0f;

// Each test builds its robot with make() and drives it with step(). The asset, matrices and models
// are fixture members because the robot and the globals are handed pointers to them, so they have
// to outlive every step and stay valid until TearDown has finished the scene.
class Slicks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    void SetUp() override {
        // The mark is taken before the scene is prepared. TearDown goes the other way round,
        // finishing the scene first and popping to this mark last.
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(2);
        zNPCCommon::ConfigSceneDone();
        // The globals outlive the test while playerModel dies with the fixture, so the old pointer
        // is kept here and put back in TearDown; otherwise later suites would hold a dangling
        // model.
        keptModel = globals.player.model;
        keptHealth = globals.health;
        playerMat = xMat4x3{};
        playerMat.pos = {0.0f, 0.0f, 100.0f};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
        globals.player.bound = xBound{};
        globals.player.bound.type = k_XBOUNDTYPE_SPHERE;
        // The player's bound sits where its matrix does, 100 units off, so the shield touches
        // nobody until a test moves the player. A test that does so has to set both.
        globals.player.bound.sph = {{0.0f, 0.0f, 100.0f}, 0.5f};
        globals.health = 3;
        globals.hurtTimer = 0.0f;
        globals.controlTimer = 1.0f;  // knock-backs cost the player nothing
        globals.controlOffMask = 0;
        globals.slipTimer = 0.0f;
        scene = xScene{};
    }
    void TearDown() override {
        globals.player.model = keptModel;
        globals.player.bound = xBound{};
        globals.health = keptHealth;
        globals.controlTimer = 0.0f;
        globals.slipTimer = 0.0f;
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }
    // Returns null when the factory makes nothing or makes another type, which is why callers
    // assert on the result. A shield passed in becomes the second part of the model chain; without
    // one the robot's own part ends the chain.
    zNPCSlick* make(xVec3 pos, xModelInstance* shield = nullptr) {
        asset = {};
        asset.entity.base.id = 0x51C0;
        asset.entity.base.baseType = 43;
        asset.entity.base.flags = XBASE_ENABLED;
        asset.entity.flags = XENT_VISIBLE;
        asset.entity.pos = pos;
        xFactoryInst* made = zNPCMgrSelf()->npcFactory->CreateItem(kNPCTypeSlick, nullptr, nullptr);
        slick = made ? dynamic_cast<zNPCSlick*>(made) : nullptr;
        if (!slick) return nullptr;
        robotMat = xMat4x3{};
        robotMat.right = {1, 0, 0};
        robotMat.up = {0, 1, 0};
        robotMat.at = {0, 0, 1};
        robotMat.pos = pos;
        robotModel = xModelInstance{};
        robotModel.mat = &robotMat;
        robotModel.next = shield;
        slick->model = &robotModel;
        slick->Init(&asset.entity);
        // Assigned a second time so that Setup and Reset work on robotModel whatever Init left in
        // the field.
        slick->model = &robotModel;
        slick->Setup();
        slick->Reset();
        return slick;
    }
    // Only the robot is updated here. A test that needs the player elsewhere, or a global timer
    // run out, sets that by hand.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) slick->update(slick, &scene, kDt);
    }

    // Init gets the address of the entity part alone; the NPC's own part lies directly behind it
    // in the same struct.
    struct Asset {
        xEntAsset entity;
        zNPCAssetPart part;
    };
    int32_t mark = 0;
    Asset asset{};
    zNPCSlick* slick = nullptr;
    xMat4x3 robotMat{}, playerMat{};
    xModelInstance robotModel{}, playerModel{};
    xModelInstance* keptModel = nullptr;
    uint32_t keptHealth = 0;
    xScene scene{};
};

TEST_F(Slicks, TheCreatorMakesAFloatingLassoableSlick) {
    ASSERT_NE(make({0, 0, 0}), nullptr);
    // Masking both gravity flags and comparing with one of them proves two things: NO_GRAVITY is
    // set and GRAVITY is clear.
    EXPECT_EQ(slick->moveFlags & (NPC_MOVE_GRAVITY | NPC_MOVE_NO_GRAVITY), NPC_MOVE_NO_GRAVITY);
    EXPECT_EQ(slick->vulnerability & 0x60000000u, 0u);
    EXPECT_EQ(slick->vulnerability & NPC_VULN_LASSO, NPC_VULN_LASSO);
    // The shield counts as up from the start although its level is still 0 and its radius the
    // smallest, 0.3. Being up and being faded in are separate states, and the level catches up
    // over the following steps.
    EXPECT_EQ(slick->IsShield(), 1);
    EXPECT_FLOAT_EQ(slick->shieldRadius, 0.3f);
    EXPECT_FLOAT_EQ(slick->regrowTimer, -1.0f);
    EXPECT_FLOAT_EQ(slick->hurtCooldown, -1.0f);
    EXPECT_FLOAT_EQ(slick->shieldLevel, 0.0f);
    int32_t a = 0, b = 0;
    slick->LassoModelIndex(&a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    // Its own goals follow the base brain's.
    for (int32_t id : {NPC_GOAL_ALERTSLICK, NPC_GOAL_ATTACKSLICK, NPC_GOAL_WOUND}) {
        // Finding the goal by its id shows that it was registered. The casts after the loop show
        // that the two slick goals are of their own classes and not a base goal under the same id.
        xGoal* g = slick->brain->FindGoal(id);
        ASSERT_NE(g, nullptr) << std::hex << id;
        EXPECT_EQ(g->GetID(), id);
    }
    EXPECT_NE(dynamic_cast<zNPCGoalAlertSlick*>(slick->brain->FindGoal(NPC_GOAL_ALERTSLICK)), nullptr);
    EXPECT_NE(dynamic_cast<zNPCGoalAttackSlick*>(slick->brain->FindGoal(NPC_GOAL_ATTACKSLICK)), nullptr);
}

TEST_F(Slicks, TheFirstBlowPopsTheShieldAndTheNextWithinASecondDoesNothing) {
    ASSERT_NE(make({0, 0, 0}), nullptr);
    step(1);
    // Read before the first blow, so the later comparison shows that neither the pop nor the
    // swallowed blow cost a hit point.
    const int32_t full = slick->hitPoints;
    slick->Damage(DMGTYP_SIDE, nullptr, nullptr);
    EXPECT_EQ(slick->IsShield(), 0);
    EXPECT_FLOAT_EQ(slick->hurtCooldown, 1.0f);
    EXPECT_FLOAT_EQ(slick->regrowTimer, 7.0f);
    EXPECT_FLOAT_EQ(globals.slipTimer, 4.0f);  // the blow on the shield made the player slip
    EXPECT_EQ(g_slick_slipfx_owner, slick);
    EXPECT_EQ(NPCC_SlipFXOwner(), slick);
    // Half a second on: the cool-down swallows the blow whole.
    step(30);
    // About 6.5 seconds are left here. A blow swallowed by the cool-down must leave the timer
    // alone, whereas one that counted would put it back to 7.
    const float regrow = slick->regrowTimer;
    slick->Damage(DMGTYP_SIDE, nullptr, nullptr);
    EXPECT_EQ(slick->IsShield(), 0);
    EXPECT_FLOAT_EQ(slick->regrowTimer, regrow);
    EXPECT_EQ(slick->hitPoints, full);
    // No goal is pending, so the swallowed blow did not even ask for a wound reaction.
    EXPECT_EQ(slick->brain->GIDOfPending(), 0);
    // Past the second the blow reaches the robot through the common damage.
    step(31);
    // 30 and 31 steps make 61, one more than the second needs, so the timer has really passed zero
    // and does not hang on rounding at the 60th step.
    EXPECT_LT(slick->hurtCooldown, 0.0f);
    slick->Damage(DMGTYP_SIDE, nullptr, nullptr);
    EXPECT_FLOAT_EQ(slick->regrowTimer, 7.0f);
    EXPECT_EQ(slick->IsShield(), 0);
    EXPECT_FLOAT_EQ(slick->damageCooldown, 0.5f);  // the common path took it
}

TEST_F(Slicks, TheShieldGrowsBackSevenSecondsAfterABlowAndFiveAfterTheLasso) {
    struct Case {
        const char* what;
        bool rope;
        int downFrames;  // still down after these many steps
        int upFrames;    // up again after these many
    };
    // Seven seconds are 420 steps and five are 300. Checking one step before and one after (419
    // and 421, 299 and 301) pins the delay and still leaves room for the rounding of many added
    // steps.
    for (const Case& c : {Case{"blow", false, 419, 421}, Case{"lasso", true, 299, 301}}) {
        ASSERT_NE(make({0, 0, 0}), nullptr) << c.what;
        step(1);
        if (c.rope) slick->RopePopsShield();
        else slick->Damage(DMGTYP_SIDE, nullptr, nullptr);
        if (c.rope) {
            // The step above has already let the level rise a little. The lasso must put it back
            // to 0 at once and not leave it to fade out.
            EXPECT_FLOAT_EQ(slick->shieldLevel, 0.0f) << c.what;
        }
        step(c.downFrames);
        EXPECT_EQ(slick->IsShield(), 0) << c.what;
        step(c.upFrames - c.downFrames);
        EXPECT_EQ(slick->IsShield(), 1) << c.what;
        // The scene is finished and prepared again so that the next case starts with a fresh
        // manager. The calls have to stay in pairs, because TearDown finishes the scene prepared
        // last.
        zNPCMgr_sceneFinish();
        zNPCMgr_scenePrepare(2);
        zNPCCommon::ConfigSceneDone();
    }
}

TEST_F(Slicks, AHitWithTheShieldDownRestartsTheSevenSecondWait) {
    ASSERT_NE(make({0, 0, 0}), nullptr);
    slick->RopePopsShield();
    // 240 steps use up four seconds and leave one on the lasso's timer, so the blow below lands
    // while the regrowth is still pending.
    step(240);  // four of the lasso's five seconds
    EXPECT_EQ(slick->IsShield(), 0);
    slick->Damage(DMGTYP_SIDE, nullptr, nullptr);
    // The blow sets the timer to 7; it does not add to the second that was left, which would give
    // 8.
    EXPECT_FLOAT_EQ(slick->regrowTimer, 7.0f);
    // Six seconds after the lasso and two after the blow: the old wait would be over, the new one
    // has five seconds to go.
    step(120);  // past the lasso's five: still down
    EXPECT_EQ(slick->IsShield(), 0);
}

TEST_F(Slicks, TheShieldFadesAtItsRateAndSizesTheBound) {
    ASSERT_NE(make({0, 0, 0}), nullptr);
    step(60);  // a second of fading in from nothing: a full shield
    EXPECT_NEAR(slick->shieldLevel, kSlickShieldFull, 1e-6f);
    EXPECT_NEAR(slick->shieldRadius, 2.5f, 1e-5f);
    struct Case {
        float radius;
        float wantR;
    };
    // The bound takes the shield's radius but never less than 1.25: a radius of 0.3 or 1.0 still
    // gives 1.25, while 2.0 gives 2.0. The centre is lifted by 2.5, so a height of 2 becomes 4.5.
    for (const Case& c : {Case{0.3f, 1.25f}, Case{1.0f, 1.25f}, Case{1.25f, 1.25f}, Case{2.0f, 2.0f},
                          Case{2.5f, 2.5f}}) {
        slick->shieldRadius = c.radius;
        xVec3 at{1.0f, 2.0f, 3.0f};
        slick->BUpdate(&at);
        EXPECT_EQ(slick->bound.type, k_XBOUNDTYPE_SPHERE) << c.radius;
        EXPECT_FLOAT_EQ(slick->bound.sph.r, c.wantR) << c.radius;
        EXPECT_FLOAT_EQ(slick->bound.sph.center.x, 1.0f);
        EXPECT_FLOAT_EQ(slick->bound.sph.center.y, 4.5f) << c.radius;  // 2.5 up
        EXPECT_FLOAT_EQ(slick->bound.sph.center.z, 3.0f);
    }
    // Popped, it fades out at the same rate: half-way after half a second.
    slick->ShieldGeneratorDamaged();
    step(30);
    EXPECT_NEAR(slick->shieldLevel, 0.5f * kSlickShieldFull, 1e-5f);
    // The radius runs from 0.3 to 2.5 with the level, so half a level gives 0.3 + 2.2 * 0.5 = 1.4.
    EXPECT_NEAR(slick->shieldRadius, 0.3f + 2.2f * 0.5f, 1e-4f);
}

TEST_F(Slicks, ShieldContactKnocksThePlayerBackAndOilsThem) {
    ASSERT_NE(make({0, 0, 0}), nullptr);
    // A full second lets the shield grow to its 2.5 radius before the player is put inside it.
    step(60);
    // The shield's centre is 2.5 above the robot, so this player is one unit from it, well within
    // the radius.
    globals.player.bound.sph.center = {0.0f, 2.5f, 1.0f};  // inside the shield
    playerMat.pos = {0.0f, 2.0f, 1.0f};
    step(1);
    EXPECT_FLOAT_EQ(globals.slipTimer, 4.0f);
    EXPECT_EQ(g_slick_slipfx_owner, slick);
    // Once the slip has run out any slick lets go of the effect.
    globals.player.bound.sph.center = {0.0f, 0.0f, 100.0f};
    // The player is moved away first, since another contact would start the four seconds again.
    // The timer is then cleared by hand to stand for a slip that has run out.
    globals.slipTimer = 0.0f;
    step(1);
    EXPECT_EQ(g_slick_slipfx_owner, nullptr);
}

TEST_F(Slicks, WhileTheShieldIsUpLostHitPointsComeBack) {
    ASSERT_NE(make({0, 0, 0}), nullptr);
    const int32_t full = slick->hitPoints;
    slick->hitPoints = full - 1;
    slick->ShieldHide();
    // Set after ShieldHide so that the wait is one second whatever hiding put there. The first
    // step then finds the shield still down and the lost point still missing.
    slick->regrowTimer = 1.0f;
    step(1);
    EXPECT_EQ(slick->hitPoints, full - 1);
    // With the step before, this makes 61 steps, just past the second: the shield is up again and
    // the lost point has returned.
    step(60);
    EXPECT_EQ(slick->IsShield(), 1);
    EXPECT_EQ(slick->hitPoints, full);
}

TEST_F(Slicks, APopBurstsAlongTheShieldsVertices) {
    struct Case {
        int verts;
        int32_t result;
        int32_t particles;
    };
    NPARMgmt* party = NPAR_PartySetup(NPAR_TYP_OILBUB, nullptr, nullptr);
    ASSERT_NE(party, nullptr);
    // Below ten vertices the pop is refused with 0 and no bubbles. From 10 to 50 each vertex gives
    // one bubble, and 120 vertices give 60, one for every two, so a dense mesh does not flood the
    // party.
    for (const Case& c : {Case{4, 0, 0}, Case{9, 0, 0}, Case{10, 1, 10}, Case{49, 1, 49}, Case{50, 1, 50},
                          Case{120, 1, 60}}) {
        std::vector<RwV3d> corners;
        for (int i = 0; i < c.verts; ++i) corners.push_back({float(i), 0.0f, float(i % 3)});
        std::vector<RpTriangle> tris;
        // The corners are joined as a strip of overlapping triples, n - 2 triangles for n corners,
        // so each corner belongs to at least one triangle.
        for (int i = 0; i + 2 < c.verts; ++i) {
            RpTriangle t{};
            t.vertIndex[0] = RwUInt16(i);
            t.vertIndex[1] = RwUInt16(i + 1);
            t.vertIndex[2] = RwUInt16(i + 2);
            tris.push_back(t);
        }
        rwshapes::ShapeOptions o;
        RpClump* clump = rwshapes::makeMeshClump(corners, tris, o);
        ASSERT_NE(clump, nullptr);
        xMat4x3 m{};
        m.right = {1, 0, 0};
        m.up = {0, 1, 0};
        m.at = {0, 0, 1};
        xModelInstance part{};
        part.data = clump->atomics[0];
        part.mat = &m;
        // Emptied before each case, because cnt_active counts whatever is alive in the party,
        // bubbles from the previous case included.
        party->KillAll();
        EXPECT_EQ(SLCK_ShieldPopAtVerts(&part), c.result) << c.verts;
        EXPECT_EQ(party->cnt_active, c.particles) << c.verts;
        // The part points at this clump's atomic, so the clump may go only after the pop has read
        // its vertices.
        RpClumpDestroy(clump);
    }
    party->KillAll();
}

TEST_F(Slicks, TheShieldPartShowsByItsLevel) {
    xModelInstance shield{};
    xMat4x3 shieldMat{};
    shield.mat = &shieldMat;
    // A recognisable pattern, so that the last check can tell the bits that were changed from
    // those that were kept.
    shield.pipeFlags = 0x12345600u;
    ASSERT_NE(make({0, 0, 0}, &shield), nullptr);
    step(1);  // a sixtieth of the way in: still under 0.01
    EXPECT_EQ(shield.flags & kModelRender, 0);
    step(29);
    EXPECT_EQ(shield.flags & kModelRender, kModelRender);
    // After 30 steps in all the level is half of full. Width and depth follow it to 0.5 while the
    // height stays at 1, and the alpha is half of kSlickShieldFull.
    EXPECT_NEAR(shield.scale.x, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(shield.scale.y, 1.0f);
    EXPECT_NEAR(shield.scale.z, 0.5f, 1e-5f);
    EXPECT_NEAR(shield.alpha, 0.5f * kSlickShieldFull, 1e-5f);
    EXPECT_EQ(shield.flags & 0x4000, 0x4000);
    // The upper 0x1234 comes through untouched; only the lower half differs, 0x6521 in place of
    // 0x5600.
    EXPECT_EQ(shield.pipeFlags, 0x12346521u);
}

TEST_F(Slicks, GoalsPickTheirAnimations) {
    ASSERT_NE(make({0, 0, 0}), nullptr);
    struct Case {
        int32_t goal;
        int32_t spot;
        int32_t anim;
    };
    // AnimPick returns a hash from g_hash_roboanim and not the index. For both alert goals
    // STARTALT means moving and the other spots tried mean idling; for the attack, ALTA gives the
    // same opening animation as START.
    for (const Case& c : {Case{NPC_GOAL_ALERT, NPC_GSPOT_STARTALT, ROBO_ANIM_MOVE01},
                          Case{NPC_GOAL_ALERT, NPC_GSPOT_START, ROBO_ANIM_IDLE01},
                          Case{NPC_GOAL_ALERTSLICK, NPC_GSPOT_STARTALT, ROBO_ANIM_MOVE01},
                          Case{NPC_GOAL_ALERTSLICK, NPC_GSPOT_RESUME, ROBO_ANIM_IDLE01},
                          Case{NPC_GOAL_ATTACKSLICK, NPC_GSPOT_RESUME, ROBO_ANIM_ATTACKLOOP01},
                          Case{NPC_GOAL_ATTACKSLICK, NPC_GSPOT_FINISH, ROBO_ANIM_ATTACKEND01},
                          Case{NPC_GOAL_ATTACKSLICK, NPC_GSPOT_START, ROBO_ANIM_ATTACKBEGIN01},
                          Case{NPC_GOAL_ATTACKSLICK, NPC_GSPOT_ALTA, ROBO_ANIM_ATTACKBEGIN01}})
        EXPECT_EQ(slick->AnimPick(c.goal, c.spot, nullptr), g_hash_roboanim[c.anim]) << c.goal << " " << c.spot;
    // Three animations are accepted, since any of them is a valid answer for a wound.
    const uint32_t hurt = slick->AnimPick(NPC_GOAL_WOUND, NPC_GSPOT_START, nullptr);
    EXPECT_TRUE(hurt == g_hash_roboanim[ROBO_ANIM_HURTKNOCK01] || hurt == g_hash_roboanim[ROBO_ANIM_HURTBASH01] ||
                hurt == g_hash_roboanim[ROBO_ANIM_HURTSMASH01]);
}

TEST_F(Slicks, TheCornerGoalTakesOnlyBlowsItSurvives) {
    ASSERT_NE(make({0, 0, 0}), nullptr);
    auto* alert = dynamic_cast<zNPCGoalAlertSlick*>(slick->brain->FindGoal(NPC_GOAL_ALERTSLICK));
    ASSERT_NE(alert, nullptr);
    struct Case {
        int32_t hitPoints;
        int32_t infotype;
        uint32_t kind;
        int32_t taken;
    };
    slick->brain->ImmTranOff();  // the goal's step would leave for idle with the player so far away
    // Each refused case differs in one point from the side blow that is taken: too few hit points,
    // a message whose info type is not damage, or a blow from above.
    for (const Case& c : {Case{1, NPC_MDAT_DAMAGE, DMGTYP_SIDE, 0}, Case{3, NPC_MDAT_BLANK, DMGTYP_SIDE, 0},
                          Case{3, NPC_MDAT_DAMAGE, DMGTYP_ABOVE, 0}, Case{3, NPC_MDAT_DAMAGE, DMGTYP_SIDE, 1},
                          Case{3, NPC_MDAT_DAMAGE, DMGTYP_HITBYTOSS, 1}}) {
        // Set afresh for each case, since a blow that was taken leaves the goal in stage 3 with a
        // wound pending, and in that state it swallows further hits.
        slick->brain->GoalSet(NPC_GOAL_ALERTSLICK, 0);
        slick->hitPoints = c.hitPoints;
        NPCMsg m{};
        m.msgid = NPC_MID_DAMAGE;
        m.infotype = c.infotype;
        m.dmgdata.kind = c.kind;
        EXPECT_EQ(alert->NPCMessage(&m), c.taken) << c.hitPoints << " " << c.kind;
        if (c.taken) {
            EXPECT_EQ(alert->stage, 3);
            // The wound is only requested. Nothing steps the brain here, so the request can still
            // be read as pending and the goal can be sent the same message again.
            EXPECT_EQ(slick->brain->GIDOfPending(), NPC_GOAL_WOUND);
            EXPECT_EQ(alert->NPCMessage(&m), 1);  // wounded, a further hit is swallowed
        }
    }
}

}  // namespace
