// The robots' stun, carry and lasso goals and the fodder family: the fodder,
// the bomb robot and its fuse, the zapper's death ray and the zappers' dance,
// on robots made through the NPC factory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "engine/scene/xScene.h"
#include "game/enemies/zNPCGoalFodder.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCGoalRoboStun.h"
#include "game/enemies/zNPCTypeFodder.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCMsg.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zMovePoint.h"

namespace {

// A sixtieth is not exact in binary, so sums over many frames drift a little. The long waits below
// are therefore compared within one and a half frames.
constexpr float kDt = 1.0f / 60.0f;

// Each test gets one robot on the fixture's own asset, bones and model, and a player that is only
// a frame in globals. Tests either step the whole robot, or fetch a goal and call its Enter and
// Process directly to watch single frames.
class FodderFamily : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    void SetUp() override {
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(1);
        zNPCCommon::ConfigSceneDone();
        // The whole of globals is copied, but TearDown writes back only the fields named there. A
        // test that changes others, such as the pad or the camera, has to restore them itself.
        kept = globals;
        playerMat = xMat4x3{};
        playerMat.at = {0, 0, 1};
        playerMat.pos = {0.0f, 0.0f, 100.0f};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        // This pointer leads into the fixture object, which is gone after the test, so TearDown
        // must put the kept one back.
        globals.player.model = &playerModel;
        globals.health = 3;
        globals.hurtTimer = 0.0f;
        globals.controlTimer = 0.0f;
        globals.controlOffMask = 0;
        globals.lastDamageSource = nullptr;
        scene = xScene{};
        std::memset(&arenaPoint, 0, sizeof arenaPoint);
    }
    void TearDown() override {
        globals.player.model = kept.player.model;
        globals.player.bound = kept.player.bound;
        globals.health = kept.health;
        globals.hurtTimer = kept.hurtTimer;
        globals.controlTimer = kept.controlTimer;
        globals.controlOffMask = kept.controlOffMask;
        globals.lastDamageSource = kept.lastDamageSource;
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }

    // A robot of the type at pos facing +z, with a model of five bones (the
    // world frame and bones 0 to 3) and an arena of that radius at the origin.
    zNPCRobot* make(int32_t type, xVec3 pos, float arenaRadius = 0.0f) {
        asset = {};
        asset.entity.base.id = 0x70B0;
        asset.entity.base.baseType = 43;
        asset.entity.base.flags = XBASE_ENABLED;
        asset.entity.flags = XENT_VISIBLE;
        asset.entity.pos = pos;
        // Null from the factory or from the cast ends make() before the robot is used, and the
        // caller's ASSERT_NE reports it.
        xFactoryInst* made = zNPCMgrSelf()->npcFactory->CreateItem(type, nullptr, nullptr);
        robot = made ? dynamic_cast<zNPCRobot*>(made) : nullptr;
        if (!robot) return nullptr;
        robot->Init(&asset.entity);
        for (xMat4x3& m : bones) {
            m = xMat4x3{};
            m.right = {1, 0, 0};
            m.up = {0, 1, 0};
            m.at = {0, 0, 1};
        }
        bones[0].pos = pos;
        bones[3].pos = {0.0f, 0.8f, 0.0f};  // bone 3, the head (entry 0 is the world matrix)
        // The cleared model has no animation attached, so the goals in these tests run without a
        // playing one.
        robotModel = xModelInstance{};
        robotModel.mat = bones;
        // The count leaves out entry 0, so five matrices go with a count of 4. Tests lower it to
        // take bone 3 away.
        robotModel.boneCount = 4;
        robot->model = &robotModel;
        robot->Setup();
        if (arenaRadius > 0.0f) {
            arenaPoint.a.base = {0x3A0, kMovePointBaseType, 0, XBASE_ENABLED};
            arenaPoint.a.wt = 1;
            arenaPoint.a.on = 1;
            arenaPoint.a.arenaRadius = arenaRadius;
            zMovePoint* pool = zMovePoint_GetMemPool(1);
            zMovePointInit(&pool[0], &arenaPoint.a);
            zMovePointSetup(&pool[0], &scene);
        }
        robot->Reset();
        if (arenaRadius > 0.0f) {
            // Given after Reset, so the robot keeps the point; Cycle then works on it. Without a
            // radius the robot gets no point at all.
            robot->MvptReset(zMovePoint_GetInst(0));
            robot->arena.Cycle(robot, 0);
        }
        return robot;
    }
    // Runs the robot's complete update, brain included, so a goal change asked for in one frame
    // may show only in a later one. Calling a goal's Process directly moves nothing but that goal.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) robot->update(robot, &scene, kDt);
    }
    int32_t active() const { return robot->brain->GIDOfActive(); }
    template <class G>
    G* goal(int32_t id) const {
        return dynamic_cast<G*>(robot->brain->FindGoal(id));
    }
    bool has(int32_t id) const {
        xGoal* g = robot->brain->FindGoal(id);
        // The id is compared as well, so a goal of another id handed out in its place counts as
        // absent.
        return g && g->GetID() == id;
    }
    // Sets the goal now, without waiting for the psyche's next step.
    void setNow(int32_t id) {
        robot->brain->ImmTranOff();
        robot->brain->GoalSet(id, 0);
        // GoalSet by itself leaves the goal pending; ForceTran carries the change out, so the goal
        // is current when this returns.
        robot->brain->ForceTran(0.0f, nullptr);
    }

    struct Asset {
        xEntAsset entity;
        zNPCAssetPart part;
    };
    struct Point {
        xMovePointAsset a;
        uint32_t next;
    };
    int32_t mark = 0;
    Asset asset{};
    Point arenaPoint{};
    zNPCRobot* robot = nullptr;
    xMat4x3 bones[5]{};
    xMat4x3 playerMat{};
    xModelInstance robotModel{}, playerModel{};
    zGlobals kept{};
    xScene scene{};
};

