// The seven small robot kinds and their goals: what each kind is made with,
// the hammer's one hurt per swing, the sauce volley's spread, the glove's
// harmless first quarter second, the lobber's dash rule and its throw, on
// robots made through the NPC factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/behave/xPsyche.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCHazardInternal.h"
#include "game/npc/zNPCMgr.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zMovePoint.h"
#include "sdk/rw/rp_clump.h"
#include "tools/common/rw_shapes.h"

namespace {

constexpr float kDt = 1.0f / 64.0f;  // exact in binary: the timers count down without drift

// Holds one robot at a time, built by make() on storage of the fixture itself: asset, bones, model
// and animation. A second make() in the same test refills that storage, so an earlier robot then
// sees the new robot's model and bones.
class RoboKinds : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    void SetUp() override {
        // The mark goes back to xMemPopBase as the last step of TearDown, so memory taken from
        // this heap during a test is given back with it.
        mark = xMemPushBase();
        xModelPoolListSet(nullptr);
        xModelPoolInit(80, 1);
        zNPCMgr_scenePrepare(1);
        zNPCCommon::ConfigSceneDone();
        rwshapes::ShapeOptions o;
        // One quad serves as the projectile model. Tests that fire put its first atomic into
        // g_hazard_rawModel, and TearDown empties that table before it destroys the quad, or the
        // table would keep pointers to a freed atomic.
        quad = rwshapes::makeQuad(o);
        kept = globals.player.model;
        keptHealth = globals.health;
        // Full health is 3 in these tests. A hit shows as health below 3, and the loops that count
        // hits set it back to 3.
        globals.health = 3;
        globals.TakeDamage = 1;
        globals.hurtTimer = 0.0f;
        globals.controlTimer = 0.0f;
        globals.controlOffMask = 0;
        globals.sceneCur = nullptr;
        globals.activeCutsceneMgr = nullptr;
        // A hundred units off, the player is out of the way until a test places it: the largest
        // arena used here has radius 32.
        placePlayer({0.0f, 0.0f, 100.0f});
        scene = xScene{};
        std::memset(&arenaPoint, 0, sizeof arenaPoint);
    }
    void TearDown() override {
        for (RpAtomic*& a : g_hazard_rawModel) a = nullptr;
        globals.player.model = kept;
        globals.player.bound = xBound{};
        globals.health = keptHealth;
        globals.hurtTimer = 0.0f;
        // The scene is finished while the quad and the heap still exist, as both are released in
        // the lines below.
        zNPCMgr_sceneFinish();
        RpClumpDestroy(quad);
        xModelPoolListSet(nullptr);
        xMemPopBase(mark);
    }
    // Moves the bound's sphere and the model's frame together, so code that reads either one finds
    // the player at the same place. The pointer in globals leads into this fixture, which is why
    // TearDown puts the kept model back.
    void placePlayer(xVec3 at) {
        globals.player.bound = xBound{};
        globals.player.bound.type = k_XBOUNDTYPE_SPHERE;
        globals.player.bound.sph = {at, 0.5f};
        playerMat = xMat4x3{};
        playerMat.pos = at;
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
    }

