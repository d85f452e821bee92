// The robots: the goal catalogue and the gallery bounty, the arena, the
// rules that alert a robot, its hit points and rewards, and the damage,
// death and respawn goals, on robots made through the NPC factory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/entity/xEntFrame.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xCounter.h"
#include "engine/scene/xScene.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCTypeFodder.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCMsg.h"
#include "game/shell/zCombo.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zMovePoint.h"

namespace {

// Each goal is made and destroyed through the factory inside one memory mark, so a goal's checks
// must be finished before its DestroyItem.
TEST(RobotGoals, CatalogueIdsAndFlags) {
    zNPCMgr_Startup();
    // Goals made below take their memory above this mark, and xMemPopBase gives it back in one go
    // before the manager shuts down.
    const int32_t mark = xMemPushBase();
    EXPECT_EQ(NPC_GOAL_NOTICE, 0x4E475230);
    xFactory* f = xBehaveMgr_GoalFactory();
    EXPECT_EQ(f->CreateItem(0x4E475266, nullptr, nullptr), nullptr);  // NGRf
    EXPECT_EQ(f->CreateItem(0x4E475268, nullptr, nullptr), nullptr);  // NGRh
    // An id outside the catalogue gives null rather than a default goal; this holds for the
    // creator called directly as well as through the factory.
    EXPECT_EQ(GOALCreate_Robotic(zNPCGoalRoboId('l'), nullptr, nullptr), nullptr);
    EXPECT_EQ(GOALCreate_Robotic(zNPCGoalId('N', 0), nullptr, nullptr), nullptr);
    struct Case {
        char idx;
        uint32_t flags;
        bool review;
    };
    // The flags are compared whole, not masked, so an extra bit fails too: 12 | 0x20000 is
    // 0x2000C. The index 0x60 is the character between '_' and 'a', given as a number.
    for (const Case& c : {Case{'0', 2, false}, Case{'4', 12 | 0x20000, false}, Case{'5', 6, false},
                          Case{';', 6, true}, Case{'>', 14, false}, Case{'O', 12 | 0x20000, false},
                          Case{'U', 0, false}, Case{'V', 6, false}, Case{0x60, 12, false}, Case{'c', 0, true},
                          Case{'d', 12, false}, Case{'e', 2, true}, Case{'j', 12, false}, Case{'k', 2, false}}) {
        auto* g = static_cast<xGoal*>(f->CreateItem(zNPCGoalRoboId(c.idx), nullptr, nullptr));
        ASSERT_NE(g, nullptr) << c.idx;
        EXPECT_EQ(g->GetID(), zNPCGoalRoboId(c.idx));
        EXPECT_EQ(g->GetFlags(), c.flags) << c.idx;
        ASSERT_NE(zNPCGoalCommon_Cast(g), nullptr);
        EXPECT_EQ(zNPCGoalCommon_Cast(g)->WantsCollReview(), c.review) << c.idx;
        f->DestroyItem(g);  // its memory goes with the mark: the factory forgets it first
    }
    auto* alert = zNPCGoalCommon_Cast(static_cast<xGoal*>(f->CreateItem(NPC_GOAL_ALERT, nullptr, nullptr)));
    // The two auto bits are tested through a mask, so the alert may carry other auto flags without
    // failing here.
    EXPECT_EQ(alert->autoFlags & (NPC_GAUTO_ON_ENTER | NPC_GAUTO_ON_RESUME), 0u);
    f->DestroyItem(alert);
    xMemPopBase(mark);
    zNPCMgr_Shutdown();
}

TEST(RobotGallery, CounterNamesCrossTheTensDigit) {
    // The longest name has 21 characters, 22 with the terminator, so 24 bytes hold it.
    char name[24];
    struct Case {
        int32_t n;
        const char* want;
    };
    // 1 and 9 need the leading zero and 10 and 15 must not have it, so both sides of the step from
    // one digit to two are covered.
    for (const Case& c : {Case{1, "QH09 ROBOT COUNTER 01"}, Case{9, "QH09 ROBOT COUNTER 09"},
                          Case{10, "QH09 ROBOT COUNTER 10"}, Case{15, "QH09 ROBOT COUNTER 15"}}) {
        ROBO_GalleryCounterName(c.n, name);
        EXPECT_STREQ(name, c.want);
    }
}

// The counters are locals put into the global line-up by hand, so no scene is needed. A counter
// goes from 0 to 1 at the first bounty of its kind and then stays.
TEST(RobotGallery, BountyMarksTheKindsCounterOnce) {
    _xCounter counters[kPoliceLineup]{};
    for (int32_t i = 0; i < kPoliceLineup; ++i) g_cntr_policeLineup[i] = &counters[i].base;
    // The line-up index counts from 0 and the scene names count from 1, so the hammer's index 1 is
    // the counter named 02.
    CollectBountyOnRobot(kNPCTypeHammer);
    CollectBountyOnRobot(kNPCTypeHamSpin);  // the second hammer kind: same counter
    CollectBountyOnRobot(kNPCTypeHammer);
    EXPECT_EQ(counters[1].count, 1);  // "... COUNTER 02"
    // A count other than 1 shows that the bounty leaves a started counter as it is, neither adding
    // to it nor setting it back to 1.
    counters[8].count = 3;
    CollectBountyOnRobot(kNPCTypeSlick);
    EXPECT_EQ(counters[8].count, 3);  // above 0: left alone
    CollectBountyOnRobot(kNPCTypeCritter);
    CollectBountyOnRobot(kNPCTypeRobot);
    // Summing the whole line-up catches a mark on a wrong counter: a critter or plain robot that
    // marked one would make the total 5.
    int32_t marked = 0;
    for (const _xCounter& c : counters) marked += c.count;
    EXPECT_EQ(marked, 4);  // the hammers' 1 and the slick's 3: critters and plain robots have none
    // 0x7FFFFFFF stands for a kind without a counter. It lies far past the line-up, so a caller
    // has to test for it before indexing.
    EXPECT_EQ(RoboToCntrIdx(kNPCTypeCritter), 0x7FFFFFFF);
    EXPECT_EQ(RoboToCntrIdx(kNPCTypeFodder), 0);
    EXPECT_EQ(RoboToCntrIdx(kNPCTypeArfDog), 13);
    g_cntr_policeLineup[1] = nullptr;
    // The count goes back to 0 so that a write reaching the old counter would show in the check
    // below.
    counters[1].count = 0;
    CollectBountyOnRobot(kNPCTypeHammer);  // no such counter in the scene
    EXPECT_EQ(counters[1].count, 0);
    // The line-up is global and the counters die with this test, so no entry may go on pointing at
    // them.
    for (xBase*& b : g_cntr_policeLineup) b = nullptr;
}

// The NPC manager starts once for the suite, while each test gets its own memory mark, NPC scene
// and player. Tests call make() first and then either step the robot's whole update or call a goal
// or rule directly.
class Robots : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    void SetUp() override {
        // The mark comes before the scene is prepared, so that what the scene allocates lies above
        // it and goes when TearDown pops it.
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(1);
        zNPCCommon::ConfigSceneDone();
        // The player is a global shared with other tests, so its model and health are kept here
        // and put back in TearDown.
        keptModel = globals.player.model;
        keptHealth = globals.health;
        playerMat = xMat4x3{};
        // At z 100 the player is far outside the arenas used here, whose radius is at most 5, so
        // nothing is noticed until a test moves it.
        playerMat.pos = {0.0f, 0.0f, 100.0f};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
        globals.health = 3;
        globals.hurtTimer = 0.0f;
        globals.controlOffMask = 0;
        scene = xScene{};
        std::memset(&arenaPoint, 0, sizeof arenaPoint);
    }
    void TearDown() override {
        // playerModel belongs to the fixture, which ends with the test, so the global must stop
        // pointing at it.
        globals.player.model = keptModel;
        globals.health = keptHealth;
        // The scene is finished while its memory still exists; popping the mark first would leave
        // it working on released memory.
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }

    // A robot of the type at pos; with an arena of that radius at the origin.
    zNPCRobot* make(int32_t type, xVec3 pos, float arenaRadius = 0.0f) {
        // The asset, matrix and model are fixture members used for each robot made. A second
        // make() overwrites them and moves the robot pointer on, so a test that needs two robots
        // keeps the first pointer and gives that robot its own model.
        asset = {};
        asset.entity.base.id = 0x70B0;
        asset.entity.base.baseType = 43;
        asset.entity.base.flags = XBASE_ENABLED;
        asset.entity.flags = XENT_VISIBLE;
        asset.entity.pos = pos;
        xFactoryInst* made = zNPCMgrSelf()->npcFactory->CreateItem(type, nullptr, nullptr);
        if (!made) return nullptr;
        // A type the factory makes as some other NPC gives null here, which the callers catch with
        // ASSERT_NE.
        robot = dynamic_cast<zNPCRobot*>(made);
        if (!robot) return nullptr;
        robot->Init(&asset.entity);
        // The zeroed matrix gets unit axes, so the robot faces +z without scale; left at zero it
        // would have no direction at all.
        robotMat = xMat4x3{};
        robotMat.right = {1, 0, 0};
        robotMat.up = {0, 1, 0};
        robotMat.at = {0, 0, 1};
        robotMat.pos = pos;
        robotModel = xModelInstance{};
        robotModel.mat = &robotMat;
        // The model is attached before Setup and Reset, so both of them run on a robot that has
        // one.
        robot->model = &robotModel;
        robot->Setup();
        // Without a radius no move point is made and the robot stays without the test's arena,
        // which is enough for tests that call goals directly.
        if (arenaRadius > 0.0f) {
            arenaPoint.a.base = {0x3A0, kMovePointBaseType, 0, XBASE_ENABLED};
            arenaPoint.a.wt = 1;
            arenaPoint.a.on = 1;
            arenaPoint.a.arenaRadius = arenaRadius;
            // The pool holds a single point, so after the reset zMovePoint_GetInst(0) finds this
            // same one again.
            zMovePoint* pool = zMovePoint_GetMemPool(1);
            zMovePointInit(&pool[0], &arenaPoint.a);
            zMovePointSetup(&pool[0], &scene);
            robot->MvptReset(&pool[0]);
        }
        robot->Reset();
        // The reset took the path from the asset: the test's point is the path.
        if (arenaRadius > 0.0f) {
            robot->MvptReset(zMovePoint_GetInst(0));
            // The arena is taken from the path set just above, so this must follow the second
            // MvptReset.
            robot->arena.Cycle(robot, 0);
        }
        return robot;
    }
    // One frame is a sixtieth of a second, so step(60) is one second of the robot's time. The
    // count matters where a goal has a timer.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) robot->update(robot, &scene, 1.0f / 60.0f);
    }
    int32_t active() const { return robot->brain->GIDOfActive(); }

    // Init is handed the address of the entity alone, and the NPC part lies behind it in the same
    // block. make() clears the two together, so nothing carries over from an earlier robot.
    struct Asset {
        xEntAsset entity;
        zNPCAssetPart part;
    };
    // The word behind the move point's asset stays zero from SetUp on; make() fills in the asset
    // part only.
    struct Point {
        xMovePointAsset a;
        uint32_t next;
    };
    int32_t mark = 0;
    Asset asset{};
    Point arenaPoint{};
    // The robot made last. The fixture never deletes it: the factory made it, and it goes with the
    // scene.
    zNPCRobot* robot = nullptr;
    xMat4x3 robotMat{}, playerMat{};
    xModelInstance robotModel{}, playerModel{};
    xModelInstance* keptModel = nullptr;
    uint32_t keptHealth = 0;
    xScene scene{};
};