// v plus or minus 12.5 % by the next random draw.
float jittered(float v) { return v + v * 0.25f * (xurand() - 0.5f); }

// A new stun on a stunned robot is jittered first and then taken only if it is larger than what is
// left, so a short stun never cuts a long one.
TEST_F(FodderFamily, AStunWhileStunnedOnlyRaisesTheCountdown) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}, 5.0f), nullptr);
    robot->Stun(3.0f);
    step(1);
    ASSERT_EQ(active(), NPC_GOAL_STUNNED);
    ASSERT_NE(robot->brain->GIDInStack(NPC_GOAL_EVILORL), nullptr);
    // The given time, counted down from the first step, once a frame.
    const float first = robot->stunCountdown;
    // The first stun is taken without jitter: after one step about 2.983 of the 3 seconds is left,
    // far closer than a spread of an eighth would allow.
    EXPECT_LT(first, 3.0f);
    EXPECT_GT(first, 3.0f - 2.0f * kDt);
    step(1);
    EXPECT_NEAR(first - robot->stunCountdown, kDt, 1e-5f);
    struct Case {
        float seconds;
        bool raises;
    };
    // About 2.967 s is left here, and the rows hold for any draw. 2.5 s gives at most 2.8125 and
    // is dropped; 10 s gives at least 8.75 and is taken; after that 4 s, at most 4.5, is dropped
    // again.
    for (const Case& c : {Case{1.0f, false}, Case{2.5f, false}, Case{10.0f, true}, Case{4.0f, false}}) {
        const float before = robot->stunCountdown;
        // Seeding twice with the same number gives the test and the robot the same next draw, so
        // the result can be compared exactly.
        xsrand(77);
        const float want = jittered(c.seconds);
        xsrand(77);
        robot->Stun(c.seconds);
        EXPECT_EQ(robot->stunCountdown, c.raises ? want : before) << c.seconds;
        EXPECT_EQ(active(), NPC_GOAL_STUNNED);
    }
    // Once the countdown runs out the robot turns to its alert.
    robot->stunCountdown = 0.01f;
    // 0.01 s is less than one frame, so the countdown runs out on the first step; the other two
    // let the brain change its goals.
    step(3);
    EXPECT_EQ(robot->brain->GIDInStack(NPC_GOAL_EVILORL), nullptr);
    // Leaving the stun puts the countdown to -1 and lets go of the glyph, so nothing of the old
    // stun shows in the next one.
    EXPECT_EQ(robot->stunCountdown, -1.0f);
    EXPECT_EQ(robot->stunGlyph, nullptr);
}

// Entering the goal without calling Stun leaves no given time, so the configured 2 s is used with
// jitter, between 1.75 and 2.25. Both seeds must match for the exact comparison.
TEST_F(FodderFamily, AStunnedRobotWithoutGivenTimeUsesItsStunTime) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}, 5.0f), nullptr);
    robot->config->stunTime = 2.0f;
    xsrand(5);
    const float want = jittered(2.0f);
    xsrand(5);
    setNow(NPC_GOAL_STUNNED);
    EXPECT_EQ(robot->stunCountdown, want);
    // Given a time, the countdown keeps the larger.
    auto* stunned = goal<zNPCGoalStunned>(NPC_GOAL_STUNNED);
    ASSERT_NE(stunned, nullptr);
    // One second is less than the 1.75 or more that is left, so it changes nothing. Nine is larger
    // and is taken as it is, without jitter.
    NPCStunInfo info{1.0f};
    EXPECT_NE(stunned->InputInfo(&info), 0);
    EXPECT_EQ(robot->stunCountdown, want);
    info.seconds = 9.0f;
    stunned->InputInfo(&info);
    EXPECT_EQ(robot->stunCountdown, 9.0f);
}

TEST_F(FodderFamily, TheGloveTakesTheSecondCharactersHitsOnlyWhileStunned) {
    ASSERT_NE(make(kNPCTypeGlove, {0, 0, 0}, 5.0f), nullptr);
    // Taken away first, so that the bit seen while stunned can only come from the stun, and its
    // absence afterwards shows that the stun takes back what it gave.
    robot->vulnerability &= ~0x80000000u;
    robot->Stun(2.0f);
    step(1);
    ASSERT_NE(robot->brain->GIDInStack(NPC_GOAL_EVILORL), nullptr);
    EXPECT_EQ(robot->vulnerability & 0x80000000u, 0x80000000u);
    robot->stunCountdown = 0.01f;
    step(3);
    ASSERT_EQ(robot->brain->GIDInStack(NPC_GOAL_EVILORL), nullptr);
    EXPECT_EQ(robot->vulnerability & 0x80000000u, 0u);
}

