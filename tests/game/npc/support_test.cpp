// The NPC support services: the talk prompt and its lock, targets, and the
// free helpers for aiming, timers, bounces and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/xBound.h"
#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCSupport.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "tests/game/npc/npc_fixture.h"

namespace {

// promptHandler appends to this log and SetUp empties it. Tests that want to count from a new
// point clear it again by hand, so comparing the whole vector checks both which events came and
// their order.
std::vector<uint32_t> gPromptEvents;

// The prompt object shows and hides itself as the interface text does.
int32_t promptHandler(xBase*, xBase* to, uint32_t event, const float*, xBase*) {
    gPromptEvents.push_back(event);
    // The widget is given &prompt.base, so the cast back to xEnt holds only while base sits at the
    // very start of xEnt.
    xEnt* ent = reinterpret_cast<xEnt*>(to);
    if (event == NPCW_EVENT_VISIBLE) ent->flags |= XENT_VISIBLE;
    if (event == NPCW_EVENT_INVISIBLE) ent->flags &= ~XENT_VISIBLE;
    return 1;
}

class NPCSupport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    // Balanced, so that the suites after these find the manager as they left it.
    static void TearDownTestSuite() { zNPCMgr_Shutdown(); }
    void SetUp() override {
        // The mark is taken before the scene is prepared and popped after it is finished, so
        // memory goes back last in, first out.
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(4);
        gPromptEvents.clear();
        prompt = xEnt{};
        prompt.base.baseType = 33;
        prompt.base.flags = XBASE_ENABLED;
        prompt.base.eventHandler = promptHandler;
        widget = NPCWidget_Find(NPC_WIDGE_TALK);
        ASSERT_NE(widget, nullptr);
        // The widget is not owned by the fixture, while prompt is a member that dies with it.
        // TearDown nulls both pointers so that neither the prompt nor a test's local NPC is left
        // dangling there.
        widget->base_widge = &prompt.base;
        widget->npc_ownerlock = nullptr;
        keptModel = globals.player.model;
        playerMat = xMat4x3{};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        // FindNearest sees the player through this model's matrix, so a test moves the player by
        // writing playerMat.pos. The pointer saved above must go back before playerModel is
        // destroyed.
        globals.player.model = &playerModel;
        globals.player.base.baseType = 3;
    }
    void TearDown() override {
        widget->base_widge = nullptr;
        widget->npc_ownerlock = nullptr;
        globals.player.model = keptModel;
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }
    int32_t mark = 0;
    xEnt prompt{};
    NPCWidget* widget = nullptr;
    xMat4x3 playerMat{};
    xModelInstance playerModel{};
    xModelInstance* keptModel = nullptr;
};

TEST_F(NPCSupport, TheFirstNPCTakesThePromptUntilItHidesIt) {
    npctest::Npc a(npctest::type("NTF0"), 1, {0, 0, 0}), b(npctest::type("NTF0"), 2, {0, 0, 0});
    EXPECT_EQ(widget->On(&a, 0), 1);
    EXPECT_EQ(gPromptEvents, (std::vector<uint32_t>{NPCW_EVENT_FOCUS_ON, NPCW_EVENT_VISIBLE}));
    EXPECT_TRUE(widget->NPCIsTheLocker(&a));
    // Shown already: no more events.
    EXPECT_EQ(widget->On(&a, 0), 1);
    EXPECT_EQ(gPromptEvents.size(), 2u);
    // While a holds the lock, b can neither show nor hide the prompt, and both calls answer 0.
    EXPECT_EQ(widget->On(&b, 0), 0);
    EXPECT_EQ(widget->Off(&b, 0), 0);
    // A forced hide does not free the first one's lock.
    gPromptEvents.clear();
    // The second argument forces the hide, so no owner need be named. Events come in the reverse
    // order of showing: invisible first, then focus off.
    EXPECT_EQ(widget->Off(nullptr, 1), 1);
    EXPECT_EQ(gPromptEvents, (std::vector<uint32_t>{NPCW_EVENT_INVISIBLE, NPCW_EVENT_FOCUS_OFF}));
    EXPECT_TRUE(widget->NPCIsTheLocker(&a));
    EXPECT_EQ(widget->On(&b, 0), 0);
    // The owner's own Off still answers 1 with the prompt already hidden, and this call is what
    // frees the lock for b.
    EXPECT_EQ(widget->Off(&a, 0), 1);
    EXPECT_FALSE(widget->IsLocked());
    EXPECT_EQ(widget->On(&b, 0), 1);
    EXPECT_TRUE(widget->NPCIsTheLocker(&b));
    // A reset keeps the lock.
    zNPCMgr_sceneReset();
    EXPECT_TRUE(widget->NPCIsTheLocker(&b));
    EXPECT_EQ(widget->Unlock(&a), 0);
    EXPECT_EQ(widget->Unlock(&b), 1);
}

