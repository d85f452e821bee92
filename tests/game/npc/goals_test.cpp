// The goal registry, the common goal's automatic animation, the standard
// goals' transitions and the script goal's messages, on an NPC whose brain
// comes from the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "game/npc/zNPCGoals.h"
#include "tests/game/npc/goal_fixture.h"

namespace {

using namespace goaltest;

TEST(GoalRegistry, TableHoldsEveryFamilyOnceAndRegistersOnce) {
    const XGOFTypeInfo* rows = zNPCGoal_Table();
    // The count leaves out the closing row, whose type id is 0, so reading rows[178] stays inside
    // the table.
    ASSERT_EQ(zNPCGoal_TableCount(), 178);
    EXPECT_EQ(rows[178].typeId, 0);
    std::set<int32_t> ids;
    for (int32_t i = 0; i < 178; ++i) {
        ids.insert(rows[i].typeId);
        EXPECT_NE(rows[i].create, nullptr);
        EXPECT_EQ(rows[i].destroy, GOALDestroy_Goal);
    }
    // The set drops duplicates, so 178 entries mean that no two rows share an id.
    EXPECT_EQ(ids.size(), 178u);
    // Ids as the families name them: digits, then ':' and onwards.
    struct Case {
        const char* text;
        int32_t id;
    };
    // The last character is 0x30 plus the number: 10 gives ':' (0x3A) and 59 gives 'k' (0x6B).
    for (const Case& c : {Case{"NGN0", NPC_GOAL_IDLE}, Case{"NGX2", NPC_GOAL_DEVHERO}, Case{"NGS7", NPC_GOAL_SCRIPTWAIT},
                          Case{"NGS:", zNPCGoalId('S', 10)}, Case{"NGRk", zNPCGoalId('R', 59)},
                          Case{"NGMH", zNPCGoalId('M', 24)}, Case{"NGBc", zNPCGoalId('B', 51)}}) {
        // First character in the highest byte: "NGN0" packs to 0x4E474E30. Going through uint8_t
        // keeps a signed char from spreading its sign into the higher bytes.
        const int32_t packed = int32_t((uint32_t(uint8_t(c.text[0])) << 24) | (uint32_t(uint8_t(c.text[1])) << 16) |
                                       (uint32_t(uint8_t(c.text[2])) << 8) | uint8_t(c.text[3]));
        EXPECT_EQ(packed, c.id) << c.text;
        EXPECT_TRUE(ids.count(c.id)) << c.text;
    }
    // The start-up registered it already: a second time changes nothing.
    zNPCMgr_Startup();
    EXPECT_EQ(zNPCGoals_RegisterTypes(xBehaveMgr_GoalFactory()), -1);
    zNPCMgr_Shutdown();
}

TEST(GoalRegistry, CreatorsMakeTheirOwnIdsOnly) {
    zNPCMgr_Startup();
    // The goals made below are not destroyed one by one; the heap goes back to this mark at the
    // end.
    const int32_t mark = xMemPushBase();
    xFactory* f = xBehaveMgr_GoalFactory();
    struct Case {
        int32_t id;
        uint32_t flags;
    };
    for (const Case& c : {Case{NPC_GOAL_IDLE, 0x0C}, Case{NPC_GOAL_WANDER, 0x06}, Case{NPC_GOAL_PATROL, 0x06},
                          Case{NPC_GOAL_FIDGET, 0x06}, Case{NPC_GOAL_WAITING, 0x02}, Case{NPC_GOAL_DEAD, 0x06},
                          Case{NPC_GOAL_NOMANLAND, 0}, Case{NPC_GOAL_LIMBO, 0x06}, Case{NPC_GOAL_DEVANIMSPIN, 0},
                          Case{NPC_GOAL_SCRIPT, 0x1C}, Case{NPC_GOAL_SCRIPTLEAD, 0x06}}) {
        auto* g = static_cast<xGoal*>(f->CreateItem(c.id, nullptr, nullptr));
        ASSERT_NE(g, nullptr) << std::hex << c.id;
        EXPECT_EQ(g->GetFlags(), c.flags) << std::hex << c.id;
        EXPECT_NE(zNPCGoalCommon_Cast(g), nullptr);
    }
    // Called past the factory, each family's creator has to turn down an id of another family by
    // itself.
    EXPECT_EQ(GOALCreate_Standard(NPC_GOAL_SCRIPT, nullptr, nullptr), nullptr);
    EXPECT_EQ(GOALCreate_Script(NPC_GOAL_IDLE, nullptr, nullptr), nullptr);
    // A robot id without a class makes nothing.
    EXPECT_EQ(f->CreateItem(zNPCGoalId('R', 'f' - 0x30), nullptr, nullptr), nullptr);
    xMemPopBase(mark);
    zNPCMgr_Shutdown();
}

TEST_F(NpcGoals, BaselineAndScriptGoalsAreAddedAsAsked) {
    make();
    for (int32_t id : {NPC_GOAL_IDLE, NPC_GOAL_WANDER, NPC_GOAL_PATROL, NPC_GOAL_WAITING, NPC_GOAL_FIDGET,
                       NPC_GOAL_LIMBO})
        EXPECT_TRUE(owns(npc->brain, id)) << std::hex << id;
    // Without script links no script goal is there.
    EXPECT_FALSE(owns(npc->brain, NPC_GOAL_SCRIPT));
    // The second NPC needs a fresh scene; the tear-down then finishes this one.
    zNPCMgr_sceneFinish();
    zNPCMgr_scenePrepare(1);
    make(true);
    for (int32_t id : {NPC_GOAL_SCRIPT, NPC_GOAL_SCRIPTANIM, NPC_GOAL_SCRIPTATTACK, NPC_GOAL_SCRIPTMOVE,
                       NPC_GOAL_SCRIPTFOLLOW, NPC_GOAL_SCRIPTLEAD, NPC_GOAL_SCRIPTWAIT})
        EXPECT_TRUE(owns(npc->brain, id)) << std::hex << id;
    EXPECT_FALSE(owns(npc->brain, NPC_GOAL_SCRIPTTALK));
}

TEST_F(NpcGoals, AutoAnimationOnEnterOnlyWhenResumeIsNotAsked) {
    make();
    auto* wander = zNPCGoalCommon_Cast(npc->brain->FindGoal(NPC_GOAL_WANDER));
    ASSERT_NE(wander, nullptr);
    wander->autoFlags = NPC_GAUTO_ON_ENTER;
    npc->pickAnswer = 0x1234;
    // Cleared because the set-up and the idle goal may already have asked for an animation.
    npc->picks = 0;
    // Enter and Resume are called directly, not through the brain, so no other goal can add to the
    // count between the checks.
    wander->Enter(0.0f, nullptr);
    EXPECT_EQ(npc->picks, 1);
    wander->Resume(0.0f, nullptr);
    EXPECT_EQ(npc->picks, 1);  // not on resume
    // An answer of 0 leaves what was played.
    wander->animPlayed = 77;
    npc->pickAnswer = 0;
    auto* idleLike = zNPCGoalCommon_Cast(npc->brain->FindGoal(NPC_GOAL_NOMANLAND) ? npc->brain->FindGoal(NPC_GOAL_NOMANLAND)
                                                                                   : npc->brain->FindGoal(NPC_GOAL_LIMBO));
    ASSERT_NE(idleLike, nullptr);
    zNPCGoalCommon common(NPC_GOAL_NOMANLAND);
    // This goal stands on the test's stack and not in the brain's list, so it reaches the NPC, and
    // through it pickAnswer, by the brain given here.
    common.SetPsyche(npc->brain);
    // 77 is a marker: it differs from the answer 0, so an overwrite would show.
    common.animPlayed = 77;
    common.DoAutoAnim(NPC_GSPOT_START, 0);
    EXPECT_EQ(common.animPlayed, 77u);
}

TEST_F(NpcGoals, IdleWithAPathPatrolsBeforeItEverFidgets) {
    // The two points name each other, so the path never ends and the patrol has no reason to stop
    // by itself.
    point(1, {0, 0, 0}, 0.0f, 0.0f, {2});
    point(2, {0, 0, 3}, 0.0f, 0.0f, {1});
    setupPoints();
    make();
    npc->MvptReset(&pool[0]);
    step(1);
    npc->fidgetTimer = -1.0f;  // it could fidget at once
    step(2);
    EXPECT_EQ(active(), NPC_GOAL_PATROL);
    // The stack index counts from 0: idle lies at 0 and the patrol above it at 1.
    EXPECT_EQ(npc->brain->StackTop(), 1);  // pushed on the idle goal
    EXPECT_EQ(std::count(notes.entered.begin(), notes.entered.end(), NPC_GOAL_FIDGET), 0);

    // Without a path nor leave to patrol it fidgets once its timer runs out.
    zNPCMgr_sceneFinish();
    zNPCMgr_scenePrepare(1);
    // make() also empties the notes, so the counts below belong to the second NPC alone. It gets
    // no MvptReset and so has no path.
    make();
    npc->settings.allowPatrol = 0;
    step(1);
    // 0.05 s is three frames of 1/60 s: after two steps about 0.017 s is left and the NPC still
    // idles, and the four steps that follow run it out.
    npc->fidgetTimer = 0.05f;  // as if 15 seconds had gone
    step(2);
    EXPECT_EQ(active(), NPC_GOAL_IDLE);
    EXPECT_EQ(std::count(notes.entered.begin(), notes.entered.end(), NPC_GOAL_FIDGET), 0);
    step(4);
    // Without an animation to play it is over as soon as it began.
    EXPECT_EQ(std::count(notes.entered.begin(), notes.entered.end(), NPC_GOAL_FIDGET), 1);
}

TEST_F(NpcGoals, TheWaitingGoalsFidgetPushIsRefused) {
    make();
    npc->settings.allowPatrol = 0;
    npc->brain->GoalSet(NPC_GOAL_WAITING, 0);
    step(1);
    ASSERT_EQ(active(), NPC_GOAL_WAITING);
    // The timer has run out, the state in which an idle NPC without a patrol would fidget.
    npc->fidgetTimer = -1.0f;
    step(3);
    EXPECT_EQ(active(), NPC_GOAL_WAITING);
    // Index 0 means the waiting goal is alone and nothing was pushed on it.
    EXPECT_EQ(npc->brain->StackTop(), 0);
}

TEST_F(NpcGoals, APointWithADelayHoldsThePatrolAboutThatLong) {
    point(1, {0, 0, 0}, 0.0f, 0.0f, {2});
    point(2, {0, 0, 1}, 2.0f, 0.1f, {3});
    point(3, {0, 0, 5}, 0.0f, 0.0f, {1});
    setupPoints();
    make();
    // Point 2 has a zone as well as a delay; without this the NPC would wander in the zone instead
    // of standing still.
    npc->settings.allowWander = 0;
    npc->MvptReset(&pool[0]);
    // held counts the waiting frames in a row and falls back to 0 when the NPC moves on; longest
    // keeps the best run, so separate short stops do not add up.
    int32_t held = 0, longest = 0;
    float firstStop = -1.0f;
    for (int i = 0; i < 60 * 8; ++i) {
        step(1);
        auto* patrol = static_cast<zNPCGoalPatrol*>(npc->brain->FindGoal(NPC_GOAL_PATROL));
        // Bit 0x2 is read as the patrol's pause: the goal stays active while it is set.
        const bool waiting = active() == NPC_GOAL_PATROL && (patrol->patrolFlags & 0x2);
        if (waiting) {
            // Taken in the first waiting frame. If the NPC never waits, the -1 remains and the
            // position check fails.
            if (firstStop < 0.0f) firstStop = npcMat.pos.z;
            longest = std::max(longest, ++held);
        } else {
            held = 0;
        }
    }
    EXPECT_NEAR(firstStop, 1.0f, 1e-4f);  // it stands on the point
    // About 120 frames make the 2 s; the tolerance of 0.05 s allows three frames either way.
    EXPECT_NEAR(longest / 60.0f, 2.0f, 0.05f);
    // And it walked on afterwards.
    EXPECT_GT(npcMat.pos.z, 1.5f);
}

TEST_F(NpcGoals, APointWithAZoneHasItWanderThereForItsDelay) {
    point(1, {0, 0, 0}, 2.0f, 0.5f, {2});
    point(2, {0, 0, 4}, 0.0f, 0.0f, {1});
    setupPoints();
    make();
    npc->MvptReset(&pool[0]);
    step(3);
    // Arrived at once (it stands on the point): the wander goal is pushed.
    ASSERT_EQ(active(), NPC_GOAL_WANDER);
    // Idle at 0, patrol at 1 and wander at 2.
    EXPECT_EQ(npc->brain->StackTop(), 2);
    float farthest = 0.0f;
    int frames = 0;
    // The limit of 600 frames (10 s) ends the loop if the wander never stops; the check on its
    // length then fails.
    while (active() == NPC_GOAL_WANDER && frames < 600) {
        step(1);
        ++frames;
        // Point 1 lies at the origin, so the distance from the origin is the distance from the
        // point.
        farthest = std::max(farthest, std::sqrt(npcMat.pos.x * npcMat.pos.x + npcMat.pos.z * npcMat.pos.z));
    }
    // Its delay (2 s, at least 1), then back to the patrol and on.
    EXPECT_NEAR(frames / 60.0f, 2.0f, 0.1f);
    // The bounds are loose on purpose of the check: it must have moved, yet stayed near a zone of
    // radius 0.5.
    EXPECT_GT(farthest, 0.05f);
    EXPECT_LT(farthest, 2.0f);
    EXPECT_EQ(active(), NPC_GOAL_PATROL);
    // Five seconds, enough to get most of the way to point 2 at z = 4.
    step(300);
    EXPECT_GT(npcMat.pos.z, 3.0f);

    // Without leave to wander, the same point only holds it.
    zNPCMgr_sceneFinish();
    zNPCMgr_scenePrepare(1);
    make();
    npc->settings.allowWander = 0;
    // The points made for the first NPC still stand in the pool, so the second can take the same
    // path.
    npc->MvptReset(&pool[0]);
    step(3);
    EXPECT_EQ(active(), NPC_GOAL_PATROL);
}

TEST_F(NpcGoals, ThePathsEndSetsTheIdleGoal) {
    point(1, {0, 0, 0}, 0.0f, 0.0f, {2});
    // No successors: the path ends here.
    point(2, {0, 0, 1}, 0.0f, 0.0f, {});
    setupPoints();
    make();
    npc->settings.allowWander = 0;
    npc->MvptReset(&pool[0]);
    step(2);
    ASSERT_EQ(active(), NPC_GOAL_PATROL);
    step(180);
    EXPECT_EQ(active(), NPC_GOAL_IDLE);
    // Index 0 shows that idle replaced the whole stack; idle is not merely uncovered under a
    // patrol that is still there.
    EXPECT_EQ(npc->brain->StackTop(), 0);
    // It stays on the last point and does not overshoot or turn back.
    EXPECT_NEAR(npcMat.pos.z, 1.0f, 1e-4f);
}

TEST_F(NpcGoals, LoopCountsAreClampedAndAResumedPushPops) {
    make();
    auto* waiting = static_cast<zNPCGoalWaiting*>(npc->brain->FindGoal(NPC_GOAL_WAITING));
    // The low end of the range is 1, so a count of 0 still plays once.
    waiting->LoopCountSet(0);
    EXPECT_EQ(waiting->loopCount, 1);
    waiting->LoopCountSet(20000);
    // The qualified name runs this class's own Enter whatever the goal overrides. The upper end,
    // 10000, is checked after it.
    waiting->zNPCGoalLoopAnim::Enter(0.0f, nullptr);
    EXPECT_EQ(waiting->loopCount, 10000);

    auto* fidget = static_cast<zNPCGoalFidget*>(npc->brain->FindGoal(NPC_GOAL_FIDGET));
    // A resume means that something pushed on top of the fidget has ended; its next Process then
    // asks to be popped and does not start over.
    fidget->Resume(0.0f, nullptr);
    en_trantype t = GOAL_TRAN_NONE;
    // Process answers 1 and writes the wanted transition through t; the brain is not involved, so
    // nothing is popped here.
    EXPECT_EQ(fidget->Process(&t, 1.0f / 60.0f, nullptr, nullptr), 1);
    EXPECT_EQ(t, GOAL_TRAN_POP);
}

TEST_F(NpcGoals, LimboNeverSendsDeathAndDeadSendsItUnlessQuiet) {
    make();
    auto* dead = static_cast<zNPCGoalDead*>(npc->brain->FindGoal(NPC_GOAL_DEAD));
    auto* limbo = static_cast<zNPCGoalLimbo*>(npc->brain->FindGoal(NPC_GOAL_LIMBO));
    // The goals are entered and left by hand, so the hidden flag and the death count can be read
    // between the two calls.
    limbo->Enter(0.0f, nullptr);
    EXPECT_EQ(npc->npcMiscFlags & NPC_MISC_HIDDEN, NPC_MISC_HIDDEN);
    EXPECT_EQ(npc->ownCheckMask, 0);
    limbo->Exit(0.0f, nullptr);
    EXPECT_EQ(npc->npcMiscFlags & NPC_MISC_HIDDEN, 0);
    EXPECT_EQ(npc->deaths, 0);
    // Must come before Enter, and holds for one round of enter and exit.
    dead->DieQuietly();
    dead->Enter(0.0f, nullptr);
    dead->Exit(0.0f, nullptr);
    EXPECT_EQ(npc->deaths, 0);
    dead->Enter(0.0f, nullptr);  // the quiet flag went with the last enter
    dead->Exit(0.0f, nullptr);
    // The count comes from Npc::SysEvent, so the message really went through the NPC.
    EXPECT_EQ(npc->deaths, 1);
    // Limbo takes the activation messages and sets the safety goal on "On".
    NPCMsg on{};
    on.msgid = NPC_MID_SYSEVENT;
    on.infotype = NPC_MDAT_SYSEVENT;
    on.sysevent.event = 472;
    // 1 means the goal took the message and 0 that it left it to others: event 472 is taken and
    // event 3 is not, though both come as the same kind of message.
    EXPECT_EQ(limbo->NPCMessage(&on), 1);
    on.sysevent.event = 3;
    EXPECT_EQ(limbo->NPCMessage(&on), 0);
    NPCMsg damage{};
    damage.msgid = NPC_MID_DAMAGE;
    // Damage is taken as well.
    EXPECT_EQ(limbo->NPCMessage(&damage), 1);
}

TEST_F(NpcGoals, ScriptEndLeavesTheActionAndTheScriptGoalForIdle) {
    point(1, {0, 0, 0}, 0.0f, 0.0f, {2});
    point(2, {0, 0, 3}, 0.0f, 0.0f, {1});
    setupPoints();
    make(true);
    npc->brain->GoalSet(NPC_GOAL_SCRIPT, 0);
    // A transition asked of the brain is carried out in its next timestep, so a step follows each
    // request.
    step(1);
    npc->brain->GoalPush(NPC_GOAL_SCRIPTANIM, 0);
    step(1);
    ASSERT_EQ(active(), NPC_GOAL_SCRIPTANIM);
    ASSERT_EQ(npc->brain->StackTop(), 1);
    // Gives the NPC a path, so that idle can go on to patrol once the script is over.
    npc->MvptReset(&pool[0]);
    auto* script = static_cast<zNPCGoalScript*>(npc->brain->FindGoal(NPC_GOAL_SCRIPT));
    NPCMsg begin{};
    begin.msgid = NPC_MID_SCRIPTBEGIN;
    EXPECT_EQ(script->NPCMessage(&begin), 1);
    NPCMsg end{};
    end.msgid = NPC_MID_SCRIPTEND;
    // Emptied so that indices 0 and 1 below are the first goals entered after the end of the
    // script.
    notes.entered.clear();
    EXPECT_EQ(script->NPCMessage(&end), 1);
    // One step carries out all of it: the animation and script goals exit, idle is entered and the
    // patrol is pushed.
    step(1);
    EXPECT_EQ(npc->brain->FindGoal(NPC_GOAL_SCRIPTANIM)->GetState(), GOALSTATE_EXITED);
    EXPECT_EQ(script->GetState(), GOALSTATE_EXITED);
    // An assertion, because the next lines index the vector.
    ASSERT_GE(notes.entered.size(), 2u);
    EXPECT_EQ(notes.entered[0], NPC_GOAL_IDLE);
    EXPECT_EQ(notes.entered[1], NPC_GOAL_PATROL);  // and on along its path
    // Back to the script goal while it is alone on the stack: refused.
    npc->brain->GoalSet(NPC_GOAL_SCRIPT, 0);
    step(1);
    NPCMsg back{};
    back.msgid = 28;
    // The message is taken (1) even though it changes nothing; the script goal stays active after
    // the step.
    EXPECT_EQ(script->NPCMessage(&back), 1);
    step(1);
    EXPECT_EQ(active(), NPC_GOAL_SCRIPT);
}

}  // namespace