// The kind matters here only through its type id: a plain robot is made each time and the id is
// written over. The grab goal is then run alone, once held and once let go.
TEST_F(FodderFamily, ARopedMonsoonFacesThePlayerWhileOthersTurnAway) {
    struct Case {
        int32_t type;
        bool faces;
    };
    for (const Case& c : {Case{kNPCTypeMonsoon, true}, Case{kNPCTypeSleepy, true}, Case{kNPCTypePipsy, true},
                          Case{kNPCTypeChuck, true}, Case{kNPCTypeSlick, true}, Case{kNPCTypeFodder, false},
                          Case{kNPCTypeHammer, false}, Case{kNPCTypeRobot, false}}) {
        EXPECT_EQ(ROBO_LassoFacesPlayer(c.type), c.faces) << std::hex << c.type;
        // A plain robot with the kind's type id, held in the lasso, the
        // player to its right (+x).
        ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}, 5.0f), nullptr);
        robot->npcTypeId = c.type;
        playerMat.pos = {5.0f, 0.0f, 0.0f};
        ASSERT_NE(robot->GimmeLassInfo(), nullptr);
        // Stage 2 keeps the grab goal going; stage 0, set further down, ends it.
        robot->lassoData.stage = 2;
        auto* grab = static_cast<xGoal*>(xBehaveMgr_GoalFactory()->CreateItem(NPC_GOAL_LASSOGRAB, nullptr, nullptr));
        ASSERT_NE(grab, nullptr);
        // The goal comes straight from the factory and not from the robot's brain, so it has to be
        // told its psyche here and be destroyed by hand at the end.
        grab->SetPsyche(robot->brain);
        robot->frame->drot.angle = 0.0f;
        // Angle and mode bit are cleared, so the turn read below is what this one Process call
        // asked for.
        robot->frame->mode &= ~XENT_FRAME_DROT;
        en_trantype tran = GOAL_TRAN_NONE;
        EXPECT_EQ(grab->Process(&tran, kDt, nullptr, &scene), 0);
        EXPECT_EQ(tran, GOAL_TRAN_NONE);
        const float turn = robot->frame->drot.angle;
        // The player is a quarter turn away, 1.571 rad, but a frame allows 4 pi / 60 = 0.209 rad,
        // so the turn is cut to that in either direction.
        EXPECT_FLOAT_EQ(std::fabs(turn), 4.0f * 3.14159265f * kDt) << std::hex << c.type;
        EXPECT_EQ(turn > 0.0f, c.faces) << std::hex << c.type;  // +x lies at +90 degrees of yaw
        // Let go: to the damage goal.
        robot->lassoData.stage = 0;
        EXPECT_EQ(grab->Process(&tran, kDt, nullptr, &scene), NPC_GOAL_DAMAGE);
        EXPECT_EQ(tran, GOAL_TRAN_SET);
        xBehaveMgr_GoalFactory()->DestroyItem(grab);
    }
}

// Throws the robot twice with the stick to either side and compares the two velocities. They must
// be mirror images of equal strength.
TEST_F(FodderFamily, TheYankSideFollowsTheStickOutsideItsDeadZone) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}, 5.0f), nullptr);
    _tagxPad pad{};
    // Pad, dead zone and camera are not among the fields TearDown restores, so they are kept here
    // and put back in the last lines.
    _tagxPad* keptPad = globals.activePad;
    const int16_t keptMin = globals.AnalogMin;
    const xVec3 keptCam = globals.camera.mat.pos;
    globals.activePad = &pad;
    globals.AnalogMin = 20;
    globals.camera.mat.pos = {0.0f, 2.0f, -10.0f};
    auto* toss = static_cast<zNPCGoalLassoThrow*>(
        xBehaveMgr_GoalFactory()->CreateItem(NPC_GOAL_LASSOTHROW, nullptr, nullptr));
    ASSERT_NE(toss, nullptr);
    toss->SetPsyche(robot->brain);
    struct Case {
        // Both values lie well outside the dead zone of 20, so the stick's sign picks the side.
        int8_t stick;
        uint32_t side2;
    };
    std::vector<xVec3> kicks;
    for (const Case& c : {Case{60, 0u}, Case{-60, NPC_LTOSS_SIDE2}}) {
        pad.stickX = c.stick;
        // A velocity left from the first throw would spoil the second, and the lasso bit must be
        // set again for Enter to have something to take away.
        robot->frame->vel = {0, 0, 0};
        robot->vulnerability |= NPC_VULN_LASSO;
        toss->Enter(kDt, nullptr);
        EXPECT_EQ(toss->throwFlags & NPC_LTOSS_SIDE2, c.side2) << int(c.stick);
        EXPECT_EQ(toss->bounceGrace, 0.07f);
        EXPECT_EQ(robot->vulnerability & NPC_VULN_LASSO, 0u);  // no second rope while it flies
        kicks.push_back(robot->frame->vel);
        toss->Exit(kDt, nullptr);
    }
    // 60 degrees either side of the camera's direction, 30 degrees up, with
    // the same strength.
    const float strength = 75.0f * robot->config->invMass;
    for (const xVec3& k : kicks) {
        EXPECT_NEAR(k.length(), strength, 1e-3f * strength);
        // The sine of 30 degrees is a half. The level part is 0.866 of the strength, which 60
        // degrees to the side splits into 0.75 along x and 0.433 along -z, as the camera is at z =
        // -10.
        EXPECT_NEAR(k.y, strength * 0.5f, 1e-3f * strength);
        EXPECT_LT(k.z, 0.0f);  // toward the camera
    }
    EXPECT_NEAR(kicks[0].x, -kicks[1].x, 1e-3f * strength);
    EXPECT_NE(kicks[0].x, 0.0f);
    xBehaveMgr_GoalFactory()->DestroyItem(toss);
    globals.activePad = keptPad;
    globals.AnalogMin = keptMin;
    globals.camera.mat.pos = keptCam;
}