    // A robot of the type at pos facing +z, with bones enough for every kind
    // (their matrices at the robot unless a test moves them); with an arena
    // of that radius at the origin.
    zNPCRobot* make(int32_t type, xVec3 pos, float arenaRadius = 0.0f) {
        asset = {};
        asset.entity.base.id = 0x70B1;
        asset.entity.base.baseType = 43;
        asset.entity.base.flags = XBASE_ENABLED;
        asset.entity.flags = XENT_VISIBLE;
        asset.entity.pos = pos;
        // An unknown type gives no item and an item of another class fails the cast. Both end as
        // null before the robot is touched, and the ASSERT_NE around each make() call stops the
        // test there.
        xFactoryInst* made = zNPCMgrSelf()->npcFactory->CreateItem(type, nullptr, nullptr);
        robot = made ? dynamic_cast<zNPCRobot*>(made) : nullptr;
        if (!robot) return nullptr;
        robot->Init(&asset.entity);
        // A zeroed matrix has no axes and would flatten whatever is turned by it, so each bone
        // gets unit axes. Only entry 0 gets the robot's position; positions a test writes to other
        // bones are relative to it.
        for (xMat4x3& m : bones) {
            m = xMat4x3{};
            m.right = {1, 0, 0};
            m.up = {0, 1, 0};
            m.at = {0, 0, 1};
        }
        bones[0].pos = pos;
        robotModel = xModelInstance{};
        robotModel.mat = bones;
        robotModel.boneCount = kBones;
        state = xAnimState{};
        single = xAnimSingle{};
        // The chain play, single, state is what the goals read as the running animation. No
        // animation code runs here: a test moves the clock by writing single.time and names the
        // animation through state.id.
        single.state = &state;
        play = xAnimPlay{};
        play.single = &single;
        robotModel.anim = &play;
        robot->model = &robotModel;
        robot->Setup();
        if (arenaRadius > 0.0f) {
            arenaPoint.a.base = {0x3A1, kMovePointBaseType, 0, XBASE_ENABLED};
            arenaPoint.a.wt = 1;
            arenaPoint.a.on = 1;
            arenaPoint.a.arenaRadius = arenaRadius;
            zMovePoint* pool = zMovePoint_GetMemPool(1);
            zMovePointInit(&pool[0], &arenaPoint.a);
            zMovePointSetup(&pool[0], &scene);
            // The point is handed over before Reset and once more after it, so the robot leaves
            // make() on this point whatever Reset does with it. Cycle comes last because it works
            // on the point just given.
            robot->MvptReset(&pool[0]);
        }
        robot->Reset();
        if (arenaRadius > 0.0f) {
            robot->MvptReset(zMovePoint_GetInst(0));
            robot->arena.Cycle(robot, 0);
        }
        return robot;
    }
    template <class G>
    G* goal(int32_t id) {
        // Gives null when the brain has no such goal or when the goal is of another class than
        // asked for. It reads the last robot made, so make() has to come first.
        return dynamic_cast<G*>(robot->brain->FindGoal(id));
    }
    // Lists the slots in use for one kind in pool order, which need not be the order of firing.
    // The pointers lead into the pool itself and stay valid only as long as the slot keeps its
    // hazard.
    std::vector<NPCHazard*> hazards(en_npchaz kind) {
        std::vector<NPCHazard*> out;
        for (NPCHazard& h : g_hazards)
            if ((h.flg_hazard & HAZ_FLG_INUSE) && h.typ_hazard == kind) out.push_back(&h);
        return out;
    }

    static constexpr int32_t kBones = 40;  // the glove's last hand is bone 40
    int32_t mark = 0;
    // The zeroed part lies directly behind the entity because Init is given nothing but the
    // entity's address; anything read past the entity then finds zeros.
    struct {
        xEntAsset entity;
        zNPCAssetPart part;
    } asset{};
    struct {
        xMovePointAsset a;
        uint32_t next;
    } arenaPoint{};
    zNPCRobot* robot = nullptr;
    // Entry 0 is the robot's frame in the world and bones 1 to 40 follow, hence one matrix more
    // than boneCount says.
    xMat4x3 bones[kBones + 1]{};
    xMat4x3 playerMat{};
    xModelInstance robotModel{}, playerModel{};
    xAnimState state{};
    xAnimSingle single{};
    xAnimPlay play{};
    xModelInstance* kept = nullptr;
    uint32_t keptHealth = 0;
    RpClump* quad = nullptr;
    xScene scene{};
};

