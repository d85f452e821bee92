// The sleepy robot, the dog master with its puppies and the linked trio:
// the night light's bob and cone, the sleepy's wake-up rule, the master's
// puppies found through links and groups, the puppy's launch arc, and the
// trio's bonks and re-inflation, on robots made through the NPC factory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEntFrame.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xGroup.h"
#include "engine/scene/xScene.h"
#include "game/enemies/zNPCGoalArf.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCGoalSleepy.h"
#include "game/enemies/zNPCGoalTubelet.h"
#include "game/enemies/zNPCTypeArf.h"
#include "game/enemies/zNPCTypeSleepy.h"
#include "game/enemies/zNPCTypeTubelet.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCMsg.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

class RobotKinds : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    void SetUp() override {
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(16);
        zNPCCommon::ConfigSceneDone();
        keptModel = globals.player.model;
        keptHealth = globals.health;
        keptScene = globals.sceneCur;
        globals.sceneCur = nullptr;  // no world: nothing is hit
        playerMat = xMat4x3{};
        playerMat.pos = {0.0f, 0.0f, 100.0f};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
        globals.health = 3;
        globals.hurtTimer = 0.0f;
        globals.controlOffMask = 0;
        scene = xScene{};
    }
    void TearDown() override {
        globals.player.model = keptModel;
        globals.health = keptHealth;
        globals.sceneCur = keptScene;
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }

    struct Body {
        xEntAsset entity;
        zNPCAssetPart part;
        xMat4x3 mat;
        xModelInstance model;
    };

    // A robot of the type at pos, set up and reset.
    template <class T>
    T* make(int32_t type, xVec3 pos) {
        Body& b = bodies.emplace_back();
        std::memset(&b, 0, sizeof b);
        b.entity.base.id = 0x70B0 + uint32_t(bodies.size());
        b.entity.base.baseType = 43;
        b.entity.base.flags = XBASE_ENABLED;
        b.entity.flags = XENT_VISIBLE;
        b.entity.pos = pos;
        xFactoryInst* made = zNPCMgrSelf()->npcFactory->CreateItem(type, nullptr, nullptr);
        T* npc = made ? dynamic_cast<T*>(made) : nullptr;
        if (!npc) return nullptr;
        npc->Init(&b.entity);
        b.mat.right = {1, 0, 0};
        b.mat.up = {0, 1, 0};
        b.mat.at = {0, 0, 1};
        b.mat.pos = pos;
        b.model.mat = &b.mat;
        npc->model = &b.model;
        npc->Setup();
        robots.push_back(npc);
        return npc;
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            zNPCRobot_Timestep(&scene, kDt);
            for (zNPCRobot* r : robots) r->update(r, &scene, kDt);
        }
    }
    static int32_t active(zNPCRobot* r) { return r->brain->GIDOfActive(); }

    int32_t mark = 0;
    std::deque<Body> bodies;
    std::deque<zNPCRobot*> robots;
    xMat4x3 playerMat{};
    xModelInstance playerModel{};
    xModelInstance* keptModel = nullptr;
    uint32_t keptHealth = 0;
    zScene* keptScene = nullptr;
    xScene scene{};
};

TEST_F(RobotKinds, TheCreatorMakesEachKind) {
    EXPECT_NE(make<zNPCSleepy>(kNPCTypeSleepy, {0, 0, 0}), nullptr);
    EXPECT_NE(make<zNPCArfArf>(kNPCTypeArfArf, {0, 0, 0}), nullptr);
    EXPECT_NE(make<zNPCArfDog>(kNPCTypeArfDog, {0, 0, 0}), nullptr);
    EXPECT_NE(make<zNPCPipsy>(kNPCTypePipsy, {0, 0, 0}), nullptr);
    EXPECT_NE(make<zNPCTubeSlave>(kNPCTypeTubeSlave, {0, 0, 0}), nullptr);
    struct Case {
        zNPCRobot* robot;
        uint32_t lost;
        int32_t lasso0;
    };
    for (const Case& c : {Case{robots[0], 0x70000000u, 2}, Case{robots[1], 0x60000000u, 2},
                          Case{robots[2], 0x61000000u, -1}, Case{robots[3], 0x60000000u, 2},
                          Case{robots[4], 0x70000000u, 2}}) {
        EXPECT_EQ(c.robot->vulnerability & c.lost, 0u) << std::hex << c.robot->npcTypeId;
        int32_t a = 0, b = 0;
        c.robot->LassoModelIndex(&a, &b);
        EXPECT_EQ(a, c.lasso0);
        EXPECT_EQ(b, c.lasso0 < 0 ? -1 : 3);
    }
    // The sleepy can be lassoed but neither stunned nor carried.
    EXPECT_EQ(robots[0]->vulnerability & NPC_VULN_LASSO, NPC_VULN_LASSO);
    // The slaves float and are only checked by the world.
    EXPECT_EQ(robots[4]->PhysicsFlags(), 3);
    EXPECT_EQ(robots[4]->ColChkByFlags(), 0x10);
    EXPECT_EQ(robots[4]->CanRope(), 0);  // never roped, whatever its reset grants
}