// At full health a stun turns into the damage goal and the robot dies. With a hit point already
// lost the same stun asks for nothing: the robot lives on and is not stunned either.
TEST_F(FodderFamily, AStunDestroysTheKindsAtFullHealthOnly) {
    struct Case {
        int32_t type;
        int32_t lost;  // hit points lost before the stun
        bool dies;
    };
    for (const Case& c : {Case{kNPCTypeFodder, 0, true}, Case{kNPCTypeFodBomb, 0, true},
                          Case{kNPCTypeFodBzzt, 0, true}, Case{kNPCTypeFodder, 1, false},
                          Case{kNPCTypeFodBomb, 1, false}}) {
        ASSERT_NE(make(c.type, {0, 0, 0}, 5.0f), nullptr);
        playerMat.pos = {0.0f, 0.0f, -3.0f};
        robot->config->hitPoints = 2;
        robot->hitPoints = 2 - c.lost;
        // Keeps the change pending after Stun, so GIDOfPending can still read it before the two
        // steps carry it out.
        robot->brain->ImmTranOff();
        robot->Stun(3.0f);
        EXPECT_EQ(robot->brain->GIDOfPending(), c.dies ? NPC_GOAL_DAMAGE : 0) << std::hex << c.type << " " << c.lost;
        step(2);
        EXPECT_EQ(robot->brain->GIDInStack(NPC_GOAL_EVILORL), nullptr);  // never stunned
        EXPECT_EQ(robot->IsDying() != 0, c.dies) << std::hex << c.type << " " << c.lost;
    }
}

TEST_F(FodderFamily, TheKindsAreNeitherRopedNorCarried) {
    struct Case {
        int32_t type;
        uint32_t gravity;
        int32_t headBone;
        // The kind's own alert has to come first, as the last check of the loop compares own[0]
        // with the goal that the generic alert pushes.
        std::vector<int32_t> own;
    };
    for (const Case& c : {Case{kNPCTypeFodder, NPC_MOVE_GRAVITY, 3, {NPC_GOAL_ALERTFODDER, NPC_GOAL_ATTACKFODDER}},
                          Case{kNPCTypeFodBomb, NPC_MOVE_GRAVITY, 3, {NPC_GOAL_ALERTFODBOMB}},
                          Case{kNPCTypeFodBzzt, NPC_MOVE_NO_GRAVITY, -1, {NPC_GOAL_ALERTFODBZZT, NPC_GOAL_HOKEYPOKEY}}}) {
        ASSERT_NE(make(c.type, {0, 0, 0}, 5.0f), nullptr);
        EXPECT_EQ(robot->vulnerability & 0x61000000u, 0u);
        EXPECT_EQ(robot->moveFlags & (NPC_MOVE_GRAVITY | NPC_MOVE_NO_GRAVITY), c.gravity);
        EXPECT_EQ(robot->headBone, c.headBone);
        EXPECT_EQ(robot->PRIV_GetLassoData(), nullptr);
        EXPECT_FALSE(has(NPC_GOAL_LASSOBASE));
        // Fails only when the carry goal is there and the robot has two hit points or more; with
        // fewer, the goal's presence is let pass.
        EXPECT_FALSE(has(NPC_GOAL_ORLCARRY) && robot->config->hitPoints >= 2);
        for (int32_t id : c.own) EXPECT_TRUE(has(id)) << std::hex << id;
        // The generic alert pushes the kind's own.
        xGoal* alert = robot->brain->FindGoal(NPC_GOAL_ALERT);
        ASSERT_NE(alert, nullptr);
        en_trantype tran = GOAL_TRAN_NONE;
        robot->brain->ImmTranOff();
        setNow(NPC_GOAL_ALERT);
        EXPECT_EQ(alert->EvalRules(&tran, kDt, nullptr), c.own[0]);
        EXPECT_EQ(tran, GOAL_TRAN_PUSH);
    }
}

// The zapper's dance has an animation for each end: begin at START, loop at RESUME and STARTALT,
// end at FINISH. The robots need no arena, as AnimPick is asked without a goal running.
TEST_F(FodderFamily, TheKindsPickTheirAnimations) {
    struct Case {
        int32_t type, goal, spot, anim;
    };
    for (const Case& c : {Case{kNPCTypeFodder, NPC_GOAL_NOTICE, 0, ROBO_ANIM_NOTICE01},
                          Case{kNPCTypeFodder, NPC_GOAL_ALERTFODDER, NPC_GSPOT_STARTALT, ROBO_ANIM_MOVE01},
                          Case{kNPCTypeFodder, NPC_GOAL_ALERTFODDER, NPC_GSPOT_START, ROBO_ANIM_IDLE01},
                          Case{kNPCTypeFodder, NPC_GOAL_ATTACKFODDER, NPC_GSPOT_START, ROBO_ANIM_ATTACK01},
                          Case{kNPCTypeFodder, NPC_GOAL_STUNNED, 0, ROBO_ANIM_STUNLOOP01},
                          Case{kNPCTypeFodBomb, NPC_GOAL_ALERTFODBOMB, NPC_GSPOT_STARTALT, ROBO_ANIM_MOVE01},
                          Case{kNPCTypeFodBomb, NPC_GOAL_ALERT, NPC_GSPOT_START, ROBO_ANIM_IDLE01},
                          Case{kNPCTypeFodBzzt, NPC_GOAL_ALERTFODBZZT, NPC_GSPOT_STARTALT, ROBO_ANIM_ATTACK01},
                          Case{kNPCTypeFodBzzt, NPC_GOAL_HOKEYPOKEY, NPC_GSPOT_START, ROBO_ANIM_DANCEBEGIN01},
                          Case{kNPCTypeFodBzzt, NPC_GOAL_HOKEYPOKEY, NPC_GSPOT_RESUME, ROBO_ANIM_DANCELOOP01},
                          Case{kNPCTypeFodBzzt, NPC_GOAL_HOKEYPOKEY, NPC_GSPOT_FINISH, ROBO_ANIM_DANCEEND01},
                          Case{kNPCTypeFodBzzt, NPC_GOAL_HOKEYPOKEY, NPC_GSPOT_STARTALT, ROBO_ANIM_DANCELOOP01}}) {
        ASSERT_NE(make(c.type, {0, 0, 0}), nullptr);
        EXPECT_EQ(robot->AnimPick(c.goal, c.spot, nullptr), g_hash_roboanim[c.anim]) << std::hex << c.goal;
    }
}