TEST_F(Robots, TheCreatorMakesTheFodderAndThePlainRobot) {
    ASSERT_NE(make(kNPCTypeFodder, {0, 0, 0}), nullptr);
    EXPECT_NE(dynamic_cast<zNPCFodder*>(robot), nullptr);
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}), nullptr);
    EXPECT_EQ(dynamic_cast<zNPCFodder*>(robot), nullptr);
    EXPECT_EQ(robot->headBone, -1);
    EXPECT_EQ(robot->vulnerability & NPC_VULN_LASSO, NPC_VULN_LASSO);
    EXPECT_EQ(robot->PhysicsFlags(), 0x7);
    EXPECT_EQ(robot->ColChkFlags(), 0x3E);
    // No frame has been stepped yet, so the reset by itself must have brought the brain to idle.
    EXPECT_EQ(active(), NPC_GOAL_IDLE);
    // The base brain's groups, with the carry goals for HitPoints below 2 and
    // no lasso goals for a robot without lasso guides.
    std::vector<int32_t> ids;
    // The goals hang in a linked list, read here into a vector so that the whole set can be
    // compared.
    for (xGoal* g = robot->brain->GoalList(); g; g = g->Next()) ids.push_back(g->GetID());
    const std::vector<int32_t> want = {
        NPC_GOAL_ALERT,     NPC_GOAL_IDLE,      NPC_GOAL_WANDER,     NPC_GOAL_PATROL,   NPC_GOAL_WAITING,
        NPC_GOAL_FIDGET,    NPC_GOAL_LIMBO,     NPC_GOAL_EVILORL,    NPC_GOAL_STUNNED,  NPC_GOAL_ORLCARRY,
        NPC_GOAL_ORLTHROW,  NPC_GOAL_DAMAGE,
        NPC_GOAL_KNOCK,     NPC_GOAL_BASHED,    NPC_GOAL_AFTERLIFE,  NPC_GOAL_RESPAWN,  NPC_GOAL_NOTICE,
        NPC_GOAL_TAUNT,     NPC_GOAL_NOMANLAND};
    // Both lists are sorted because the order of the goals is not part of the check, while a
    // missing, extra or doubled goal still fails.
    std::vector<int32_t> sorted = ids, wanted = want;
    std::sort(sorted.begin(), sorted.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(sorted, wanted);
}

TEST_F(Robots, ArenaQueries) {
    // A zeroed arena is not ready: it includes no position, and both distance queries answer -1, a
    // value no real distance can have.
    NPCArena a{};
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}), nullptr);
    xVec3 p{1, 0, 0};
    EXPECT_EQ(a.IncludesPos(&p, 0.0f, nullptr), 0);
    EXPECT_EQ(a.PctFromHome(&p), -1.0f);
    EXPECT_EQ(a.DstSqFromHome(&p, nullptr), -1.0f);
    a.AdjustHome(robot, nullptr, -1.0f);  // an unready arena pinned: radius 1 at the origin
    EXPECT_EQ(a.radius, 1.0f);
    EXPECT_EQ(a.home.x, 0.0f);
    EXPECT_EQ(a.home.z, 0.0f);
    EXPECT_EQ(a.flags, uint32_t(NPC_ARENA_ADJUSTED));
    a.AdjustHome(robot, nullptr, 4.0f);
    struct Case {
        xVec3 pos;
        float margin;
        int32_t in;
    };
    // The radius is 4 here. A margin of 0.75 moves the limit to 3.25, so 3.5 is out and 3.2 is in.
    // A margin of 5 would leave less than nothing, yet 1.0 still counts as in while 1.5 does not.
    for (const Case& c : {Case{{4, 9, 0}, 0.0f, 1},       // on the rim, any height
                          Case{{4.01f, 0, 0}, 0.0f, 0},   // just past it
                          Case{{3.5f, 0, 0}, 0.75f, 0},   // within, but not by the margin
                          Case{{3.2f, 0, 0}, 0.75f, 1},
                          Case{{1.0f, 0, 0}, 5.0f, 1},    // a margin past the radius
                          Case{{1.5f, 0, 0}, 5.0f, 0}}) {
        EXPECT_EQ(a.IncludesPos(&c.pos, c.margin, nullptr), c.in) << c.pos.x << " " << c.margin;
    }
    xVec3 q{2, 5, 0}, out{};
    // The fraction is one of squares: 2 from home in a radius of 4 gives 4 / 16 = 0.25, not 0.5.
    // The height of 5 plays no part.
    EXPECT_EQ(a.PctFromHome(&q), 0.25f);
    EXPECT_EQ(a.DstSqFromHome(&q, &out), 4.0f);
    // The offset handed back keeps its height, although the squared distance of 4 leaves it out.
    EXPECT_EQ(out.y, 5.0f);
}