// Compares each kind with a table row. Kinds that miss some vulnerability bits are written as all
// bits less a mask, such as 0xFFFFFFFF without 0x60000000, which leaves 0x9FFFFFFF; the critter
// alone has none.
TEST_F(RoboKinds, EachKindIsMadeWithItsVulnerabilityMovesAndGoals) {
    struct Case {
        int32_t type;
        uint32_t vulnerability;
        // A floating kind lacks bit 0x4 of the physics flags: 0x3 instead of 0x7.
        bool floats;
        int32_t lassoFirst, lassoSecond;
        std::vector<int32_t> own;
    };
    const uint32_t all = 0xFFFFFFFFu;
    const Case cases[] = {
        {kNPCTypeHammer, all, false, 1, 2, {NPC_GOAL_ALERTHAMMER, NPC_GOAL_ATTACKHAMMER}},
        {kNPCTypeHamSpin, all, false, 1, 2, {NPC_GOAL_ALERTHAMMER, NPC_GOAL_ATTACKHAMMER}},
        {kNPCTypeVoshVosh, all & ~0x60000000u, false, 2, 3,
         {NPC_GOAL_ALERTVOSHVOSH, NPC_GOAL_ATTACKVOSHVOSH, NPC_GOAL_WOUND}},
        {kNPCTypeGlove, all, false, 1, 2, {NPC_GOAL_ALERTGLOVE}},
        {kNPCTypeMonsoon, all & ~0x60000000u, true, 1, 2, {NPC_GOAL_ALERTMONSOON, NPC_GOAL_ATTACKMONSOON}},
        {kNPCTypeChuck, all & ~0x60000000u, true, 2, 3, {NPC_GOAL_ALERTCHUCK, NPC_GOAL_ATTACKCHUCK}},
        {kNPCTypeChomper, all & ~0x61000000u, false, -1, -1, {NPC_GOAL_ALERTCHOMPER, NPC_GOAL_ATTACKCHOMPER}},
        {kNPCTypeCritter, 0u, false, -1, -1, {}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(make(c.type, {0, 0, 0}), nullptr) << std::hex << c.type;
        EXPECT_EQ(robot->vulnerability, c.vulnerability) << std::hex << c.type;
        EXPECT_EQ(robot->PhysicsFlags(), c.floats ? 0x3 : 0x7) << std::hex << c.type;
        EXPECT_EQ(robot->headBone, -1);
        // No row expects 0 for either index, so the starting zeros prove that LassoModelIndex
        // writes both, the -1 of the kinds without a lasso included.
        int32_t a = 0, b = 0;
        robot->LassoModelIndex(&a, &b);
        EXPECT_EQ(a, c.lassoFirst) << std::hex << c.type;
        EXPECT_EQ(b, c.lassoSecond) << std::hex << c.type;
        for (int32_t id : c.own) EXPECT_NE(robot->brain->FindGoal(id), nullptr) << std::hex << c.type << " " << id;
        EXPECT_EQ(robot->brain->GIDOfSafety(), NPC_GOAL_IDLE);
        // The two answers must agree: a kind with a negative first index also gives null lasso
        // data, and one with an index gives data.
        EXPECT_EQ(robot->PRIV_GetLassoData() == nullptr, c.lassoFirst < 0) << std::hex << c.type;
    }
    // The lobber's calm goals keep off the ground rules.
    ASSERT_NE(make(kNPCTypeChuck, {0, 0, 0}), nullptr);
    EXPECT_EQ(goal<zNPCGoalIdle>(NPC_GOAL_IDLE)->optionFlags & 0x1, 0x1u);
    EXPECT_EQ(goal<zNPCGoalWaiting>(NPC_GOAL_WAITING)->optionFlags & 0x1, 0x1u);
}

// AnimPick is asked directly, with no goal running, so the result depends on kind, goal and spot.
// Where a row says -1 the expected id is 0; other rows index g_hash_roboanim.
TEST_F(RoboKinds, EachKindPicksItsAnimations) {
    struct Case {
        int32_t type, goal, spot, anim;  // anim -1: none
    };
    for (const Case& c : {Case{kNPCTypeHammer, NPC_GOAL_ALERTHAMMER, NPC_GSPOT_START, ROBO_ANIM_MOVE01},
                          Case{kNPCTypeHammer, NPC_GOAL_ATTACKHAMMER, NPC_GSPOT_RESUME, ROBO_ANIM_ATTACK01},
                          Case{kNPCTypeHammer, NPC_GOAL_ATTACKHAMMER, NPC_GSPOT_STARTALT, ROBO_ANIM_ATTACKBEGIN01},
                          Case{kNPCTypeHammer, NPC_GOAL_ATTACKHAMMER, NPC_GSPOT_FINISH, -1},
                          Case{kNPCTypeHammer, NPC_GOAL_ORLCARRY, NPC_GSPOT_RESUME, ROBO_ANIM_ORLCARRY01},
                          Case{kNPCTypeGlove, NPC_GOAL_STUNNED, NPC_GSPOT_FINISH, -1},
                          Case{kNPCTypeGlove, NPC_GOAL_ALERTGLOVE, NPC_GSPOT_RESUME, ROBO_ANIM_ATTACKLOOP01},
                          Case{kNPCTypeVoshVosh, NPC_GOAL_ALERTVOSHVOSH, NPC_GSPOT_STARTALT, ROBO_ANIM_MOVE01},
                          Case{kNPCTypeVoshVosh, NPC_GOAL_ATTACKVOSHVOSH, NPC_GSPOT_FINISH, -1},
                          Case{kNPCTypeMonsoon, NPC_GOAL_ATTACKMONSOON, NPC_GSPOT_START, ROBO_ANIM_ATTACKBEGIN01},
                          Case{kNPCTypeChuck, NPC_GOAL_CHASE, NPC_GSPOT_START, ROBO_ANIM_ALERTMOVE01},
                          Case{kNPCTypeChuck, NPC_GOAL_ATTACKCHUCK, NPC_GSPOT_START, ROBO_ANIM_ATTACK01},
                          Case{kNPCTypeChomper, NPC_GOAL_ALERTCHOMPER, NPC_GSPOT_RESUME, ROBO_ANIM_IDLE01},
                          Case{kNPCTypeCritter, NPC_GOAL_FIDGET, NPC_GSPOT_START, ROBO_ANIM_FIDGET01}}) {
        ASSERT_NE(make(c.type, {0, 0, 0}), nullptr);
        EXPECT_EQ(robot->AnimPick(c.goal, c.spot, nullptr), c.anim < 0 ? 0u : g_hash_roboanim[c.anim])
            << std::hex << c.type << " " << c.goal << " " << std::dec << c.spot;
    }
}

// Runs the attack goal by hand through three swings: one onto the player, one with the player out
// of reach, one with a model too short to have bone 24. Frame f sets the animation clock to f/64 s
// before Process reads it.
TEST_F(RoboKinds, TheHammerHurtsOncePerSwing) {
    ASSERT_NE(make(kNPCTypeHammer, {0, 0, 0}, 8.0f), nullptr);
    // The hammer's head (bone 24) comes down 1.5 ahead, where the player stands.
    bones[24].pos = {0.0f, 0.3f, 1.5f};
    placePlayer({0.0f, 0.3f, 1.5f});
    auto* blow = goal<zNPCGoalAttackHammer>(NPC_GOAL_ATTACKHAMMER);
    ASSERT_NE(blow, nullptr);
    blow->Enter(kDt, nullptr);
    int32_t hits = 0, firstHit = -1;
    for (int32_t f = 0; f < 128; ++f) {  // two seconds of swing: past the strike window
        // The clock is set, not summed. Frame 64 is exactly 1.0 s and does not strike yet; frame
        // 65, at 1.0156 s, is the first beyond it.
        single.time = f * kDt;
        const uint32_t before = globals.health;
        globals.hurtTimer = 0.0f;  // the player's cool-down never shields a second blow
        en_trantype tt = GOAL_TRAN_NONE;
        blow->Process(&tt, kDt, nullptr, &scene);
        if (globals.health < before) {
            ++hits;
            if (firstHit < 0) firstHit = f;
        }
        // Filled up again each frame, so a second blow would show as a fresh drop and raise hits
        // to 2.
        globals.health = 3;
    }
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(firstHit, 65);  // the first frame past one second of the swing
    EXPECT_EQ(blow->hitFlags & 3, 3u);
    // Out of the head's reach, nothing.
    placePlayer({0.0f, 0.3f, 4.0f});
    // The player now stands 2.5 beyond the head. The goal is entered again for a new swing after
    // the last one left bits in hitFlags.
    blow->Enter(kDt, nullptr);
    for (int32_t f = 0; f < 128; ++f) {
        single.time = f * kDt;
        en_trantype tt = GOAL_TRAN_NONE;
        blow->Process(&tt, kDt, nullptr, &scene);
    }
    EXPECT_EQ(globals.health, 3u);
    // Zero after a swing that had set both low bits: entering clears the record of the swing
    // before, and a miss adds nothing to it.
    EXPECT_EQ(blow->hitFlags, 0u);
    blow->Exit(kDt, nullptr);
    // A model without the head's bone strikes nothing.
    robotModel.boneCount = 23;  // bones up to 23 only
    placePlayer({0.0f, 0.3f, 1.5f});
    // The matrix of bone 24 still lies on the player, so only the lowered bone count can keep this
    // swing from hurting.
    blow->Enter(kDt, nullptr);
    for (int32_t f = 0; f < 128; ++f) {
        single.time = f * kDt;
        en_trantype tt = GOAL_TRAN_NONE;
        blow->Process(&tt, kDt, nullptr, &scene);
    }
    EXPECT_EQ(globals.health, 3u);
    blow->Exit(kDt, nullptr);
}

// With the robot at the origin and the player straight ahead on +z, the x of a shot's target is
// its sideways offset. The test wants 2 to one side, 0, then 2 to the other, and leaves open which
// side comes first.
TEST_F(RoboKinds, AVolleyGoesTwoToOneSideOnThePointAndTwoToTheOther) {
    g_hazard_rawModel[NPC_HAZMDL_VVPROJ] = quad->atomics[0];
    ASSERT_NE(make(kNPCTypeVoshVosh, {0, 0, 0}, 8.0f), nullptr);
    placePlayer({0.0f, 0.0f, 10.0f});
    // Three shot windows of the volley.
    robot->config->attackFrames[0] = {0.25f, 0.3f, 0.0f};
    // Each window of 0.05 s covers three or four frames of 1/64 s, yet must give one shot: frames
    // 32 to 35 lie from 0.5 to 0.547. The volley has to move on to the next window once it has
    // fired.
    robot->config->attackFrames[1] = {0.5f, 0.55f, 0.0f};
    robot->config->attackFrames[2] = {0.75f, 0.8f, 0.0f};
    // The volley is run with the attack as the playing animation; single.time below is the time
    // within it.
    state.id = g_hash_roboanim[ROBO_ANIM_ATTACK01];
    auto* volley = goal<zNPCGoalAttackVoshVosh>(NPC_GOAL_ATTACKVOSHVOSH);
    ASSERT_NE(volley, nullptr);
    volley->Enter(kDt, nullptr);
    std::vector<NPCHazard*> shots;
    // Frame 63 is at 0.984 s, past the end of the last window at 0.8, so all three shots have had
    // their chance.
    for (int32_t f = 0; f < 64; ++f) {
        single.time = f * kDt;
        en_trantype tt = GOAL_TRAN_NONE;
        volley->Process(&tt, kDt, nullptr, &scene);
        // Looking after each frame and adding only new slots puts the shots in firing order, which
        // the side checks need. No slot is reused in between, as nothing here updates the hazards.
        for (NPCHazard* h : hazards(NPC_HAZ_VVFLIGHT))
            if (std::find(shots.begin(), shots.end(), h) == shots.end()) shots.push_back(h);
    }
    ASSERT_EQ(shots.size(), 3u);
    // The counter starts at 1 and rises by one for each shot fired, so three shots leave it at 4.
    EXPECT_EQ(volley->nextShot, 4);
    const float side[3] = {shots[0]->typdata.proj.dst_target.x, shots[1]->typdata.proj.dst_target.x,
                           shots[2]->typdata.proj.dst_target.x};
    EXPECT_NEAR(std::fabs(side[0]), 2.0f, 0.05f);
    EXPECT_NEAR(side[1], 0.0f, 1e-4f);
    EXPECT_NEAR(side[2], -side[0], 1e-4f);
    for (NPCHazard* h : shots) {
        // The aim lies 0.3 above the player's position, which is at height 0, and close to its
        // distance of 10; the side shots may differ a little in depth.
        EXPECT_NEAR(h->typdata.proj.dst_target.y, 0.3f, 0.05f);
        EXPECT_NEAR(h->typdata.proj.dst_target.z, 10.0f, 0.25f);
    }
}

// A shot that finds no free hazard must not be counted as fired, or its place in the volley would
// be lost. Both tries, at 0.3 s and 0.35 s, lie in the one window from 0.25 to 0.5.
TEST_F(RoboKinds, AVolleyShotWaitsForAFreeHazard) {
    g_hazard_rawModel[NPC_HAZMDL_VVPROJ] = quad->atomics[0];
    ASSERT_NE(make(kNPCTypeVoshVosh, {0, 0, 0}, 8.0f), nullptr);
    placePlayer({0.0f, 0.0f, 10.0f});
    robot->config->attackFrames[0] = {0.25f, 0.5f, 0.0f};
    state.id = g_hash_roboanim[ROBO_ANIM_ATTACK01];
    std::vector<NPCHazard*> taken;
    while (NPCHazard* h = HAZ_Acquire()) taken.push_back(h);
    auto* volley = goal<zNPCGoalAttackVoshVosh>(NPC_GOAL_ATTACKVOSHVOSH);
    volley->Enter(kDt, nullptr);
    en_trantype tt = GOAL_TRAN_NONE;
    single.time = 0.3f;
    volley->Process(&tt, kDt, nullptr, &scene);
    EXPECT_EQ(volley->nextShot, 1);  // the pool full: no shot yet
    // One slot is enough. With the rest of the pool still taken, the single flight counted below
    // can only be the shot that had to wait.
    taken.back()->Discard();
    single.time = 0.35f;
    volley->Process(&tt, kDt, nullptr, &scene);
    EXPECT_EQ(volley->nextShot, 2);  // fired later in the same window
    EXPECT_EQ(hazards(NPC_HAZ_VVFLIGHT).size(), 1u);
}

// Steps the whirl by hand with the player inside the hands from the start, so the only thing that
// can put off the hit is the goal's own delay.
TEST_F(RoboKinds, TheGloveIsHarmlessForItsFirstQuarterSecond) {
    ASSERT_NE(make(kNPCTypeGlove, {0, 0, 0}, 8.0f), nullptr);
    // The hands are 0.14 from the player's centre, well within this size, so reach is never the
    // reason for a miss.
    robot->config->attackSize = 0.5f;
    // Every hand spins half a unit out; the player stands in them.
    for (int32_t b : {10, 15, 25, 35, 40}) bones[b].pos = {0.5f, 0.5f, 0.0f};
    placePlayer({0.4f, 0.4f, 0.0f});
    auto* whirl = goal<zNPCGoalAlertGlove>(NPC_GOAL_ALERTGLOVE);
    ASSERT_NE(whirl, nullptr);
    whirl->Enter(kDt, nullptr);
    EXPECT_EQ(robot->vulnerability & 0x82110000u, 0u);  // spin-proof while it whirls
    int32_t firstHit = -1;
    // The delay counts down from 1 by 1/64 a call. Sixteen steps leave exactly 0.75, which is not
    // below it; seventeen leave 0.734. With f counted from 0, that is the call with f = 17.
    for (int32_t f = 0; f < 40 && firstHit < 0; ++f) {
        globals.hurtTimer = 0.0f;
        en_trantype tt = GOAL_TRAN_NONE;
        whirl->Process(&tt, kDt, nullptr, &scene);
        if (globals.health < 3) firstHit = f;
    }
    // Checked once the delay is below 0.75: after 17 steps of 1/64 s.
    EXPECT_EQ(firstHit, 17);
    EXPECT_EQ(whirl->returning, 1);  // a hit on the way out turns it back
    whirl->Exit(kDt, nullptr);
    // Leaving the goal gives back the bits that entering took away, so the glove is again open to
    // everything.
    EXPECT_EQ(robot->vulnerability, 0xFFFFFFFFu);
}

// Inside the arena the player must be within the larger of 5 and a quarter of the radius: radius
// 32 gives 8, so 7.5 passes and 9 does not, and radius 20 gives 5, so 6 fails. Outside the arena
// the robot dashes even with the player 31 away.
TEST_F(RoboKinds, TheChuckDashesOnlyWhenThePlayerIsCloseAndThereIsRoom) {
    struct Case {
        float radius;
        xVec3 robotAt, playerAt;
        bool dashes;
        // Stage 3 means that no dash began, 4 a dash from inside the arena and 5 one from outside
        // back over the home.
        int32_t stage;
        // From inside it is the way left to the rim: 32 - 0 = 32 and 20 - 4 = 16. From outside it
        // is the 8 back to the home and 3 beyond, 11 in all.
        float distance;
        xVec3 dir;
    };
    for (const Case& c : {
             Case{32.0f, {0, 0, 0}, {0, 0, 9}, false, 3, 0, {}},      // room, but the player farther than 8
             Case{32.0f, {0, 0, 0}, {0, 0, 7.5f}, true, 4, 32, {}},   // within 8: across the arena
             Case{20.0f, {0, 0, 0}, {0, 0, 6}, false, 3, 0, {}},      // beyond max(5, 5)
             Case{6.0f, {1, 0, 0}, {2, 0, 0}, false, 3, 0, {}},       // room 5 and far 5.8: too small
             Case{6.0f, {8, 0, 0}, {0, 0, 30}, true, 5, 11, {-1, 0, 0}},  // outside: back past the home
             Case{20.0f, {4, 0, 0}, {7, 0, 0}, true, 4, 16, {1, 0, 0}},   // away from the player: to the rim
         }) {
        ASSERT_NE(make(kNPCTypeChuck, c.robotAt, c.radius), nullptr);
        placePlayer(c.playerAt);
        auto* alert = goal<zNPCGoalAlertChuck>(NPC_GOAL_ALERTCHUCK);
        ASSERT_NE(alert, nullptr);
        // Set by hand, so a refused dash has to leave the stage as it was and an accepted one has
        // to change it.
        alert->stage = 3;
        EXPECT_EQ(alert->ConsiderDash(robot), c.dashes) << c.radius << " " << c.playerAt.z;
        EXPECT_EQ(alert->stage, c.stage) << c.radius << " " << c.playerAt.z;
        if (!c.dashes) continue;
        EXPECT_FLOAT_EQ(alert->dashLeft, c.distance) << c.radius;
        // Rows that leave the direction empty have x = 0 and skip this check; the two that name
        // one run along the x axis.
        if (c.dir.x != 0.0f) {
            EXPECT_FLOAT_EQ(alert->dashDir.x, c.dir.x);
        }
    }
}

TEST_F(RoboKinds, TheChuckThrowsWithTheBasesArgumentOrder) {
    g_hazard_rawModel[NPC_HAZMDL_CHUCKMISSILE] = quad->atomics[0];
    ASSERT_NE(make(kNPCTypeChuck, {0, 0, 0}, 8.0f), nullptr);
    placePlayer({0.0f, 0.0f, 10.0f});
    auto* attack = goal<zNPCGoalAttackChuck>(NPC_GOAL_ATTACKCHUCK);
    ASSERT_NE(attack, nullptr);
    ASSERT_EQ(attack->Throw(robot), 1);
    const std::vector<NPCHazard*> bombs = hazards(NPC_HAZ_CHUCKBOMB);
    ASSERT_EQ(bombs.size(), 1u);
    // Speed 15 to the player 10 ahead (not speed 1, nor a least range of 15).
    EXPECT_FLOAT_EQ(bombs[0]->typdata.proj.dst_target.z, 10.0f);
    // Flight time is distance over speed, 10 / 15 = 0.667 s. Were the two numbers swapped, speed 1
    // would give 10 s, and a least range of 15 would move the target above to z = 15.
    EXPECT_FLOAT_EQ(bombs[0]->tym_lifespan, 10.0f / 15.0f);
    EXPECT_EQ(bombs[0]->npc_owner, robot);
}

TEST_F(RoboKinds, TheChomperBreathesInRunsAndOnlyFromItsJaw) {
    ASSERT_NE(make(kNPCTypeChomper, {0, 0, 0}), nullptr);
    auto* chomper = dynamic_cast<zNPCChomper*>(robot);
    ASSERT_NE(chomper, nullptr);
    // With both counters at zero the next call has neither a pause to wait out nor a run to
    // finish, so it must start a run.
    chomper->breathPause = 0;
    chomper->breathFrames = 0;
    // 11 frames of a run (10 down to 0) between pauses of up to 23 frames.
    int32_t runFrames = 0;
    chomper->BreathTrail();  // starts the run: 10 frames left
    EXPECT_EQ(chomper->breathFrames, 10);
    const int32_t pause = chomper->breathPause;
    EXPECT_GE(pause, -16);
    EXPECT_LE(pause, 23);
    // A run of 11 and the longest pause of 23 make 34 calls, so 40 leave room for both. Only calls
    // that change breathFrames are counted; in a pause it stays the same.
    for (int32_t f = 0; f < 40; ++f) {
        const int32_t before = chomper->breathFrames;
        chomper->BreathTrail();
        if (chomper->breathFrames != before) ++runFrames;
    }
    EXPECT_GE(runFrames, 11);
    auto* bite = goal<zNPCGoalAttackChomper>(NPC_GOAL_ATTACKCHOMPER);
    // The result tells whether the jaw's bone was found: 8 with all bones there, 0 once the count
    // ends below bone 4.
    EXPECT_EQ(bite->Breath(robot), 8);
    robotModel.boneCount = 3;  // no bone 4: no breath
    EXPECT_EQ(bite->Breath(robot), 0);
}

// The player stands at the arena's centre, one unit from the robot, for 60 updates, close to a
// second. Other kinds alert in such a place; the critter also refuses rope, lasso data and
// carrying.
TEST_F(RoboKinds, TheCritterNeverAlertsAndCannotBeHandled) {
    ASSERT_NE(make(kNPCTypeCritter, {1, 0, 0}, 6.0f), nullptr);
    placePlayer({0.0f, 0.0f, 0.0f});
    for (int32_t i = 0; i < 60; ++i) robot->update(robot, &scene, kDt);
    EXPECT_NE(robot->brain->GIDOfActive(), NPC_GOAL_ALERT);
    EXPECT_EQ(robot->vulnerability, 0u);
    EXPECT_EQ(robot->PRIV_GetLassoData(), nullptr);
    EXPECT_EQ(robot->CanRope(), 0);
    EXPECT_EQ(robot->SetCarryState(3), 0);
}

}  // namespace