// The alert goes through its stages one Process call at a time: notice the player, move to the
// flank in stage 3, then attack. A running hurt timer must hold it in stage 3 and not send it
// back.
TEST_F(FodderFamily, TheFodderStrikesOnlyOnceThePlayersHurtIsOver) {
    struct Case {
        float hurt;
        int32_t third;
    };
    for (const Case& c : {Case{0.0f, NPC_GOAL_ATTACKFODDER}, Case{0.3f, 0}}) {
        ASSERT_NE(make(kNPCTypeFodder, {0, 0, 0}, 5.0f), nullptr);
        playerMat.pos = {0.0f, 0.0f, 1.0f};  // right in front
        globals.hurtTimer = c.hurt;
        auto* alert = goal<zNPCGoalAlertFodder>(NPC_GOAL_ALERTFODDER);
        ASSERT_NE(alert, nullptr);
        setNow(NPC_GOAL_ALERTFODDER);
        // Entered by hand after being set, so the three calls below begin at the goal's first
        // stage.
        alert->Enter(kDt, nullptr);
        en_trantype tran = GOAL_TRAN_NONE;
        EXPECT_EQ(alert->Process(&tran, kDt, nullptr, &scene), NPC_GOAL_NOTICE);
        tran = GOAL_TRAN_NONE;
        EXPECT_EQ(alert->Process(&tran, kDt, nullptr, &scene), 0);  // to the flank
        EXPECT_EQ(alert->stage, 3);
        tran = GOAL_TRAN_NONE;
        EXPECT_EQ(alert->Process(&tran, kDt, nullptr, &scene), c.third) << c.hurt;
        // An attack moves the alert to stage 4; the refused one stays in 3 and can try again on a
        // later frame.
        EXPECT_EQ(alert->stage, c.third ? 4 : 3);
    }
}

// Enter finds no attack vertex and leaves prod null. The goal must still pop itself on the first
// Process and Exit must cope with the null, or such a model would hang in its attack.
TEST_F(FodderFamily, AFodderWithoutItsProdsVertexStrikesWithNone) {
    ASSERT_NE(make(kNPCTypeFodder, {0, 0, 0}, 5.0f), nullptr);
    ASSERT_EQ(robot->GetVertPos(NPC_MDLVERT_ATTACK, nullptr), 0);
    auto* strike = goal<zNPCGoalAttackFodder>(NPC_GOAL_ATTACKFODDER);
    ASSERT_NE(strike, nullptr);
    strike->Enter(kDt, nullptr);
    EXPECT_EQ(strike->prod, nullptr);
    // Reset before a call whose transition is checked, so the value read was set by that call and
    // not by one before it.
    en_trantype tran = GOAL_TRAN_NONE;
    EXPECT_NE(strike->Process(&tran, kDt, nullptr, &scene), 0);
    EXPECT_EQ(tran, GOAL_TRAN_POP);
    strike->Exit(kDt, nullptr);
}

// The frames of stage 1 on which the fuse beeps, the frame it reaches its
// blast stage and the one it blows up, stepped by an eighth of a second.
struct FuseRun {
    std::vector<int32_t> beeps;
    // Both stay at -1 until their event is seen. That lets the loop note only the first frame of
    // the blast stage and stop at the explosion.
    int32_t blastStage = -1;
    int32_t detonates = -1;
};

// Steps of an eighth are exact in binary, so events fall on fixed frames. Six seconds are 48 steps
// and four are 32; the blast stage shows on the frame after, 49 or 33, and the explosion one
// later. The gaps between beeps shrink from 18 frames to 10.
TEST_F(FodderFamily, TheBombsFuseBeepsFasterAndBlowsUp) {
    struct Case {
        bool cheat;
        std::vector<int32_t> beeps;
        int32_t blastStage, detonates;
    };
    for (const Case& c : {Case{false, {17, 35, 45}, 49, 50}, Case{true, {17, 27}, 33, 34}}) {
        ASSERT_NE(make(kNPCTypeFodBomb, {0, 0, 0}, 5.0f), nullptr);
        playerMat.pos = {0.0f, 0.0f, 2.0f};
        // The flag is global and can only be toggled, so it is flipped just when it differs from
        // the row, and flipped back at the end of the cheat row.
        if (c.cheat != ((zGameExtras_CheatFlags() & 0x800) != 0)) GEC_CheatFlagToggle(0x800);
        EXPECT_EQ(zNPCGoalAlertFodBomb::FuseLength(), c.cheat ? 4.0f : 6.0f);
        auto* alert = goal<zNPCGoalAlertFodBomb>(NPC_GOAL_ALERTFODBOMB);
        ASSERT_NE(alert, nullptr);
        setNow(NPC_GOAL_ALERTFODBOMB);
        alert->Enter(kDt, nullptr);
        en_trantype tran = GOAL_TRAN_NONE;
        EXPECT_EQ(alert->Process(&tran, 0.125f, nullptr, &scene), NPC_GOAL_NOTICE);
        FuseRun run;
        // The limit of 80 frames, ten seconds, ends the loop if the bomb fails to blow up;
        // detonates then stays -1 and the comparison reports it.
        for (int32_t frame = 0; frame < 80 && run.detonates < 0; ++frame) {
            const float before = alert->beepTimer;
            tran = GOAL_TRAN_NONE;
            const int32_t r = alert->Process(&tran, 0.125f, nullptr, &scene);
            // The beep timer counts down and is filled up when it beeps, so a rise marks a beep. A
            // rise on frame 0 is not counted.
            if (frame > 0 && alert->beepTimer > before) run.beeps.push_back(frame);
            if (alert->stage == 2 && run.blastStage < 0) run.blastStage = frame;
            if (r == NPC_GOAL_AFTERLIFE) {
                EXPECT_EQ(tran, GOAL_TRAN_SET);
                run.detonates = frame;
            }
        }
        EXPECT_EQ(run.beeps, c.beeps) << c.cheat;
        EXPECT_EQ(run.blastStage, c.blastStage) << c.cheat;
        EXPECT_EQ(run.detonates, c.detonates) << c.cheat;
        // It dies with a whimper: no reward for a robot that blew itself up.
        auto* dead = goal<zNPCGoalDead>(NPC_GOAL_AFTERLIFE);
        ASSERT_NE(dead, nullptr);
        EXPECT_EQ(dead->deadFlags & 0x3u, 0x2u);
        if (c.cheat) GEC_CheatFlagToggle(0x800);
    }
}