TEST_F(RobotKinds, TheNightLightBobsInStepOverItsPeriod) {
    zNPCSleepy* a = make<zNPCSleepy>(kNPCTypeSleepy, {0, 0, 0});
    zNPCSleepy* b = make<zNPCSleepy>(kNPCTypeSleepy, {8, 1, 0});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(g_cnt_sleepy, 2);
    const float period = 2.63f;
    zNPCSleepy::tmr_nightlight = 0.0f;
    struct Case {
        int32_t quarter;  // the phase the next step reads, in eighths of the period
        float height;
    };
    const float s = 0.35f * std::sin(3.14159265f / 8.0f);
    float lo = 10.0f, hi = 0.0f;
    for (const Case& k : {Case{0, 4.0f}, Case{1, 4.0f + s}, Case{4, 4.35f}, Case{7, 4.0f + s}, Case{8, 4.0f}}) {
        zNPCSleepy::tmr_nightlight = period * float(k.quarter) / 8.0f;
        zNPCSleepy_Timestep(0.0f);
        EXPECT_NEAR(zNPCSleepy::hyt_NightLightCurrent, k.height, 1e-5f) << k.quarter;
        xVec3 la{}, lb{};
        a->NightLightPos(&la);
        b->NightLightPos(&lb);
        EXPECT_FLOAT_EQ(la.y - 0.0f, lb.y - 1.0f);  // one height for every sleepy
    }
    // Over a whole period at 60 frames a second the light stays between
    // 3.65 and 4.35 above the robot and comes back to where it started.
    zNPCSleepy::tmr_nightlight = 0.0f;
    for (int32_t i = 0; i < 158; ++i) {
        zNPCSleepy_Timestep(kDt);
        lo = std::min(lo, zNPCSleepy::hyt_NightLightCurrent);
        hi = std::max(hi, zNPCSleepy::hyt_NightLightCurrent);
    }
    EXPECT_GE(lo, 3.65f);
    EXPECT_LE(hi, 4.35f);
    EXPECT_GT(hi, 4.349f);
    EXPECT_NEAR(zNPCSleepy::tmr_nightlight, 158.0f * kDt - period, 1e-4f);
}

TEST_F(RobotKinds, TheLightConeFadesBetweenTwentyAndThirtyUnits) {
    struct Case {
        float distance;
        int32_t tip, ring;
    };
    for (const Case& c : {Case{0.0f, 128, 32}, Case{19.9f, 128, 32}, Case{20.0f, 128, 32}, Case{22.5f, 108, 27},
                          Case{25.0f, 64, 16}, Case{30.0f, 0, 0}, Case{30.5f, 0, 0}, Case{400.0f, 0, 0}}) {
        int32_t tip = -1, ring = -1;
        zNPCSleepy::ConeAlphas(c.distance, &tip, &ring);
        EXPECT_EQ(tip, c.tip) << c.distance;
        EXPECT_EQ(ring, c.ring) << c.distance;
    }
}