TEST_F(Robots, MeleeRobotsAlertOnlyWellInsideTheirArena) {
    struct Case {
        float robotX, playerX;
        uint32_t health;
        int32_t alerts;
    };
    // The arena has radius 5, and each case changes one condition near its limit. The robot is
    // refused 0.5 inside the rim and accepted 1.0 inside; the player is refused 0.4 inside and
    // accepted 0.6 inside.
    for (const Case& c : {Case{4.5f, 1.0f, 3, 0},   // the robot 0.5 inside its rim
                          Case{4.0f, 1.0f, 3, 1},
                          Case{1.0f, 4.6f, 3, 0},   // the player 0.4 inside
                          Case{1.0f, 4.4f, 3, 1},
                          Case{1.0f, 1.0f, 0, 0}}) { // a dead player is never noticed
        ASSERT_NE(make(kNPCTypeFodder, {c.robotX, 0, 0}, 5.0f), nullptr);
        playerMat.pos = {c.playerX, 0.0f, 0.0f};
        globals.health = c.health;
        xGoal* idle = robot->brain->FindGoal(NPC_GOAL_IDLE);
        en_trantype tran = GOAL_TRAN_NONE;
        // The rule is called directly, without the brain, so its answer can be read by itself: a
        // goal id with the transition set, or 0 with the transition untouched.
        const int32_t id = ROBO_grul_goAlertMelee(idle, robot, &tran, 1.0f / 60.0f, nullptr);
        EXPECT_EQ(id, c.alerts ? NPC_GOAL_ALERT : 0) << c.robotX << " " << c.playerX;
        EXPECT_EQ(tran, c.alerts ? GOAL_TRAN_SET : GOAL_TRAN_NONE);
    }
}

TEST_F(Robots, FodderNoticesThePlayerThroughItsBrain) {
    ASSERT_NE(make(kNPCTypeFodder, {1, 0, 0}, 5.0f), nullptr);
    step(3);
    EXPECT_NE(active(), NPC_GOAL_ALERT);  // the player far away
    // Now 2 from the home of an arena of radius 5, the player is well inside, and the robot at x 1
    // is too.
    playerMat.pos = {-2.0f, 0.0f, 0.0f};
    step(3);
    // The generic alert pushes the fodder's own (its notice is over at once
    // without an animation).
    EXPECT_NE(robot->brain->GIDInStack(NPC_GOAL_ALERT), nullptr);
    EXPECT_EQ(active(), NPC_GOAL_ALERTFODDER);
    // Eleven seconds is past the ten after which the plain robot gives up its alert, as the next
    // test shows.
    step(60 * 11);
    EXPECT_NE(robot->brain->GIDInStack(NPC_GOAL_ALERT), nullptr);  // a kind keeps its alert
}

TEST_F(Robots, ThePlainRobotIdlesAfterTenSecondsOfAlert) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}, 5.0f), nullptr);
    playerMat.pos = {1.0f, 0.0f, 0.0f};
    robot->brain->GoalSet(NPC_GOAL_ALERT, 0);
    step(2);
    EXPECT_EQ(active(), NPC_GOAL_ALERT);
    // With the 2 frames before, this makes 592 of the 600 frames in ten seconds, just short of the
    // limit. The 20 that follow bring it to 612, just past it.
    step(60 * 10 - 10);
    EXPECT_EQ(active(), NPC_GOAL_ALERT);
    step(20);
    EXPECT_EQ(active(), NPC_GOAL_IDLE);
}

TEST_F(Robots, PainNeverGoesBelowNothingAndRewardsOnce) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}), nullptr);
    struct Case {
        int32_t hp, amount, reward;
        int32_t left, combos;
    };
    // A hit of 5 on 3 points stops at 0 instead of -2, and an amount of -1 takes all the points
    // whatever they are. The combo grows when the robot is defeated with the reward on, so the hit
    // that leaves 2 points adds nothing.
    for (const Case& c : {Case{3, 5, 1, 0, 3}, Case{3, 1, 1, 2, 0}, Case{3, -1, 0, 0, 0}, Case{3, -1, 1, 0, 3}}) {
        // The combo is global and is set up anew for each case, so that one defeat's 3 does not
        // add to the next.
        zCombo_Setup();
        zCombo_Add(1);  // the window opens: each later defeat counts its weight
        robot->hitPoints = c.hp;
        robot->InflictPain(c.amount, c.reward);
        EXPECT_EQ(robot->hitPoints, c.left);
        // IsHealthy gives the hit points left rather than a plain 0 or 1, so a robot with 2
        // answers 2.
        EXPECT_EQ(robot->IsHealthy(), c.left);
        EXPECT_EQ(zCombo_Counter(), c.combos) << c.amount << " " << c.reward;
    }
}