TEST_F(FodderFamily, ABombLeavingItsArenaBlowsUpOnTheNextFrame) {
    ASSERT_NE(make(kNPCTypeFodBomb, {0, 0, 0}, 5.0f), nullptr);
    // The player stays inside the arena of radius 5, so only the bomb's own position can set off
    // the blast below.
    playerMat.pos = {4.0f, 0.0f, 0.0f};
    auto* alert = goal<zNPCGoalAlertFodBomb>(NPC_GOAL_ALERTFODBOMB);
    ASSERT_NE(alert, nullptr);
    setNow(NPC_GOAL_ALERTFODBOMB);
    alert->Enter(kDt, nullptr);
    en_trantype tran = GOAL_TRAN_NONE;
    EXPECT_EQ(alert->Process(&tran, kDt, nullptr, &scene), NPC_GOAL_NOTICE);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(alert->Process(&tran, kDt, nullptr, &scene), 0);
    // Three frames of 1/60 s take 0.05 from the 6 s fuse, so the fuse cannot be what ends it.
    EXPECT_GT(alert->fuse, 5.9f);
    bones[0].pos = {5.5f, 0.0f, 0.0f};  // out of its arena, the fuse still long
    tran = GOAL_TRAN_NONE;
    // The call that finds the bomb outside only moves it to stage 2 and returns 0; the explosion
    // is the answer of the next call.
    EXPECT_EQ(alert->Process(&tran, kDt, nullptr, &scene), 0);
    EXPECT_EQ(alert->stage, 2);
    EXPECT_EQ(alert->Process(&tran, kDt, nullptr, &scene), NPC_GOAL_AFTERLIFE);
    EXPECT_EQ(tran, GOAL_TRAN_SET);
}

TEST_F(FodderFamily, TheBombsLightNeedsItsBones) {
    ASSERT_NE(make(kNPCTypeFodBomb, {1, 0, 2}), nullptr);
    auto* bomb = dynamic_cast<zNPCFodBomb*>(robot);
    ASSERT_NE(bomb, nullptr);
    xVec3 at{};
    ASSERT_TRUE(bomb->BlinkerPos(&at));
    // (0, 0.49, 0) in bone 3 (at 0.8 up), through bone 0 to the world.
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 1.29f);
    EXPECT_FLOAT_EQ(at.z, 2.0f);
    robotModel.boneCount = 2;  // no bone 3: no light
    EXPECT_FALSE(bomb->BlinkerPos(&at));
    // Nothing is compared here: drawing with the bone gone just has to return.
    bomb->BlinkerRender();
}

// Each row sets the ray's state by hand and runs one update. A check that finds the player adds a
// hit, a miss takes one off but not below 0, and harm needs both a live ray and more than 3 hits
// after the check.
TEST_F(FodderFamily, TheRayHurtsOnlyLiveAndAfterMoreThanThreeHits) {
    ASSERT_NE(make(kNPCTypeFodBzzt, {0, 0, 0}, 8.0f), nullptr);
    // The player in the ray's path: from the head (0, 1, 0) to 5 ahead.
    playerMat.pos = {0.0f, 0.5f, 2.5f};
    globals.player.bound.type = k_XBOUNDTYPE_SPHERE;
    globals.player.bound.sph.center = {0.0f, 0.5f, 2.5f};
    globals.player.bound.sph.r = 0.5f;
    auto* ray = goal<zNPCGoalAlertFodBzzt>(NPC_GOAL_ALERTFODBZZT);
    ASSERT_NE(ray, nullptr);
    struct Case {
        // Negative means the ray is live; at 0.5 it still charges, so even ten hits do no harm,
        // though they are counted.
        float charge;
        bool inPath;
        int32_t hitsBefore;
        int32_t hitsAfter;
        bool hurts;
    };
    for (const Case& c : {Case{-1.0f, true, 0, 1, false}, Case{-1.0f, true, 2, 3, false},
                          Case{-1.0f, true, 3, 4, true}, Case{0.5f, true, 9, 10, false},
                          Case{-1.0f, false, 5, 4, false}, Case{-1.0f, false, 0, 0, false}}) {
        globals.lastDamageSource = nullptr;
        globals.hurtTimer = 0.0f;
        // Three units to the side is far outside the reach of a sphere of radius 0.5, so those
        // rows are misses.
        globals.player.bound.sph.center.x = c.inPath ? 0.0f : 3.0f;
        ray->orbitFlags = 1;
        ray->rayCharge = c.charge;
        // At zero the check is due in this very call. The call then sets the counter to 5 or 6
        // frames until the next one.
        ray->rayCheck = 0;
        ray->rayHits = c.hitsBefore;
        ray->DeathRayUpdate(kDt, &scene);
        EXPECT_EQ(ray->rayHits, c.hitsAfter) << c.charge << " " << c.hitsBefore;
        EXPECT_EQ(globals.lastDamageSource == &robot->base, c.hurts) << c.charge << " " << c.hitsBefore;
        EXPECT_GE(ray->rayCheck, 5);
        EXPECT_LE(ray->rayCheck, 6);
        if (c.inPath) {
            // Cut at the player's middle: its near side 2.05 along the ray,
            // plus its radius.
            EXPECT_NEAR((ray->rayEnd - ray->rayStart).length(), 2.55f, 0.001f);
        }
        EXPECT_FLOAT_EQ(ray->rayStart.y, 1.0f);
    }
    // Without its head the zapper shows no ray and hurts nobody.
    robotModel.boneCount = 2;
    globals.lastDamageSource = nullptr;
    globals.player.bound.sph.center.x = 0.0f;
    ray->rayCharge = -1.0f;
    ray->rayCheck = 0;
    // Live, with 8 hits and the player back in the path, this update would hurt; the missing head
    // bone alone must stop it.
    ray->rayHits = 8;
    robot->renderRequests = 0;
    ray->DeathRayUpdate(kDt, &scene);
    EXPECT_EQ(globals.lastDamageSource, nullptr);
    EXPECT_EQ(robot->renderRequests & NPC_RENDER_EXTRA, 0u);
    globals.player.bound = {};
}

