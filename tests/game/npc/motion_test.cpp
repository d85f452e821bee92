// The common NPC's motion, path, animation, rumble and attention services.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/pad/xPad.h"
#include "game/shell/zRumble.h"
#include "sdk/host/host_input.h"
#include "tests/game/npc/goal_fixture.h"

namespace {

using namespace goaltest;
constexpr float kPi = 3.14159265358979f;

// The value returned is the new speed, moved by at most rate * dt. From 0 at rate 10 over 0.1 s
// the step is 1, giving 1; from 0.5 toward 0 the same step would overshoot, so the result stops at
// 0. A rate of -1 still moves the speed by 0.1, just as a rate of 1 would.
TEST_F(NpcGoals, ThrottleAdjustStepsTowardItsTarget) {
    make();
    struct Case {
        float from, target, rate, want;
    };
    for (const Case& c : {Case{4.0f, 5.0f, 10.0f, 5.0f}, Case{0.0f, 5.0f, 10.0f, 1.0f}, Case{0.5f, 0.0f, 10.0f, 0.0f},
                          Case{3.0f, 0.0f, 10.0f, 2.0f}, Case{0.0f, 5.0f, -1.0f, 0.1f}}) {
        npc->speed = c.from;
        EXPECT_FLOAT_EQ(npc->ThrottleAdjust(0.1f, c.target, c.rate), c.want) << c.from << " " << c.target;
    }
    // Accelerating stops at the factor of the moving speed (2 by default).
    npc->speed = 1.45f;
    // The last argument is the factor: 2 * 0.75 caps the speed at 1.5, so 1.45 gains only 0.05.
    EXPECT_FLOAT_EQ(npc->ThrottleAccel(0.1f, 1, 0.75f), 1.5f);
    npc->speed = 0.05f;
    // With 0 as the second argument the speed falls, and it stops at 0 instead of turning
    // negative.
    EXPECT_FLOAT_EQ(npc->ThrottleAccel(0.1f, 0, 0.75f), 0.0f);
}

TEST_F(NpcGoals, TurnToFaceIsLimitedByTheRate) {
    make();
    step(1);
    const xVec3 ahead{0, 0, 1}, behind{0, 0, -1};
    // The mode is cleared before each turn so that the flag tested below can only come from the
    // latest call.
    npc->frame->mode = 0;
    EXPECT_FLOAT_EQ(npc->TurnToFace(0.1f, &ahead, 2.0f), 0.0f);
    npc->frame->mode = 0;
    // The target needs half a turn, but 2 radians a second for 0.1 s allows only 0.2. The sign is
    // dropped because both ways round are equally long.
    EXPECT_NEAR(std::fabs(npc->TurnToFace(0.1f, &behind, 2.0f)), 0.2f, 1e-6f);
    EXPECT_TRUE(npc->frame->mode & XENT_FRAME_DROT);
    // The configured turn speed (90 degrees a second) without a rate.
    const xVec3 right{1, 0, 0};
    npc->frame->mode = 0;
    // The target is 90 degrees away, and 90 degrees a second for half a second covers 45 of them,
    // a quarter of pi. A turn toward +x counts as positive.
    EXPECT_NEAR(npc->TurnToFace(0.5f, &right, -1.0f), 0.25f * kPi, 1e-5f);
}

TEST_F(NpcGoals, VelStopAndThrottleApplyFillTheFrame) {
    make();
    step(1);
    npc->speed = 2.0f;
    const xVec3 dir{1, 0, 0};
    npc->frame->mode = 0;
    npc->ThrottleApply(0.5f, &dir, 0);
    // Speed 2 for 0.5 s along x moves the frame by 1.
    EXPECT_FLOAT_EQ(npc->frame->dpos.x, 1.0f);
    EXPECT_TRUE(npc->frame->mode & XENT_FRAME_DPOS);
    // Stopping clears the displacement already written to the frame as well as the speed, so no
    // movement is left over from the earlier throttle.
    npc->VelStop();
    EXPECT_FLOAT_EQ(npc->speed, 0.0f);
    EXPECT_FLOAT_EQ(npc->frame->dpos.x, 0.0f);
}

TEST_F(NpcGoals, MvptCycleWithoutACurrentPointStartsAtTheFirst) {
    // The last argument lists the ids that may follow a point; here 1, 2 and 3 form a closed loop
    // with one choice at each point.
    zMovePoint* a = point(1, {0, 0, 0}, 0.0f, 0.0f, {2});
    zMovePoint* b = point(2, {0, 0, 3}, 0.0f, 0.0f, {3});
    zMovePoint* c = point(3, {0, 0, 6}, 0.0f, 0.0f, {1});
    setupPoints();
    make();
    npc->pathCurrent = nullptr;
    npc->pathNext = nullptr;
    // Its first point would come from its asset; without a scene it has none.
    EXPECT_FALSE(npc->MvptCycle());
    // A reset only aims the NPC at the point: next and lead both hold a, and it takes a cycle to
    // make a the current one.
    npc->MvptReset(a);
    EXPECT_EQ(npc->pathNext, a);
    EXPECT_EQ(npc->pathLead, a);
    EXPECT_TRUE(npc->MvptCycle());
    EXPECT_EQ(npc->pathCurrent, a);
    EXPECT_EQ(npc->pathNext, b);
    // Once cycling, lead runs one point ahead of next, so b as next goes with c as lead.
    EXPECT_EQ(npc->pathLead, c);
    EXPECT_TRUE(npc->MvptCycle());
    EXPECT_EQ(npc->pathPrev, a);
    EXPECT_EQ(npc->pathCurrent, b);
    EXPECT_EQ(npc->pathNext, c);
}

TEST_F(NpcGoals, MovePointsAnswerTheirEventsAndAreFoundById) {
    zMovePoint* a = point(0x51, {0, 0, 0}, 1.5f, 0.5f, {0x52});
    zMovePoint* b = point(0x52, {0, 0, 2}, 0.0f, 0.0f, {});
    setupPoints();
    zMovePoint_GetMemPool(0);  // the pool of the fixture is its own
    // Event 39 switches the point off and event 38 switches it on again; a handled event returns
    // 1.
    EXPECT_EQ(a->base.eventHandler(nullptr, &a->base, 39, nullptr, nullptr), 1);
    EXPECT_EQ(a->on, 0);
    a->base.eventHandler(nullptr, &a->base, 38, nullptr, nullptr);
    EXPECT_EQ(a->on, 1);
    // Both fields are spoiled first so that event 10 has something to restore: it turns the point
    // on again and puts the delay back from 9 to the 1.5 it was created with.
    a->delay = 9.0f;
    a->on = 0;
    a->base.eventHandler(nullptr, &a->base, 10, nullptr, nullptr);
    EXPECT_EQ(a->on, 1);
    EXPECT_FLOAT_EQ(zMovePointGetDelay(a), 1.5f);
    EXPECT_FLOAT_EQ(a->RadiusZone(), 0.5f);
    const float splash[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(b->base.eventHandler(nullptr, &b->base, 527, splash, nullptr), 1);
    // Point a names 0x52 as its follower, which makes a the previous point of b.
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(zMovePointGetPos(b)->z, 2.0f);
}

TEST_F(NpcGoals, AnimStartKeepsThePlayingStateUnlessForced) {
    make();
    xAnimTable* table = xAnimTableNew("motion_test", nullptr, 0);
    for (const char* n : {"A", "B"})
        xAnimTableNewState(table, n, 0x10, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr, xAnimDefaultBeforeEnter,
                           nullptr, nullptr);
    // This is the table's only transition, and it runs one way. The return values below depend on
    // there being no way back to A.
    xAnimTableNewTransition(table, "A", "B", nullptr, nullptr, 0, 0, 0.0f, 0.0f, 0, 0, 0.0f, nullptr);
    xAnimSingle single{};
    xAnimPlay play{};
    play.numSingle = 1;
    play.single = &single;
    play.table = table;
    play.modelInst = &npcModel;
    npcModel.anim = &play;
    // Puts A in place directly, so the checks start from a known playing state without needing a
    // transition.
    xAnimPlaySetState(&single, xAnimTableGetState(table, "A"), 0.0f);
    const uint32_t a = xAnimTableGetState(table, "A")->id, b = xAnimTableGetState(table, "B")->id;
    EXPECT_EQ(npc->AnimStart(a, 0), a);  // playing: nothing changes
    EXPECT_EQ(npc->AnimCurStateID(), a);
    EXPECT_EQ(npc->AnimStart(a, 1), 0u);  // no transition leads into A
    // B is not playing, but the transition from A leads there, so the start succeeds without force
    // and returns the id of B.
    EXPECT_EQ(npc->AnimStart(b, 0), b);
    // An id the table does not hold gives 0, the same answer as a state that cannot be reached.
    EXPECT_EQ(npc->AnimStart(0xBAD, 0), 0u);
    // The play and its single live on this test's stack, so the model must let go of them before
    // the test returns.
    npcModel.anim = nullptr;
}

TEST_F(NpcGoals, ConversationsAndThePlayersStateAreReasons) {
    make();
    // Full controls and some health form the baseline in which no reason applies; each later check
    // changes it and then puts it back.
    globals.health = 3;
    globals.controlOffMask = 0;
    EXPECT_EQ(npc->SomethingWonderful(), 0u);
    EXPECT_EQ(NPCC_NPCIsConversing(), 0);
    npc->WonderOfTalking(1, nullptr);
    // The query takes no NPC: one NPC's talk sets a state shared by all of them.
    EXPECT_EQ(NPCC_NPCIsConversing(), 1);
    EXPECT_EQ(npc->SomethingWonderful(), NPC_WONDER_CONVERSING);
    npc->WonderOfTalking(0, nullptr);
    globals.controlOffMask = 0x4100;  // the dance still allowed
    EXPECT_EQ(npc->SomethingWonderful(), 0u);
    globals.controlOffMask = 0x1;
    globals.health = 0;
    // Reasons are bits that add up, so a player who is down with controls off reports both at
    // once.
    EXPECT_EQ(npc->SomethingWonderful(), NPC_WONDER_PLAYER_DOWN | NPC_WONDER_CONTROL_OFF);
    globals.controlOffMask = 0;
    globals.health = 3;
    g_pc_playerInvisible = 1;
    EXPECT_EQ(npc->SomethingWonderful(), NPC_WONDER_DARKNESS);
    // The flag is a global, and leaving it set would carry the darkness reason into later tests.
    g_pc_playerInvisible = 0;
    npc->WonderOfTalking(1, nullptr);
    // The conversation is left open on purpose, so that the reset alone has to end it.
    zNPCCommon_WonderReset();
    EXPECT_EQ(NPCC_NPCIsConversing(), 0);
}

TEST_F(NpcGoals, VibrateByDistanceChoosesTheKind) {
    make();
    HostInputReset();
    ASSERT_EQ(xPadInit(), 1);
    globals.activePadIndex = 0;
    globals.activePad = xPadEnable(0);
    globals.rumbleOn = 1;
    // Rumble is switched on in the globals and on the pad itself, so an empty chain below can only
    // be due to the distance.
    xPadRumbleEnable(0, 1);
    struct Case {
        float distance;
        int32_t type;
        float seconds;
    };
    // Against a reach of 5, the nearer the source, the longer the rumble: distance 1 gives 0.45 s,
    // 3 gives 0.25 s and 4 gives 0.1 s. At exactly 5 there is none, which the type -1 marks.
    for (const Case& c : {Case{3.0f, 7, 0.25f}, Case{1.0f, 9, 0.45f}, Case{4.0f, 5, 0.1f}, Case{5.0f, -1, 0.0f}}) {
        // Emptying the chain first makes its head the rumble of this case and not one left by the
        // case before.
        xPadDestroyRumbleChain(0);
        npc->Vibrate(c.distance, 5.0f);
        _tagxRumble* r = mPad[0].rumble_head;
        if (c.type < 0) {
            EXPECT_EQ(r, nullptr) << c.distance;
            continue;
        }
        ASSERT_NE(r, nullptr) << c.distance;
        EXPECT_EQ(int32_t(r->type), c.type) << c.distance;
        EXPECT_FLOAT_EQ(r->seconds, c.seconds) << c.distance;
    }
    // A duration of its own replaces the kind's time.
    xPadDestroyRumbleChain(0);
    // Passing a kind instead of a distance selects the other overload, whose second argument is a
    // time and not a reach.
    npc->Vibrate(NPC_VIBE_BUILD_A, 0.5f);
    ASSERT_NE(mPad[0].rumble_head, nullptr);
    EXPECT_FLOAT_EQ(mPad[0].rumble_head->seconds, 0.5f);
    xPadDestroyRumbleChain(0);
}

}  // namespace