TEST_F(Robots, DamageKindsChooseTheRoute) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}), nullptr);
    auto* dmg = dynamic_cast<zNPCGoalDamage*>(robot->brain->FindGoal(NPC_GOAL_DAMAGE));
    ASSERT_NE(dmg, nullptr);
    struct Case {
        uint32_t kind;
        int32_t route, next;
    };
    // Route 4 leads to the bash, 2 to the knock and 1 to the afterlife. Bash and knock are pushed
    // onto the stack, while the afterlife is set in place of what was there.
    for (const Case& c : {Case{DMGTYP_BELOW, 4, NPC_GOAL_BASHED}, Case{DMGTYP_SIDE, 2, NPC_GOAL_KNOCK},
                          Case{DMGTYP_HITBYTOSS, 2, NPC_GOAL_KNOCK}, Case{DMGTYP_BOULDER, 2, NPC_GOAL_KNOCK},
                          Case{DMGTYP_BUBBOWL, 2, NPC_GOAL_KNOCK}, Case{DMGTYP_INSTAKILL, 1, NPC_GOAL_AFTERLIFE},
                          Case{DMGTYP_ABOVE, 1, NPC_GOAL_AFTERLIFE}}) {
        // InputInfo takes the points down to 0 in each case, so they are refilled before the next.
        robot->hitPoints = 2;
        NPCDamageInfo info{c.kind, nullptr, {0, 0, 0}};
        EXPECT_EQ(dmg->InputInfo(&info), NPC_GINFO_GIVEN);
        EXPECT_EQ(dmg->route, c.route) << c.kind;
        EXPECT_EQ(robot->hitPoints, 0);
        en_trantype tran = GOAL_TRAN_NONE;
        EXPECT_EQ(dmg->Process(&tran, 1.0f / 60.0f, nullptr, &scene), c.next) << c.kind;
        EXPECT_EQ(tran, c.next == NPC_GOAL_AFTERLIFE ? GOAL_TRAN_SET : GOAL_TRAN_PUSH);
        // Process uses up the route and the info flags. The goal can therefore serve the next
        // case, and a later hit cannot follow an old route.
        EXPECT_EQ(dmg->route, 0);
        EXPECT_EQ(dmg->infoFlags, 0);
    }
    // Without info it dies.
    en_trantype tran = GOAL_TRAN_NONE;
    EXPECT_EQ(dmg->Process(&tran, 1.0f / 60.0f, nullptr, &scene), NPC_GOAL_AFTERLIFE);
}

TEST_F(Robots, SurfaceDamageDuringDamageGoesStraightToTheAfterlife) {
    struct Case {
        uint32_t kind;
        bool dies;
    };
    for (const Case& c : {Case{DMGTYP_SURFACE, true}, Case{DMGTYP_DAMAGE_SURFACE, true}, Case{DMGTYP_SIDE, false}}) {
        // A case that dies leaves its robot in the afterlife, so each case starts with a new one.
        ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}), nullptr);
        auto* dmg = dynamic_cast<zNPCGoalDamage*>(robot->brain->FindGoal(NPC_GOAL_DAMAGE));
        ASSERT_NE(dmg, nullptr);
        NPCMsg msg{};
        msg.msgid = NPC_MID_DAMAGE;
        msg.infotype = NPC_MDAT_DAMAGE;
        msg.dmgdata.kind = c.kind;
        const int32_t before = active();
        EXPECT_EQ(dmg->NPCMessage(&msg), 1);
        // No frame is stepped between the message and this check, so the change must happen within
        // the message itself. The side hit is also reported as handled, but leaves the active goal
        // as it was.
        EXPECT_EQ(active(), c.dies ? NPC_GOAL_AFTERLIFE : before) << c.kind;
    }
}

TEST_F(Robots, AKnockedRobotDiesAfterItsFourthFloorFrame) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}), nullptr);
    // A long animation, so that only the floor ends the knock.
    xAnimTable* table = xAnimTableNew("robot_test", nullptr, 0);
    xAnimState* s = xAnimTableNewState(table, "HurtKnock01", 0x10, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr,
                                       nullptr, xAnimDefaultBeforeEnter, nullptr, nullptr);
    xAnimFile file{};
    // The test runs a handful of frames at a sixtieth of a second, so ten seconds of animation
    // cannot run out first.
    file.duration = 10.0f;
    s->data = &file;
    xAnimSingle single{};
    xAnimPlay play{};
    play.numSingle = 1;
    play.single = &single;
    play.table = table;
    play.modelInst = &robotModel;
    xAnimPlaySetState(&single, s, 0.0f);
    robotModel.anim = &play;
    auto* knock = dynamic_cast<zNPCGoalKnock*>(robot->brain->FindGoal(NPC_GOAL_KNOCK));
    ASSERT_NE(knock, nullptr);
    // With immediate transitions off, GoalSet leaves the knock pending, and ForceTran then makes
    // it active without a frame of update.
    robot->brain->ImmTranOff();
    robot->brain->GoalSet(NPC_GOAL_KNOCK, 0);
    robot->brain->ForceTran(0.0f, nullptr);
    ASSERT_EQ(active(), NPC_GOAL_KNOCK);
    // IsDying tells the two stages apart: 2 while knocked, 1 once in the afterlife or limbo.
    EXPECT_EQ(robot->IsDying(), 2);  // knocked: dying
    knock->Enter(1.0f / 60.0f, nullptr);
    EXPECT_GT(robot->frame->vel.y, 0.0f);  // thrown up and back
    for (int32_t frame = 1; frame <= 4; ++frame) {
        // The floor bit is set by hand before each Process, in place of a collision. The first
        // three frames return 0 and stay in the knock; the fourth returns the afterlife.
        knock->knockFlags |= 1;  // on the floor
        en_trantype tran = GOAL_TRAN_NONE;
        const int32_t id = knock->Process(&tran, 1.0f / 60.0f, nullptr, &scene);
        EXPECT_EQ(id, frame == 4 ? NPC_GOAL_AFTERLIFE : 0) << frame;
    }
    // A bounce without the floor ends it at once.
    knock->Enter(1.0f / 60.0f, nullptr);
    knock->knockFlags |= 2;
    en_trantype tran = GOAL_TRAN_NONE;
    EXPECT_EQ(knock->Process(&tran, 1.0f / 60.0f, nullptr, &scene), NPC_GOAL_AFTERLIFE);
    // The play, its single and the file are locals, and TearDown still has the robot to finish, so
    // the model lets go of them here.
    robotModel.anim = nullptr;
}