// Runs one ray from ResetRay through its charge and on until it hurts, with the player in its path
// the whole time, so any early harm would be caught in the first loop.
TEST_F(FodderFamily, TheChargingRayIsHarmlessAndKeepsCharging) {
    ASSERT_NE(make(kNPCTypeFodBzzt, {0, 0, 0}, 8.0f), nullptr);
    playerMat.pos = {0.0f, 0.5f, 2.5f};
    globals.player.bound.type = k_XBOUNDTYPE_SPHERE;
    globals.player.bound.sph.center = {0.0f, 0.5f, 2.5f};
    globals.player.bound.sph.r = 0.5f;
    auto* ray = goal<zNPCGoalAlertFodBzzt>(NPC_GOAL_ALERTFODBZZT);
    ASSERT_NE(ray, nullptr);
    ray->orbitFlags = 1;
    ray->ResetRay();
    int32_t frames = 0;
    while (ray->rayCharge >= 0.0f && frames < 200) {
        ray->DeathRayUpdate(kDt, &scene);
        EXPECT_EQ(globals.lastDamageSource, nullptr) << frames;
        ++frames;
    }
    // 1.25 s of charge at 60 frames a second, through its dark windows.
    EXPECT_EQ(frames, 76);
    // The last charging colour: nearly the end colour.
    EXPECT_EQ(ray->rayColor.red, 254);
    EXPECT_EQ(ray->rayColor.green, 255);
    EXPECT_EQ(ray->rayColor.blue, 0);
    EXPECT_EQ(ray->rayColor.alpha, 175);
    // Hits are counted while the ray charges too, so the first harm can come sooner than four
    // whole checks; the bound below is only the longest wait.
    int32_t live = 0;
    while (globals.lastDamageSource == nullptr && live < 60) {
        ray->DeathRayUpdate(kDt, &scene);
        ++live;
    }
    EXPECT_EQ(globals.lastDamageSource, &robot->base);
    EXPECT_EQ(ray->rayColor.alpha, 255);
    EXPECT_GT(ray->rayHits, 3);
    EXPECT_LE(live, 4 * 7);  // four checks, 5 or 6 frames apart
    globals.player.bound = {};
}

// The dance timers are static and shared by the zappers, so the function is called alone here,
// without stepping a robot. Wait and length are each jittered by an eighth: 16 s gives 14 to 18
// and 5 s gives 4.375 to 5.625.
TEST_F(FodderFamily, TheDanceComesFourteenToEighteenSecondsAfterItsConditions) {
    ASSERT_NE(make(kNPCTypeFodBzzt, {0, 0, 0}, 8.0f), nullptr);
    EXPECT_EQ(g_cnt_fodbzzt, 1);
    // No zapper alert: never a dance.
    zNPCFodBzzt::cnt_alerthokey = 0;
    // Half a minute is well beyond the longest wait of 18 s, so a dance without an alerted zapper
    // would have shown.
    for (int32_t i = 0; i < 60 * 30; ++i) zNPCFodBzzt_DoTheHokeyPokey(kDt);
    EXPECT_EQ(zNPCFodBzzt::tmr_hokeypokey, -1.0f);
    // The conditions hold from the frame after this one.
    xsrand(1234);
    // The two draws are made in the order the code makes them, first the wait and then the length.
    // A different order, or a draw in between, would break the exact comparisons below.
    const float wait = 16.0f * (1.0f + 0.25f * (xurand() - 0.5f));
    const float length = 5.0f * (1.0f + 0.25f * (xurand() - 0.5f));
    xsrand(1234);
    // With no zapper alert this call draws a new wait instead of counting it down, so the full
    // wait is still ahead when the count becomes 1.
    zNPCFodBzzt_DoTheHokeyPokey(kDt);
    EXPECT_EQ(zNPCFodBzzt::tmr_nexthokey, wait);
    zNPCFodBzzt::cnt_alerthokey = 1;
    int32_t frames = 0;
    while (zNPCFodBzzt::tmr_hokeypokey < 0.0f && frames < 60 * 30) {
        zNPCFodBzzt_DoTheHokeyPokey(kDt);
        ++frames;
    }
    EXPECT_GE(frames * kDt, 14.0f);
    EXPECT_LE(frames * kDt, 18.0f + kDt);
    EXPECT_NEAR(frames * kDt, wait, 1.5f * kDt);
    // Exact, as the loop stops on the call that set the timer, before a frame is taken off it.
    EXPECT_EQ(zNPCFodBzzt::tmr_hokeypokey, length);
    int32_t dancing = 0;
    while (zNPCFodBzzt::tmr_hokeypokey >= 0.0f && dancing < 60 * 10) {
        zNPCFodBzzt_DoTheHokeyPokey(kDt);
        ++dancing;
    }
    EXPECT_GE(dancing * kDt, 4.375f);
    EXPECT_LE(dancing * kDt, 5.625f + kDt);
    EXPECT_NEAR(dancing * kDt, length, 1.5f * kDt);
    // The player hurt stops it at once.
    zNPCFodBzzt::tmr_hokeypokey = 3.0f;
    globals.hurtTimer = 0.3f;
    zNPCFodBzzt_DoTheHokeyPokey(kDt);
    EXPECT_EQ(zNPCFodBzzt::tmr_hokeypokey, -1.0f);
    // Static values outlive the robots of a test, so the alert count written by hand is cleared
    // before the next one.
    zNPCFodBzzt_ResetDanceParty();
    EXPECT_EQ(zNPCFodBzzt::cnt_alerthokey, 0);
}