namespace {

// Robot and player are 2 apart and both inside the arena of radius 6. The whole robot is updated,
// so its own rules must raise the alert within 10 frames.
TEST_F(RoboKinds, EachFightingKindAlertsWhenThePlayerComesIn) {
    struct Case {
        int32_t type, own;
    };
    for (const Case& c : {Case{kNPCTypeHammer, NPC_GOAL_ALERTHAMMER}, Case{kNPCTypeChomper, NPC_GOAL_ALERTCHOMPER},
                          Case{kNPCTypeGlove, NPC_GOAL_ALERTGLOVE}, Case{kNPCTypeVoshVosh, NPC_GOAL_ALERTVOSHVOSH},
                          Case{kNPCTypeChuck, NPC_GOAL_ALERTCHUCK}, Case{kNPCTypeMonsoon, NPC_GOAL_ALERTMONSOON}}) {
        ASSERT_NE(make(c.type, {1, 0, 0}, 6.0f), nullptr);
        placePlayer({-1.0f, 0.0f, 0.0f});
        for (int32_t i = 0; i < 10; ++i) robot->update(robot, &scene, kDt);
        // The stack is searched because the kind's own alert goal may lie on top of the general
        // one and be the active goal by then.
        EXPECT_TRUE(robot->brain->GIDInStack(NPC_GOAL_ALERT)) << std::hex << c.type << " " << robot->brain->GIDOfActive();
    }
}

// The storm robot measures its nearness to a corner on the ground, the oil
// robot in space: a corner one over and one up is near for the one, not for
// the other.
TEST_F(RoboKinds, TheCornerRunSlowsNearTheCornerByEachKindsMeasure) {
    // Near the corner the robot goes at 1.5, else at 3.5. For the corner (1, 1, 0) the squared
    // distance is 1 on the ground and 2 in space, so the two measures fall on either side of the
    // limit.
    struct Case {
        RoboCornerWays ways;
        xVec3 corner;
        // Negative means that no hold is running, so nearness alone decides. From 0 to below 1 the
        // robot slows even far from the corner; at exactly 1.0 it does not yet.
        float holdTimer;
        bool mayChase;
        float speed;
    };
    for (const Case& c : {
             Case{{.flatNear = true, .exactRoot = false}, {1, 1, 0}, -1.0f, true, 1.5f},   // 1 on the ground
             Case{{.flatNear = false, .exactRoot = true}, {1, 1, 0}, -1.0f, true, 3.5f},   // 2 in space: not near
             Case{{.flatNear = true, .exactRoot = false}, {3, 0, 0}, -1.0f, true, 3.5f},   // far
             Case{{.flatNear = false, .exactRoot = true}, {3, 0, 0}, 0.5f, true, 1.5f},    // the hold's last second
             Case{{.flatNear = true, .exactRoot = false}, {3, 0, 0}, 1.0f, true, 3.5f},    // a second left: not yet
             Case{{.flatNear = true, .exactRoot = false}, {1, 1, 0}, -1.0f, false, 0.0f},  // may not chase
         }) {
        ASSERT_NE(make(kNPCTypeMonsoon, {0, 0, 0}, 8.0f), nullptr);
        robot->settings.allowChase = c.mayChase;
        robot->speed = 0.0f;
        // A copy, as the function takes a pointer and may write a new corner through it; the
        // table's value is needed for the comparison.
        xVec3 corner = c.corner;
        ROBO_MoveCorner(robot, 100.0f, &corner, c.holdTimer, c.ways);  // time enough to reach the speed
        EXPECT_EQ(robot->speed, c.speed) << c.ways.flatNear << " " << c.corner.x << " " << c.holdTimer;
        EXPECT_EQ(corner.x, c.corner.x);  // farther than half a unit: the same corner
        EXPECT_EQ(corner.y, c.corner.y);
    }
}

}  // namespace