TEST_F(Robots, AHitKillsTheFodderAndPaysItsComboOnce) {
    ASSERT_NE(make(kNPCTypeFodder, {0, 0, 0}, 5.0f), nullptr);
    zCombo_Setup();
    zCombo_Add(1);
    robot->brain->ImmTranOff();  // one goal change a step, to see each
    robot->Damage(DMGTYP_INSTAKILL, nullptr, nullptr);
    // The hit has asked for the damage goal but nothing has changed yet, which is why the robot
    // does not count as dying until the step below.
    EXPECT_EQ(robot->brain->GIDOfPending(), NPC_GOAL_DAMAGE);
    EXPECT_EQ(robot->IsDying(), 0);
    step(1);
    EXPECT_EQ(active(), NPC_GOAL_AFTERLIFE);
    EXPECT_EQ(robot->IsDying(), 1);
    EXPECT_TRUE(robot->IsDead());
    EXPECT_EQ(robot->IsAlive(), 0);
    EXPECT_EQ(robot->IsWounded(), 0);
    // The one defeat is worth 3. The same value after the stun and two more steps shows that
    // staying in the afterlife does not pay again.
    EXPECT_EQ(zCombo_Counter(), 3);
    EXPECT_FALSE(xEntIsVisible(robot));
    // Dead, it swallows every message; a stun changes nothing.
    robot->Stun(2.0f);
    step(2);
    EXPECT_EQ(active(), NPC_GOAL_AFTERLIFE);
    EXPECT_EQ(zCombo_Counter(), 3);
}

TEST_F(Robots, ARespawnGrowsTheRobotBackWithoutBits) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}, 5.0f), nullptr);
    robot->brain->GoalSet(NPC_GOAL_AFTERLIFE, 0);
    step(2);
    ASSERT_EQ(active(), NPC_GOAL_AFTERLIFE);
    robot->Respawn(nullptr, nullptr, nullptr);
    step(1);
    ASSERT_EQ(active(), NPC_GOAL_RESPAWN);
    auto* respawn = dynamic_cast<zNPCGoalRespawn*>(robot->brain->GetCurGoal());
    ASSERT_NE(respawn, nullptr);
    EXPECT_EQ(respawn->launchWait, -1.0f);  // no spawner: no bits to wait for
    // A second respawn while it respawns is ignored.
    robot->Respawn(nullptr, nullptr, nullptr);
    // The step gives a second request its chance to act; the stack below must show that it added
    // no goal.
    step(1);
    EXPECT_EQ(robot->brain->StackTop(), 1);
    // Half a second is enough for the robot to grow back and leave the respawn goal.
    step(30);
    EXPECT_NE(active(), NPC_GOAL_RESPAWN);
    EXPECT_TRUE(xEntIsVisible(robot));
    // The points come back from the robot's configuration, not from what it had when it died.
    EXPECT_EQ(robot->hitPoints, robot->config->hitPoints);
}

TEST_F(Robots, RespawnBitsNeedDistanceFromTheHatch) {
    // The spawner's hatch: bone 11 of a model of twelve bones.
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}), nullptr);
    // The next make() moves the robot pointer to the second robot, so the spawner is kept here.
    zNPCRobot* spawner = robot;
    // Matrix 0 is the model's own and the bones follow it, so twelve bones need 13 matrices and
    // bone 11 is bones[12].
    xMat4x3 bones[13]{};
    xModelInstance spawnerModel{};
    spawnerModel.mat = bones;
    spawnerModel.boneCount = 12;
    bones[12].pos = {0.2f, 0.0f, 0.0f};
    spawner->model = &spawnerModel;
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}), nullptr);
    robot->spawnerOwner = spawner;
    auto* respawn = dynamic_cast<zNPCGoalRespawn*>(robot->brain->FindGoal(NPC_GOAL_RESPAWN));
    ASSERT_NE(respawn, nullptr);
    respawn->respawnPos = {0.3f, 0.0f, 0.0f};
    EXPECT_EQ(respawn->LaunchBits(), -1.0f);  // within 0.5 of the hatch
    spawnerModel.boneCount = 11;  // no bone 11: no hatch
    // This place is far more than 0.5 from the hatch, so the -1 below can only come from the
    // missing bone.
    respawn->respawnPos = {9.0f, 0.0f, 0.0f};
    EXPECT_EQ(respawn->LaunchBits(), -1.0f);
    robot->spawnerOwner = nullptr;
    // The spawner's model is a local, and the spawner lives on until TearDown, so the pointer is
    // dropped first.
    spawner->model = nullptr;
}