TEST_F(NPCSupport, APauseHidesThePromptAndKeepsItsLock) {
    npctest::Npc a(npctest::type("NTF0"), 1, {0, 0, 0});
    ASSERT_EQ(widget->On(&a, 0), 1);
    const int kept = gGameMode;
    // In play the call must leave a shown prompt alone; the same call under pause hides it. The
    // mode is a global, so it is put back before the test ends.
    gGameMode = eGameMode_Game;
    gPromptEvents.clear();
    zNPCCommon_EjectPhlemOnPawz();
    EXPECT_TRUE(gPromptEvents.empty());
    gGameMode = eGameMode_Pause;
    zNPCCommon_EjectPhlemOnPawz();
    EXPECT_EQ(gPromptEvents, (std::vector<uint32_t>{NPCW_EVENT_INVISIBLE, NPCW_EVENT_FOCUS_OFF}));
    zNPCCommon_EjectPhlemOnPawz();  // hidden already
    EXPECT_EQ(gPromptEvents.size(), 2u);
    gGameMode = kept;
    EXPECT_TRUE(widget->NPCIsTheLocker(&a));
}

TEST_F(NPCSupport, FindNearestPrefersAnNPCOnlyWhenAtLeastAsCloseAsThePlayer) {
    npctest::Npc robot(npctest::type("NTR2"), 0x10, {0.0f, 0.0f, 5.0f});
    npctest::Npc tiki(npctest::type("NTT1"), 0x11, {0.0f, 0.0f, 1.0f});
    npctest::Npc other(npctest::type("NTB0"), 0x12, {0.0f, 0.0f, 9.0f});
    st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
    // The list holds the addresses of these local NPCs, so it has to be reset before they go out
    // of scope.
    XOrdAppend(list, &robot);
    XOrdAppend(list, &tiki);
    XOrdAppend(list, &other);
    xVec3 point{0.0f, 0.0f, 0.0f};
    struct Case {
        int32_t flags;
        xVec3 player;
        float range;
        int32_t result;
        en_npctgt kind;
        xEnt* ent;
    };
    // The robot stands 5 from the point. A player at 4 wins, a tie at 5 goes to the robot, and so
    // does a player at 6. A range of -1 sets no limit. The result is 1 only for an NPC: the player
    // and no target both give 0, so the kind has to be read to tell them apart.
    const Case cases[] = {
        {NPC_TGTF_PLAYER | NPC_TGTF_ROBOTS, {0, 0, 4.0f}, -1.0f, 0, NPC_TGT_PLYR, &globals.player},
        {NPC_TGTF_PLAYER | NPC_TGTF_ROBOTS, {0, 0, 5.0f}, -1.0f, 1, NPC_TGT_NPC, &robot},
        {NPC_TGTF_PLAYER | NPC_TGTF_ROBOTS, {0, 0, 6.0f}, -1.0f, 1, NPC_TGT_NPC, &robot},
        // Other families are always candidates: the far one goes only without a range.
        {NPC_TGTF_ROBOTS, {0, 0, 0}, 4.0f, 0, NPC_TGT_NONE, nullptr},
        {NPC_TGTF_TIKIS, {0, 0, 0}, 4.0f, 1, NPC_TGT_NPC, &tiki},
        {NPC_TGTF_AMBIENT, {0, 0, 0}, 20.0f, 1, NPC_TGT_NPC, &other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        playerMat.pos = c.player;
        NPCTarget t{};
        EXPECT_EQ(t.FindNearest(c.flags, nullptr, &point, c.range), c.result);
        EXPECT_EQ(t.typ_target, c.kind);
        EXPECT_EQ(t.ent_target, c.ent);
    }
    // A dead one is skipped, and so is the skip object.
    robot.alive = 0;
    NPCTarget t{};
    // With the robot at 5 dead, the NPC at 9 is the answer although it is of another family, since
    // no range shuts it out.
    EXPECT_EQ(t.FindNearest(NPC_TGTF_ROBOTS, &tiki.base, &point, -1.0f), 1);
    EXPECT_EQ(t.ent_target, &other);
    XOrdReset(list);
}

TEST_F(NPCSupport, TargetsKnowWhereTheyAreAndWhetherTheyAreDead) {
    npctest::Npc robot(npctest::type("NTR2"), 0x10, {1.0f, 2.0f, 0.0f});
    NPCTarget t{};
    // The nines are a marker: without a target PosGet must leave the caller's vector untouched.
    xVec3 out{9, 9, 9};
    t.PosGet(&out);
    EXPECT_FLOAT_EQ(out.x, 9.0f);
    t.TargetSet(&robot, 0);
    EXPECT_EQ(t.typ_target, NPC_TGT_NPC);
    t.PosGet(&out);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    const xVec3 centre{0.0f, 0.0f, 0.0f};
    // The robot at (1, 2, 0) is 1 from the axis in plan but about 2.24 from the centre in full,
    // which lies between the radii 2 and 3 tried here. Its height of 2 lies between the tops 1.5
    // and 2.5.
    EXPECT_EQ(t.InCylinder(&centre, 3.0f, 2.5f, 0.0f), 1);
    EXPECT_EQ(t.InCylinder(&centre, 3.0f, 1.5f, 0.0f), 0);  // above its top
    EXPECT_EQ(t.InCylinder(&centre, 2.0f, 2.5f, 0.0f), 0);  // beyond its radius
    EXPECT_EQ(t.IsDead(), 0);
    robot.alive = 0;
    EXPECT_EQ(t.IsDead(), 1);
    const uint32_t health = globals.health;
    // For the player, death follows globals.health and not an alive field, so the test saves that
    // global and restores it.
    t.TargetSet(&globals.player, 1);
    globals.health = 0;
    EXPECT_EQ(t.IsDead(), 1);
    globals.health = 3;
    EXPECT_EQ(t.IsDead(), 0);
    globals.health = health;
    t.TargetSet(nullptr, 1);
    EXPECT_EQ(t.typ_target, NPC_TGT_NONE);
}

TEST_F(NPCSupport, AimingAtItselfGivesTheXAxis) {
    xVec3 dir{}, point{};
    const xVec3 p{1.0f, 2.0f, 3.0f};
    // No distance means no direction to normalise, so the x axis stands in and the aim point is
    // the target itself.
    EXPECT_EQ(NPCC_aimVary(&dir, &p, &p, 2.0f, 0, &point), 0.0f);
    EXPECT_FLOAT_EQ(dir.x, 1.0f);
    EXPECT_FLOAT_EQ(point.z, 3.0f);
    // Closer than can be divided by: the x axis as well.
    const xVec3 q{0.0f, 0.0f, 0.0f}, r{0.0f, 0.0f, 1e-12f};
    // The square of 1e-12 is 1e-24, which a float still holds as non-zero, so a test for exactly
    // zero would not catch this case. The last argument may be null when the point is not wanted.
    EXPECT_LT(NPCC_aimVary(&dir, &q, &r, 2.0f, 0, nullptr), 0.001f);
    EXPECT_FLOAT_EQ(dir.x, 1.0f);
    EXPECT_FLOAT_EQ(dir.y, 0.0f);
    // A fixed miss lands the radius to the side of the target.
    const xVec3 from{0.0f, 0.0f, 0.0f}, to{0.0f, 0.0f, 10.0f};
    // The result is the distance to the target, 10, not the roughly 10.2 to the point aimed at,
    // while the direction comes back with unit length.
    EXPECT_FLOAT_EQ(NPCC_aimMiss(&dir, &from, &to, 2.0f, &point), 10.0f);
    EXPECT_FLOAT_EQ(point.x, 2.0f);
    EXPECT_FLOAT_EQ(point.y, 0.0f);
    EXPECT_NEAR(dir.length(), 1.0f, 1e-6f);
}

TEST_F(NPCSupport, TheCycleTimerWraps) {
    float t = -3.0f;
    // A negative timer counts as just starting: the call gives 0 and stores the step, 0.5. Next,
    // 0.5 + 1.75 = 2.25 passes the period of 2, leaving 0.25 in both the timer and the result.
    EXPECT_FLOAT_EQ(NPCC_TmrCycle(&t, 0.5f, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(NPCC_TmrCycle(&t, 1.75f, 2.0f), 0.25f);
    EXPECT_FLOAT_EQ(t, 0.25f);
    // A period of nothing never divides.
    float z = 0.0f;
    EXPECT_FLOAT_EQ(NPCC_TmrCycle(&z, 1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(z, 0.0f);
}

TEST_F(NPCSupport, SmallHelpers) {
    xVec3 v{2.0f, -3.0f, 4.0f};
    const xVec3 n{0.0f, 1.0f, -1.0f};
    // The bounce works axis by axis: y and z, where the normal is not zero, change sign, and all
    // three are halved. A mirror reflection about the same normal would give (1, 2, -1.5) instead.
    NPCC_Bounce(&v, &n, 0.5f);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 1.5f);
    EXPECT_FLOAT_EQ(v.z, -2.0f);
    xVec3 dir{};
    NPCC_ang_toXZDir(0.5f, &dir);
    EXPECT_NEAR(NPCC_dir_toXZAng(&dir), 0.5f, 1e-6f);
    xVec3 a{}, b{};
    const xVec3 up{0.0f, 1.0f, 0.0f};
    NPCC_MakeArbPlane(&up, &a, &b);
    EXPECT_NEAR(a.dot(up), 0.0f, 1e-6f);
    EXPECT_NEAR(b.dot(up), 0.0f, 1e-6f);
    EXPECT_NEAR(a.dot(b), 0.0f, 1e-6f);
    // A bound sent away misses everything, and comes back whole.
    xBound s{};
    s.type = k_XBOUNDTYPE_SPHERE;
    s.sph.center = {0.0f, 1.0f, 0.0f};
    NPCC_xBoundAway(&s);
    // The centre goes to -999999, which a float holds exactly, so adding the million back gives 1
    // again with no rounding.
    EXPECT_FLOAT_EQ(s.sph.center.y, 1.0f - 1000000.0f);
    NPCC_xBoundBack(&s);
    EXPECT_FLOAT_EQ(s.sph.center.y, 1.0f);
    globals.camera.mat.pos = {0.0f, 3.0f, 4.0f};
    xVec3 toCam{};
    const xVec3 o{0.0f, 0.0f, 0.0f};
    // The result is the squared distance, 9 + 16 = 25, and toCam is the full offset, not a unit
    // vector.
    EXPECT_FLOAT_EQ(NPCC_ds2_toCam(&o, &toCam), 25.0f);
    EXPECT_FLOAT_EQ(toCam.z, 4.0f);
}

TEST_F(NPCSupport, PositionsAndBoundsByBaseType) {
    npctest::Npc robot(npctest::type("NTR2"), 0x10, {1.0f, 2.0f, 3.0f});
    xVec3 out{};
    EXPECT_EQ(NPCC_pos_ofBase(&robot.base, &out), 1);
    EXPECT_FLOAT_EQ(out.z, 3.0f);
    xBase camera{};
    // Type 7 takes its position from globals.camera; the object passed serves only to name the
    // type.
    camera.baseType = 7;
    globals.camera.mat.pos = {7.0f, 0.0f, 0.0f};
    EXPECT_EQ(NPCC_pos_ofBase(&camera, &out), 1);
    EXPECT_FLOAT_EQ(out.x, 7.0f);
    xBase timer{};
    timer.baseType = 1;
    // The fives show that a type without a position answers 0 and leaves the output alone.
    out = {5, 5, 5};
    EXPECT_EQ(NPCC_pos_ofBase(&timer, &out), 0);
    EXPECT_FLOAT_EQ(out.x, 5.0f);
    xBound bnd{};
    EXPECT_EQ(NPCC_bnd_ofBase(&timer, &bnd), 0);
    xBase destructible{};
    destructible.baseType = 48;
    EXPECT_EQ(NPCC_bnd_ofBase(&destructible, &bnd), 1);
}

TEST_F(NPCSupport, TheFireworkPoolStaysEmpty) {
    EXPECT_EQ(Firework_CountInUse(), 0);
    NPCSupport_Timestep(0.1f);
    EXPECT_EQ(Firework_CountInUse(), 0);
}

}  // namespace