// The colour is drawn at random, so 200 draws are tried. In each of them at least one channel has
// to be full.
TEST_F(FodderFamily, ADiscoLightIsNeverBlack) {
    ASSERT_NE(make(kNPCTypeFodBzzt, {0, 0, 0}), nullptr);
    auto* zapper = dynamic_cast<zNPCFodBzzt*>(robot);
    ASSERT_NE(zapper, nullptr);
    for (int32_t i = 0; i < 200; ++i) {
        zapper->DiscoReset();
        zapper->DiscoUpdate(kDt);
        const RwRGBA& c = zapper->discoColor;
        EXPECT_TRUE(c.red == 255 || c.green == 255 || c.blue == 255) << i;
        EXPECT_EQ(c.alpha, 255);
        // The update that follows a reset draws the colour and fills the timer without taking its
        // own step off, hence the full 0.75.
        EXPECT_EQ(zapper->discoTimer, 0.75f);
    }
    // It fades over its 0.75 s.
    zapper->DiscoUpdate(0.375f);
    // Half of the time is left, and half of 255 is 127.5, cut to 127.
    EXPECT_EQ(zapper->discoColor.alpha, 127);
    float u = 1.25f;
    // Values outside the range come back in from the other end: 1.25 loses one whole range and
    // -0.5 below gains one. All of them are exact in binary.
    EXPECT_EQ(RANGEWRAP(&u, 0.0f, 1.0f), 0.25f);
    u = -0.5f;
    EXPECT_EQ(RANGEWRAP(&u, 0.0f, 1.0f), 0.5f);
}

// The scroll offset is static and shared by the zappers. If each of the two moved it on for
// itself, it would end at 0.2 and the ray would run faster the more zappers there are.
TEST_F(FodderFamily, TheSharedRayScrollsOncePerFrame) {
    ASSERT_NE(make(kNPCTypeFodBzzt, {0, 0, 0}), nullptr);
    // The second make() reuses the fixture's model and bones, so both robots now share them; that
    // does no harm here, as only the shared offset is read.
    zNPCRobot* first = robot;
    ASSERT_NE(make(kNPCTypeFodBzzt, {2, 0, 0}), nullptr);
    zNPCFodBzzt::laser.uv_base[1] = 0.0f;
    zNPCRobot_Timestep(&scene, 0.01f);
    first->Process(&scene, 0.01f);
    robot->Process(&scene, 0.01f);
    EXPECT_FLOAT_EQ(zNPCFodBzzt::laser.uv_base[1], 0.1f);
}

// Uses no fixture, so it starts the manager, marks the heap and undoes both itself, the heap
// first.
TEST(FodderGoals, CatalogueFlags) {
    zNPCMgr_Startup();
    const int32_t mark = xMemPushBase();
    xFactory* f = xBehaveMgr_GoalFactory();
    struct Case {
        // The last character of the goal's id; zNPCGoalRoboId builds the whole id from it. The row
        // with 0x60 is the backquote, between '_' and 'a'.
        char idx;
        uint32_t flags;
        bool review;
    };
    for (const Case& c : {Case{'5', 6, false}, Case{'6', 6, false}, Case{'7', 6, false}, Case{'E', 2, false},
                          Case{'\\', 2, false}, Case{']', 12, false}, Case{'^', 2, false}, Case{'_', 2, true},
                          Case{0x60, 12, false}, Case{'a', 2, false}, Case{'b', 2, false}, Case{'c', 0, true}}) {
        auto* g = static_cast<xGoal*>(f->CreateItem(zNPCGoalRoboId(c.idx), nullptr, nullptr));
        ASSERT_NE(g, nullptr) << c.idx;
        EXPECT_EQ(g->GetFlags(), c.flags) << c.idx;
        EXPECT_EQ(zNPCGoalCommon_Cast(g)->WantsCollReview(), c.review) << c.idx;
        // Each goal is given back before the next is made; none of them was ever tied to a psyche,
        // as only its flags are read.
        f->DestroyItem(g);
    }
    xMemPopBase(mark);
    zNPCMgr_Shutdown();
}

}  // namespace