TEST_F(Robots, StunAndCarryStates) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}), nullptr);
    EXPECT_EQ(robot->SetCarryState(1), 0);  // not stunned
    EXPECT_EQ(robot->SetCarryState(3), 0);
    robot->brain->GoalSet(NPC_GOAL_STUNNED, 0);
    // The carry state looks at the goal that is active, so the stun is forced through instead of
    // being left pending.
    robot->brain->ForceTran(0.0f, nullptr);
    EXPECT_EQ(robot->SetCarryState(3), 1);
    // The robot is still stunned here, so it is the unknown state 9 itself that is refused.
    EXPECT_EQ(robot->SetCarryState(9), 0);
    // A stun for a robot taking damage is handled and changes nothing.
    robot->brain->ImmTranOff();
    robot->brain->GoalSet(NPC_GOAL_DAMAGE, 0);
    NPCMsg msg{};
    msg.msgid = NPC_MID_STUN;
    msg.infotype = NPC_MDAT_STUN;
    msg.stundata.seconds = 3.0f;
    EXPECT_EQ(robot->RoboHandleMail(&msg), 1);
    EXPECT_EQ(robot->brain->GIDOfPending(), NPC_GOAL_DAMAGE);
    // The messages it takes and those it leaves.
    struct Case {
        int32_t id;
        int32_t handled;
    };
    // A 1 means the robot took the message and a 0 that it left it alone, as it does with the
    // player coming near.
    for (const Case& c : {Case{NPC_MID_BASH, 1}, Case{NPC_MID_SCRIPTEND, 1}, Case{NPC_MID_SCRIPTHALT, 1},
                          Case{NPC_MID_PLAYERNEAR, 0}, Case{NPC_MID_RESPAWN, 1}}) {
        NPCMsg m{};
        m.msgid = c.id;
        EXPECT_EQ(robot->RoboHandleMail(&m), c.handled) << c.id;
    }
    // Set Active On and Off: swallowed only by a spawned robot.
    NPCMsg ev{};
    ev.msgid = NPC_MID_SYSEVENT;
    ev.sysevent.event = 472;
    EXPECT_EQ(robot->RoboHandleMail(&ev), 0);
    // The robot stands in as its own spawner: what matters to this check is that an owner is set
    // at all.
    robot->spawnerOwner = robot;
    EXPECT_EQ(robot->RoboHandleMail(&ev), 1);
    robot->spawnerOwner = nullptr;
}

TEST_F(Robots, TheFodderTableStartsIdleWithRandomStart) {
    xAnimTable* t = ZNPC_AnimTable_Fodder();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "zNPCFodder");
    ASSERT_NE(t->stateList, nullptr);
    xAnimState* idle = xAnimTableGetState(t, "Idle01");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->flags, 0x110u);
    xAnimTable* h = ZNPC_AnimTable_Hammer();
    ASSERT_NE(h, nullptr);
    EXPECT_NE(xAnimTableGetState(h, "LassoGrab01"), nullptr);
    EXPECT_EQ(xAnimTableGetState(h, "LassoGrab01")->userFlags, 0x2000000u);
    // The hammer's table has the grab state and the fodder's does not, so code that looks it up
    // must expect null for some kinds.
    EXPECT_EQ(xAnimTableGetState(t, "LassoGrab01"), nullptr);
}

}  // namespace

namespace {

TEST(RobotRules, EachKindPushesItsOwnAlert) {
    struct Case {
        xGoalProcessCallback rule;
        char goal;
    };
    // The kinds do not follow the order of the goal characters throughout: PUPY takes '?' and ARFY
    // '>'. Each pair is therefore written out rather than counted up.
    for (const Case& c : {Case{FODR_grul_alert, '5'}, Case{BOMB_grul_alert, '6'}, Case{BZZT_grul_alert, '7'},
                          Case{CHMP_grul_alert, '8'}, Case{HAMR_grul_alert, '9'}, Case{VOSV_grul_alert, ':'},
                          Case{GLOV_grul_alert, ';'}, Case{MOON_grul_alert, '<'}, Case{SLEP_grul_alert, '='},
                          Case{PUPY_grul_alert, '?'}, Case{ARFY_grul_alert, '>'}, Case{CHUK_grul_alert, '@'},
                          Case{TUBE_grul_alert, 'A'}, Case{SLCK_grul_alert, 'B'}}) {
        en_trantype tran = GOAL_TRAN_NONE;
        // The goal and the robot are passed as null, so these rules must answer without reading
        // either. They push, which keeps the general alert underneath.
        EXPECT_EQ(c.rule(nullptr, nullptr, &tran, 0.0f, nullptr), zNPCGoalRoboId(c.goal)) << c.goal;
        EXPECT_EQ(tran, GOAL_TRAN_PUSH);
    }
}

TEST_F(Robots, EffectsSkipWhatTheSceneAndTheModelLack) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}), nullptr);
    // No emitter of the beam in this scene: nothing is emitted.
    ROBO_InitEffects();
    EXPECT_EQ(g_pemit_beam, nullptr);
    const xVec3 at{0, 1, 0}, up{0, 2.5f, 0};
    // With no emitter found, this call must return without using the null pointer.
    robot->VFXParticleBeam(1.0f / 60.0f, &at, &up);
    // A head bone past the model's bones is left alone.
    xMat4x3 bones[3]{};
    // The value 7 is a marker in the matrix behind the last valid one; turning the head would
    // overwrite it.
    bones[2].right = {7, 7, 7};
    robotModel.mat = bones;
    // One bone means matrices 0 and 1 are valid. Index 2 is the first past the end, although the
    // array has room for it, so a wrong write lands in memory the test can look at.
    robotModel.boneCount = 1;
    bones[0].right = {1, 0, 0};
    bones[0].up = {0, 1, 0};
    bones[0].at = {0, 0, 1};
    robot->headBone = 2;
    // The player stands 2 in front of the robot, so there is something to turn towards and the
    // bone limit is what stops it.
    playerMat.pos = {0, 0, 2};
    robot->TurnThemHeads();
    EXPECT_EQ(bones[2].right.x, 7.0f);
    EXPECT_EQ(robot->BoneMat(2), nullptr);
    EXPECT_EQ(robot->BoneMat(1), &bones[1]);
    EXPECT_EQ(robot->BoneMat(0), &bones[0]);  // the model's world matrix
    EXPECT_EQ(robot->BoneMat(-1), nullptr);
    // The bones are locals, so the model goes back to the fixture's matrix before the robot is
    // torn down.
    robotModel.mat = &robotMat;
    robotModel.boneCount = 0;
}