TEST_F(RobotKinds, TheSleepyWakesOnlyInsideItsLightCone) {
    zNPCSleepy* s = make<zNPCSleepy>(kNPCTypeSleepy, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->config->detectRadius >= 5.0f, true);  // raised to at least 5
    s->config->detectRadius = 5.0f;
    zNPCSleepy::tmr_nightlight = 0.0f;
    zNPCSleepy_Timestep(0.0f);  // the light 4 above the robot
    struct Case {
        xVec3 at;
        bool inside;
    };
    // The rim passes 5 from the robot on the ground; a point 1 up must lie
    // within 5 x 3/4.
    for (const Case& c : {Case{{4.9f, 0, 0}, true}, Case{{0, 0, -5.1f}, false}, Case{{3.7f, 1, 0}, true},
                          Case{{3.8f, 1, 0}, false}, Case{{0, 2, 0}, true}}) {
        EXPECT_EQ(SLEP_InLightCone(s, &c.at), c.inside) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    // The rule itself needs an arena it stands in; without one it never wakes.
    playerMat.pos = {1.0f, 0.0f, 0.0f};
    en_trantype tran = GOAL_TRAN_NONE;
    EXPECT_EQ(SLEP_grul_goAlert(s->brain->FindGoal(NPC_GOAL_IDLE), s, &tran, kDt, nullptr), 0);
}

TEST_F(RobotKinds, TheSleepyBrainHoldsItsAlertAndWound) {
    zNPCSleepy* s = make<zNPCSleepy>(kNPCTypeSleepy, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    EXPECT_NE(dynamic_cast<zNPCGoalAlertSleepy*>(s->brain->FindGoal(zNPCGoalRoboId('='))), nullptr);
    EXPECT_EQ(s->brain->FindGoal(NPC_GOAL_WOUND)->GetID(), NPC_GOAL_WOUND);
    EXPECT_EQ(s->brain->GIDOfSafety(), NPC_GOAL_IDLE);
    // The generic alert pushes the sleepy's own at once.
    playerMat.pos = {2.0f, 0.0f, 0.0f};
    s->brain->GoalSet(NPC_GOAL_ALERT, 0);
    step(2);
    EXPECT_EQ(active(s), zNPCGoalRoboId('='));
    EXPECT_NE(s->brain->GIDInStack(NPC_GOAL_ALERT), nullptr);
    // It notices the player (a pushed goal that ends with its animation),
    // then shoves: its wake-up lasts 0.3 s.
    auto* alert = dynamic_cast<zNPCGoalAlertSleepy*>(s->brain->FindGoal(zNPCGoalRoboId('=')));
    step(3);
    EXPECT_EQ(alert->stage, 1);
    EXPECT_LT(alert->wakeTimer, 0.3f);
    EXPECT_GT(alert->wakeTimer, 0.2f);
    // Far away the player is let go once the wake-up has run out.
    playerMat.pos = {9.0f, 0.0f, 0.0f};
    step(30);
    EXPECT_EQ(active(s), NPC_GOAL_IDLE);
}

TEST_F(RobotKinds, AMasterKeepsTheFirstFivePuppiesFound) {
    zNPCArfArf* master = make<zNPCArfArf>(kNPCTypeArfArf, {0, 0, 0});
    ASSERT_NE(master, nullptr);
    zNPCArfDog* dogs[6];
    for (int32_t i = 0; i < 6; ++i) dogs[i] = make<zNPCArfDog>(kNPCTypeArfDog, {float(i), 0, 5});
    for (zNPCArfDog* d : dogs) master->ParseChild(&d->base);
    step(1);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(master->puppies[i], dogs[i]) << i;
        EXPECT_EQ(dogs[i]->spawnerOwner, master);
        EXPECT_EQ(active(dogs[i]), NPC_GOAL_AFTERLIFE) << i;  // waiting hidden
    }
    EXPECT_EQ(dogs[5]->spawnerOwner, nullptr);
    EXPECT_EQ(active(dogs[5]), NPC_GOAL_IDLE);  // the sixth stays an ordinary robot
    // A second link to one puppy takes no second slot.
    master->ParseChild(&dogs[0]->base);
    EXPECT_EQ(master->puppies[1], dogs[1]);
    master->Reset();
    EXPECT_EQ(master->AdoptADoggie(), dogs[0]);
    struct Case {
        int32_t notice, slot;
        zNPCArfDog* adopted;
    };
    for (const Case& c : {Case{2, 0, dogs[1]}, Case{2, 1, dogs[2]}, Case{7, 2, dogs[2]}, Case{1, 0, dogs[0]}}) {
        master->VroonNotice(c.notice, dogs[c.slot]);
        EXPECT_EQ(master->AdoptADoggie(), c.adopted) << c.notice << " " << c.slot;
    }
    for (int32_t i = 0; i < 5; ++i) master->VroonNotice(2, dogs[i]);
    EXPECT_EQ(master->AdoptADoggie(), nullptr);
    master->VroonNotice(1, dogs[5]);  // not one of its puppies
    EXPECT_EQ(master->AdoptADoggie(), nullptr);
}

TEST_F(RobotKinds, PuppiesInNestedGroupsAreFound) {
    zNPCArfArf* master = make<zNPCArfArf>(kNPCTypeArfArf, {0, 0, 0});
    zNPCArfDog* a = make<zNPCArfDog>(kNPCTypeArfDog, {1, 0, 5});
    zNPCArfDog* b = make<zNPCArfDog>(kNPCTypeArfDog, {2, 0, 5});
    zNPCSleepy* other = make<zNPCSleepy>(kNPCTypeSleepy, {3, 0, 5});
    ASSERT_NE(other, nullptr);
    xGroupAsset innerAsset{{0x600, 17, 0, 0}, 2, 0};
    xGroupAsset outerAsset{{0x601, 17, 0, 0}, 2, 0};
    xGroup inner{}, outer{};
    xBase* innerItems[2] = {&b->base, &other->base};
    inner.base.baseType = 17;
    inner.asset = &innerAsset;
    inner.items = innerItems;
    inner.groupFlags = XGROUP_RESOLVED;
    xBase* outerItems[2] = {&a->base, &inner.base};
    outer.base.baseType = 17;
    outer.asset = &outerAsset;
    outer.items = outerItems;
    outer.groupFlags = XGROUP_RESOLVED;
    master->ParseChild(&outer.base);
    EXPECT_EQ(master->puppies[0], a);
    EXPECT_EQ(master->puppies[1], b);
    EXPECT_EQ(master->puppies[2], nullptr);  // not a puppy
    EXPECT_EQ(other->spawnerOwner, nullptr);
}

TEST_F(RobotKinds, AnArcThatNeverMeetsTheGroundEndsInTheDamageGoal) {
    zNPCArfDog* dog = make<zNPCArfDog>(kNPCTypeArfDog, {0, 0, 0});
    ASSERT_NE(dog, nullptr);
    auto* launch = dynamic_cast<zNPCGoalDogLaunch*>(dog->brain->FindGoal(zNPCGoalRoboId('W')));
    ASSERT_NE(launch, nullptr);
    const xVec3 start{0.0f, 2.0f, 0.0f}, target{9.0f, 2.0f, 12.0f};  // 15 away: one second's flight
    launch->ViciousAttack(&start, &target, nullptr, 0);
    EXPECT_EQ(launch->infoFlags, NPC_GINFO_GIVEN);
    launch->Enter(kDt, nullptr);
    EXPECT_EQ(launch->launchFlags & 2u, 0u);
    EXPECT_FLOAT_EQ(launch->flightLeft, 6.0f);  // the latest time, 5 past the flight
    EXPECT_FLOAT_EQ(launch->flight.initVel.x, 9.0f);
    EXPECT_FLOAT_EQ(launch->flight.initVel.y, 2.5f);  // gravity 5 brings it down on the target
    EXPECT_FLOAT_EQ(launch->flight.initVel.z, 12.0f);
    EXPECT_EQ(launch->infoFlags, 0);
    int32_t frames = 0, id = 0;
    en_trantype tran = GOAL_TRAN_NONE;
    for (; frames < 1000 && !id; ++frames) id = launch->Process(&tran, kDt, nullptr, &scene);
    EXPECT_EQ(id, NPC_GOAL_DAMAGE);
    EXPECT_EQ(tran, GOAL_TRAN_SET);
    EXPECT_EQ(frames, 361);  // 6 s of flight, then the frame that ends it
}

TEST_F(RobotKinds, APuppyKilledDuringItsPounceDoesNotExplode) {
    zNPCArfDog* dog = make<zNPCArfDog>(kNPCTypeArfDog, {0, 0, 0});
    ASSERT_NE(dog, nullptr);
    auto* pounce = dynamic_cast<zNPCGoalDogPounce*>(dog->brain->FindGoal(zNPCGoalRoboId('Z')));
    ASSERT_NE(pounce, nullptr);
    pounce->Enter(kDt, nullptr);
    EXPECT_EQ(pounce->userFlag, 0);
    NPCMsg msg{};
    msg.msgid = NPC_MID_DAMAGE;
    EXPECT_EQ(pounce->NPCMessage(&msg), 0);  // the damage still reaches the puppy
    EXPECT_EQ(pounce->userFlag, 1);
}

class Trio : public RobotKinds {
protected:
    void SetUp() override {
        RobotKinds::SetUp();
        master = make<zNPCPipsy>(kNPCTypePipsy, {0, 0, 0});
        lower = make<zNPCTubeSlave>(kNPCTypeTubeSlave, {0, 0, 0});
        upper = make<zNPCTubeSlave>(kNPCTypeTubeSlave, {0, 0, 0});
        ASSERT_NE(upper, nullptr);
        master->ParseChild(&lower->base);
        master->ParseChild(&upper->base);
        step(2);
    }
    void hit(zNPCRobot* r) { r->Damage(DMGTYP_SIDE, nullptr, nullptr); }
    zNPCPipsy* master = nullptr;
    zNPCTubeSlave* lower = nullptr;
    zNPCTubeSlave* upper = nullptr;
};

TEST_F(Trio, TheSlavesStackInPlaceOrder) {
    EXPECT_EQ(master->slaveA, lower);
    EXPECT_EQ(master->slaveB, upper);
    EXPECT_EQ(lower->tubeSpot, 1);
    EXPECT_EQ(upper->tubeSpot, 2);
    xVec3 p{};
    upper->PosStacked(&p);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    lower->PosStacked(&p);
    EXPECT_FLOAT_EQ(p.y, 1.5f);
    zNPCTubeSlave* third = make<zNPCTubeSlave>(kNPCTypeTubeSlave, {0, 0, 0});
    master->ParseChild(&third->base);
    EXPECT_EQ(third->master, nullptr);  // a third is ignored
    EXPECT_EQ(master->bandState, TUBE_STATE_CALM);
    EXPECT_EQ(active(lower), zNPCGoalRoboId('P'));  // calm: they frolic
    EXPECT_EQ(active(upper), zNPCGoalRoboId('P'));
}

TEST_F(Trio, ABonkedMasterAloneInflatesAfterTwoAndAHalfSecondsOfCalm) {
    const int32_t full = master->FullHitPoints();
    hit(master);
    EXPECT_EQ(master->hitPoints, 0);
    EXPECT_FLOAT_EQ(master->painTimer, 2.5f);
    step(149);  // 2.48 s
    EXPECT_EQ(master->hitPoints, 0);
    EXPECT_EQ(master->bandState, TUBE_STATE_CALM);
    step(3);
    EXPECT_EQ(master->hitPoints, full);
    EXPECT_EQ(master->bonkSpin, -1.0f);  // an inflated master holds no spin
    EXPECT_EQ(lower->hitPoints, full);
    EXPECT_EQ(upper->hitPoints, full);
    // A second hit on a bonked master changes nothing.
    hit(master);
    const float pain = master->painTimer;
    hit(master);
    EXPECT_EQ(master->painTimer, pain);
}

TEST_F(Trio, AllThreeBonkedDeflateTheBand) {
    hit(master);
    hit(lower);
    step(1);
    EXPECT_EQ(master->bandState, TUBE_STATE_CALM);
    EXPECT_EQ(lower->hitPoints, 0);
    EXPECT_EQ(active(lower), zNPCGoalRoboId('T'));
    hit(upper);
    step(1);
    EXPECT_EQ(master->bandState, TUBE_STATE_DEFLATING);
    EXPECT_EQ(active(master), zNPCGoalRoboId('N'));
    // Without an animation each loop lasts a frame: the band ends dead, the
    // slaves riding hidden.
    step(4);
    EXPECT_EQ(master->bandState, TUBE_STATE_DEAD);
    EXPECT_EQ(active(master), NPC_GOAL_AFTERLIFE);
    EXPECT_EQ(active(lower), zNPCGoalRoboId('V'));
    EXPECT_EQ(active(upper), zNPCGoalRoboId('V'));
    EXPECT_EQ(master->IsDying(), 1);
    EXPECT_EQ(lower->IsDying(), 1);
}

TEST_F(Trio, ABandWithoutSlavesDeflatesWhenTheMasterIsBonked) {
    zNPCPipsy* alone = make<zNPCPipsy>(kNPCTypePipsy, {10, 0, 0});
    step(1);
    hit(alone);
    step(1);
    EXPECT_EQ(alone->bandState, TUBE_STATE_DEFLATING);
    EXPECT_EQ(active(alone), zNPCGoalRoboId('N'));
}

TEST_F(Trio, AKnockedDownMasterIsRevivedByTheTopSlavesFury) {
    auto* fury = dynamic_cast<zNPCGoalTubeAttack*>(upper->brain->FindGoal(zNPCGoalRoboId('Q')));
    ASSERT_NE(fury, nullptr);
    upper->brain->GoalSet(zNPCGoalRoboId('Q'), 0);
    fury->Enter(kDt, nullptr);
    EXPECT_EQ(fury->furyStage, 0);
    master->hitPoints = 0;
    lower->hitPoints = 0;
    fury->YelvaAttack(kDt);
    EXPECT_EQ(fury->furyStage, 1);  // the master is down: spin up
    int32_t frames = 0;
    while (fury->furyStage == 1 && frames < 1000) {
        fury->YelvaAttack(kDt);
        ++frames;
    }
    EXPECT_EQ(frames, 241);  // past 8 pi at 2 pi a second: 4 s
    EXPECT_EQ(fury->furyStage, 2);
    EXPECT_EQ(master->hitPoints, 1);  // the band revives with 1 each
    EXPECT_EQ(lower->hitPoints, 1);
    EXPECT_EQ(upper->hitPoints, 1);
    while (fury->furyStage == 2 && frames < 2000) {
        fury->YelvaAttack(kDt);
        ++frames;
    }
    EXPECT_EQ(fury->furyStage, 0);  // spun down below its turn speed
    EXPECT_LT(fury->spinRate, upper->config->turnSpeed);
}

TEST_F(Trio, ABonkedSlaveDriftsBackToTheMasterAtAUnitASecond) {
    auto* bonked = dynamic_cast<zNPCGoalTubeBonked*>(lower->brain->FindGoal(zNPCGoalRoboId('T')));
    ASSERT_NE(bonked, nullptr);
    xVec3 off{3.0f, 1.5f, 0.0f};
    lower->MatPosSet(&off);
    if (lower->frame) lower->frame->mat.pos = off;
    bonked->Enter(kDt, nullptr);
    EXPECT_EQ(lower->hitPoints, 0);
    EXPECT_FLOAT_EQ(master->painTimer, 2.5f);
    EXPECT_FLOAT_EQ(bonked->toMaster.x, -3.0f);
    EXPECT_LE(bonked->spinRate, -2.0f * 3.14159265f);
    EXPECT_GE(bonked->spinRate, -8.0f * 3.14159265f);
    en_trantype tran = GOAL_TRAN_NONE;
    for (int i = 0; i < 60; ++i) bonked->Process(&tran, kDt, nullptr, &scene);
    EXPECT_NEAR(bonked->toMaster.x, -2.0f, 1e-4f);  // a unit closer after a second
    EXPECT_FLOAT_EQ(bonked->toMaster.y, -1.5f);      // its height kept
    for (int i = 0; i < 150; ++i) bonked->Process(&tran, kDt, nullptr, &scene);
    EXPECT_EQ(bonked->toMaster.x, 0.0f);
}

TEST_F(Trio, SetActiveEventsReachTheSlavesToo) {
    NPCMsg msg{};
    msg.msgid = NPC_MID_SYSEVENT;
    msg.infotype = NPC_MDAT_SYSEVENT;
    msg.sendto = master->base.id;
    msg.sysevent.to = &master->base;
    msg.sysevent.event = 473;
    EXPECT_EQ(master->RoboHandleMail(&msg), 0);  // the master's own handler acts too
    EXPECT_EQ(msg.sendto, master->base.id);      // the master's message is left alone
    step(1);
    EXPECT_EQ(active(lower), NPC_GOAL_LIMBO);  // each slave took its copy
    EXPECT_EQ(active(upper), NPC_GOAL_LIMBO);
}

TEST_F(Trio, TheNoticeFollowsTheMastersGoals) {
    struct Case {
        int32_t goal;
        int32_t before, after;
    };
    for (const Case& c : {Case{zNPCGoalRoboId('A'), 1, 2}, Case{zNPCGoalRoboId('A'), 3, 3},
                          Case{zNPCGoalRoboId('N'), 1, 4}, Case{NPC_GOAL_DAMAGE, 2, 4},
                          Case{NPC_GOAL_LASSOGRAB, 1, 3}, Case{NPC_GOAL_AFTERLIFE, 4, 5},
                          Case{NPC_GOAL_RESPAWN, 5, 6}, Case{NPC_GOAL_IDLE, 6, 1}, Case{NPC_GOAL_IDLE, 3, 3}}) {
        zNPCGoalCommon goal(c.goal);
        xGoal* g = &goal;
        master->bandState = c.before;
        master->notice.Notice(PSY_NOTE_ENTERED, g, nullptr);
        EXPECT_EQ(master->bandState, c.after) << std::hex << c.goal;
        master->bandState = c.before;
        master->notice.Notice(en_psynote(2), g, nullptr);  // other notes change nothing
        EXPECT_EQ(master->bandState, c.before);
    }
}

}  // namespace