TEST_F(Robots, LimboCountsAsDead) {
    ASSERT_NE(make(kNPCTypeRobot, {0, 0, 0}, 5.0f), nullptr);
    robot->brain->ImmTranOff();
    struct Case {
        int32_t goal;
        int32_t dying;
    };
    // Limbo comes first, so the alert and notice cases also show that IsDying follows the current
    // goal and does not stay set.
    for (const Case& c : {Case{NPC_GOAL_LIMBO, 1}, Case{NPC_GOAL_ALERT, 0}, Case{NPC_GOAL_NOTICE, 0}}) {
        robot->brain->GoalSet(c.goal, 0);
        robot->brain->ForceTran(0.0f, nullptr);
        ASSERT_EQ(active(), c.goal);
        EXPECT_EQ(robot->IsDying(), c.dying) << std::hex << c.goal;
    }
}

}  // namespace

namespace {

TEST_F(Robots, AWoundSlidesTheRobotBackFromThePlayerAndSlowsIt) {
    struct Case {
        int32_t type;
        float speed;
    };
    // The wound goal is shared, but its starting speed depends on the kind of robot.
    for (const Case& c : {Case{kNPCTypeVoshVosh, 18.0f}, Case{kNPCTypeSleepy, 8.0f}, Case{kNPCTypeSlick, 7.0f}}) {
        ASSERT_NE(make(c.type, {0, 0, 0}), nullptr) << c.type;
        robot->hitPoints = 3;
        auto* wound = dynamic_cast<zNPCGoalWound*>(robot->brain->FindGoal(NPC_GOAL_WOUND));
        ASSERT_NE(wound, nullptr) << c.type;
        // Enter is called directly, without going through the brain, so the goal has no alert
        // beneath it. It also takes one hit point, which is why 3 becomes 2.
        wound->Enter(1.0f / 60.0f, nullptr);
        EXPECT_EQ(robot->speed, c.speed) << c.type;
        EXPECT_EQ(robot->hitPoints, 2) << c.type;
        // The player stands at z 100: the robot slides away from it, along -z.
        EXPECT_FLOAT_EQ(wound->slideDir.x, 0.0f);
        EXPECT_FLOAT_EQ(wound->slideDir.z, -1.0f);
        // No alert below: the goal ends in the alert itself.
        EXPECT_NE(wound->pushFlags & 0x10000u, 0u) << c.type;
        en_trantype tran = GOAL_TRAN_NONE;
        // Thirty frames are half a second, which at 7 a second costs 3.5: a start of 18 ends at
        // 14.5, and one of 7 at 3.5. What Process returns on the way does not matter here.
        for (int32_t i = 0; i < 30; ++i) wound->Process(&tran, 1.0f / 60.0f, nullptr, &scene);
        EXPECT_NEAR(robot->speed, c.speed - 3.5f, 1e-4f) << c.type;  // slowing at 7 a second
        // A hit while wounded is swallowed.
        NPCMsg hit{};
        hit.msgid = NPC_MID_DAMAGE;
        EXPECT_EQ(wound->NPCMessage(&hit), 1);
        // A stun gives 0, so unlike the hit it is left for others to handle.
        hit.msgid = NPC_MID_STUN;
        EXPECT_EQ(wound->NPCMessage(&hit), 0);
        // Each type gets a fresh NPC scene, opened in the same order as in SetUp.
        zNPCMgr_sceneFinish();
        zNPCMgr_scenePrepare(1);
        zNPCCommon::ConfigSceneDone();
    }
}

TEST_F(Robots, AWoundedRobotInAHazardGoesToTheDamageGoal) {
    ASSERT_NE(make(kNPCTypeSleepy, {0, 0, 0}), nullptr);
    robot->hitPoints = 3;
    auto* wound = dynamic_cast<zNPCGoalWound*>(robot->brain->FindGoal(NPC_GOAL_WOUND));
    ASSERT_NE(wound, nullptr);
    wound->Enter(1.0f / 60.0f, nullptr);
    en_trantype tran = GOAL_TRAN_NONE;
    // With no animation to play and no alert below, it ends in the alert.
    EXPECT_EQ(wound->Process(&tran, 1.0f / 60.0f, nullptr, &scene), NPC_GOAL_ALERT);
    // The hazard bit goes before the normal ending: the same call that gave the alert now gives
    // the damage goal, which replaces the wound instead of being pushed on it.
    wound->woundFlags |= 8;  // landed in a hazard
    EXPECT_EQ(wound->Process(&tran, 1.0f / 60.0f, nullptr, &scene), NPC_GOAL_DAMAGE);
    EXPECT_EQ(tran, GOAL_TRAN_SET);
}

}  // namespace
