// The psyche: the order of exit, suspend, enter and resume calls of every
// request, pending transitions, the stack's limits and timers, and the
// behaviour manager's pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/behave/xBehaveMgr.h"
#include "engine/memory/xMemMgr.h"

namespace {

// One log for goals and notes together, so a test can compare the order across both.
std::vector<std::string> gLog;

// A goal that logs its calls; Exit (and Enter) return what the test asks.
class LogGoal : public xGoal {
public:
    using xGoal::xGoal;
    void Clear() override {
        gLog.push_back(Name() + ".clear");
        xGoal::Clear();
    }
    int32_t Enter(float, void*) override {
        gLog.push_back(Name() + ".enter");
        return enterResult;
    }
    int32_t Exit(float, void*) override {
        gLog.push_back(Name() + ".exit");
        return exitResult;
    }
    int32_t Suspend(float, void*) override {
        gLog.push_back(Name() + ".suspend");
        return 0;
    }
    int32_t Resume(float, void*) override {
        gLog.push_back(Name() + ".resume");
        return 0;
    }
    // A goal makes its request by the type it writes and the id it returns. The defaults ask for
    // nothing, so the psyche changes goals just when a test sets askType and askId.
    int32_t Process(en_trantype* type, float dt, void*, xScene*) override {
        char buf[32];
        // The step length is logged with two decimals, so a step of 0.1 reads as 0.10.
        std::snprintf(buf, sizeof buf, ".process %.2f", dt);
        gLog.push_back(Name() + buf);
        *type = askType;
        return askId;
    }
    std::string Name() const { return std::string(1, char(GetID() & 0xFF)); }

    int32_t enterResult = 0;
    // Anything but 0 means the goal is not done leaving: it stays on the stack and its exit is
    // called again in the next step.
    int32_t exitResult = 0;
    en_trantype askType = GOAL_TRAN_NONE;
    int32_t askId = 0;
};

// The low byte is free for the letter: A is 0x41, so its id is 0x4E475441, and Name() reads the
// letter back from there.
constexpr int32_t id(char c) { return int32_t(0x4E475400u | uint8_t(c)); }  // "NGT" and the letter

xFactoryInst* makeGoal(int32_t gid, ZyvMemGrow* grow, void*) { return new (uint32_t(gid), grow) LogGoal(gid); }
void destroyGoal(xFactoryInst* p) { p->~xFactoryInst(); }

class Note : public xPSYNote {
public:
    // Any note other than PSY_NOTE_ENTERED is logged as resumed.
    void Notice(en_psynote n, xGoal* g, void*) override {
        gLog.push_back(std::string(n == PSY_NOTE_ENTERED ? "note entered " : "note resumed ") +
                       static_cast<LogGoal*>(g)->Name());
    }
};

class Psyche : public ::testing::Test {
protected:
    // The manager and the goal types are set up once for the suite, while each test subscribes its
    // own psyche.
    static void SetUpTestSuite() {
        xBehaveMgr_Startup();
        for (char c : std::string("ABCDEFG")) xBehaveMgr_GoalFactory()->RegItemType(id(c), makeGoal, destroyGoal);
    }
    void SetUp() override {
        mark = xMemPushBase();
        gLog.clear();
        owner.id = 0x1234;
        owner.baseType = 43;
        psy = xBehaveMgr_GetSelf()->Subscribe(&owner, 0);
        ASSERT_NE(psy, nullptr);
        // Goals are added between BrainBegin and BrainEnd. Their order matters to Amnesia, whose
        // calls run from the last added to the first.
        psy->BrainBegin();
        for (char c : std::string("ABCDEFG")) goals[c - 'A'] = static_cast<LogGoal*>(psy->AddGoal(id(c), nullptr));
        psy->BrainEnd();
        for (LogGoal* g : goals) ASSERT_NE(g, nullptr);
        // All goals may be pushed and may carry another, so stack() can build any order. Tests of
        // refusals take flags away again.
        for (LogGoal* g : goals) g->SetFlags(XGOAL_PUSHABLE | XGOAL_HOLDS_PUSH);
        psy->SetNotify(&note);
    }
    void TearDown() override {
        // The psyche and the scene are finished before the memory base is popped, while the goals
        // can still be reached.
        xBehaveMgr_GetSelf()->UnSubscribe(psy);
        xBehaveMgr_SceneFinish();
        xMemPopBase(mark);
    }
    LogGoal* goal(char c) { return goals[c - 'A']; }
    // Builds the stack bottom to top without immediate steps, then clears the log.
    void stack(const std::string& order) {
        // With immediate transitions off, a request waits for the next step, so each one is
        // followed by a Timestep. Steps of length 0 leave the timers at zero. The setting stays
        // off for the test that called this.
        psy->ImmTranOff();
        psy->GoalSet(id(order[0]), 0);
        psy->Timestep(0.0f, nullptr);
        for (size_t i = 1; i < order.size(); ++i) {
            psy->GoalPush(id(order[i]), 0);
            psy->Timestep(0.0f, nullptr);
        }
        gLog.clear();
    }
    std::string stackText() const {
        std::string s;
        // StackTop is the index of the top goal and -1 for an empty stack, in which case the text
        // is empty.
        for (int32_t i = 0; i <= psy->StackTop(); ++i) s += static_cast<LogGoal*>(psy->StackGoal(i))->Name();
        return s;
    }

    int32_t mark = 0;
    xBase owner{};
    xPsyche* psy = nullptr;
    LogGoal* goals[7] = {};
    Note note;
};

using Log = std::vector<std::string>;

TEST_F(Psyche, TheFirstImmediateSetBecomesTheSafetyGoalAndIsEnteredAndProcessedAtOnce) {
    EXPECT_EQ(psy->GIDOfSafety(), 0);
    // No Timestep follows: a new psyche has immediate transitions on, so GoalSet itself enters the
    // goal, sends the note and processes it.
    EXPECT_EQ(psy->GoalSet(id('A'), 0), 1);
    EXPECT_EQ(psy->GIDOfSafety(), id('A'));
    EXPECT_EQ(stackText(), "A");
    EXPECT_EQ(gLog, (Log{"A.enter", "note entered A", "A.process 0.01"}));
    EXPECT_EQ(goal('A')->GetState(), GOALSTATE_ACTIVE);
}

TEST_F(Psyche, RequestsCallTheirGoalsInOrder) {
    struct Case {
        const char* what;
        std::string before;
        en_trantype type;
        // The letter of the goal asked for, or 0 for requests that name none.
        char arg;
        int32_t accepted;
        // What the request and one step of 0.1 log together. A refused request changes nothing, so
        // its case shows just the top goal being processed.
        Log calls;
        std::string after;
    };
    // In the swap, A gets no call at all: it was suspended before and stays so under D. In the
    // refused push, ABCDE already fills the five levels.
    const Case cases[] = {
        {"a set exits from the top down, then enters", "AB", GOAL_TRAN_SET, 'C', 1,
         {"B.exit", "A.exit", "C.enter", "note entered C", "C.process 0.10"}, "C"},
        {"a push suspends the top", "A", GOAL_TRAN_PUSH, 'B', 1,
         {"A.suspend", "B.enter", "note entered B", "B.process 0.10"}, "AB"},
        {"a pop resumes the goal below", "AB", GOAL_TRAN_POP, 0, 1,
         {"B.exit", "A.resume", "note resumed A", "A.process 0.10"}, "A"},
        {"a pop to a goal exits those above it", "ABC", GOAL_TRAN_POPTO, 'A', 1,
         {"C.exit", "B.exit", "A.resume", "note resumed A", "A.process 0.10"}, "A"},
        {"a pop to the top goal is refused", "ABC", GOAL_TRAN_POPTO, 'C', 0, {"C.process 0.10"}, "ABC"},
        {"a pop of a single goal is refused", "A", GOAL_TRAN_POP, 0, 0, {"A.process 0.10"}, "A"},
        {"a swap replaces the top, the goal below stays", "AB", GOAL_TRAN_SWAP, 'D', 1,
         {"B.exit", "D.enter", "note entered D", "D.process 0.10"}, "AD"},
        {"emptying exits every goal", "AB", GOAL_TRAN_POPALL, 0, 1, {"B.exit", "A.exit"}, ""},
        {"a pop to the base", "ABC", GOAL_TRAN_POPBASE, 0, 1,
         {"C.exit", "B.exit", "A.resume", "note resumed A", "A.process 0.10"}, "A"},
        {"a sixth level is refused", "ABCDE", GOAL_TRAN_PUSH, 'F', 0, {"E.process 0.10"}, "ABCDE"},
        {"an unknown goal without a safety goal is refused", "", GOAL_TRAN_SET, 'Z', 0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        psy->GoalNone(0, 0);
        // Immediate steps are still off after a case that used stack(), so this step is what
        // carries out the emptying.
        psy->Timestep(0.0f, nullptr);
        // The cases share one psyche. A safety goal left from an earlier case would stand in for
        // the unknown goal Z and the request would be accepted.
        psy->SetSafety(0);
        if (!c.before.empty()) stack(c.before);
        if (c.before.empty()) psy->ImmTranOff();
        gLog.clear();
        EXPECT_EQ(psy->ParseTranRequest(c.type, c.arg ? id(c.arg) : 0), c.accepted);
        psy->Timestep(0.1f, nullptr);
        EXPECT_EQ(gLog, c.calls);
        EXPECT_EQ(stackText(), c.after);
    }
}

TEST_F(Psyche, PushesNeedBothFlags) {
    stack("A");
    goal('A')->SetFlags(XGOAL_PUSHABLE);  // takes no goal on top
    EXPECT_EQ(psy->GoalPush(id('B'), 0), 0);
    // A can carry a goal again, so the next refusal can come just from the missing flag of B.
    goal('A')->SetFlags(XGOAL_HOLDS_PUSH);
    goal('B')->SetFlags(0);  // may not be pushed
    EXPECT_EQ(psy->GoalPush(id('B'), 0), 0);
    // A refused push must leave nothing waiting, or a later step would still carry it out.
    EXPECT_EQ(psy->PendingKind(), PEND_NONE);
    EXPECT_EQ(stackText(), "A");
}

TEST_F(Psyche, AnExitThatAsksAgainHoldsTheTransitionAndTheGoalBelowIsNotProcessed) {
    stack("AB");
    goal('B')->exitResult = 1;
    // Accepted means that the request is taken up; the stack changes when B lets go.
    EXPECT_EQ(psy->GoalSet(id('C'), 0), 1);
    psy->Timestep(0.1f, nullptr);
    psy->Timestep(0.1f, nullptr);
    EXPECT_EQ(gLog, (Log{"B.exit", "B.exit"}));
    // The third exit call succeeds, and the rest of the transition, from the exit of A to the
    // first processing of C, runs in that same step.
    goal('B')->exitResult = 0;
    psy->Timestep(0.1f, nullptr);
    EXPECT_EQ(gLog, (Log{"B.exit", "B.exit", "B.exit", "A.exit", "C.enter", "note entered C", "C.process 0.10"}));
}

TEST_F(Psyche, GoalsAskForTransitionsThatChainInOneStep) {
    stack("A");
    // A asks while it is being processed. It is suspended at once and B is entered and processed
    // with the same step length; B asks for nothing, which ends the chain.
    goal('A')->askType = GOAL_TRAN_PUSH;
    goal('A')->askId = id('B');
    psy->Timestep(0.1f, nullptr);
    EXPECT_EQ(gLog, (Log{"A.process 0.10", "A.suspend", "B.enter", "note entered B", "B.process 0.10"}));
    EXPECT_EQ(stackText(), "AB");
}

TEST_F(Psyche, LockedRequestsAreRefusedAndAnUnknownIdBringsTheSafetyGoal) {
    stack("A");
    psy->ExpTranOff();
    EXPECT_EQ(psy->GoalSet(id('B'), 0), 0);
    EXPECT_EQ(psy->GoalNone(0, 0), 0);
    psy->ExpTranOn();
    psy->SetSafety(id('C'));
    // This id is none of the psyche's goals, so the safety goal C is set in its place and the
    // request still counts as accepted.
    EXPECT_EQ(psy->GoalSet(xFactoryTypeId("NGQQ"), 0), 1);
    psy->Timestep(0.1f, nullptr);
    EXPECT_EQ(stackText(), "C");
    // While a safety goal is set, HasGoal says yes even to an id that was not added.
    EXPECT_TRUE(psy->HasGoal(xFactoryTypeId("NGQQ")));
}

TEST_F(Psyche, TimersAndRecoveryGoals) {
    // There is no level to measure on an empty stack, which gives -1.
    EXPECT_FLOAT_EQ(psy->TimerGet(0), -1.0f);
    stack("A");
    psy->Timestep(0.5f, nullptr);
    EXPECT_FLOAT_EQ(psy->TimerGet(0), 0.5f);
    goal('A')->SetFlags(XGOAL_PUSHABLE | XGOAL_HOLDS_PUSH | XGOAL_RECOVERY);
    psy->GoalPush(id('B'), 0);
    psy->Timestep(0.25f, nullptr);
    EXPECT_FLOAT_EQ(psy->TimerGet(0), 0.0f);  // B entered in this step
    psy->Timestep(0.25f, nullptr);
    EXPECT_FLOAT_EQ(psy->TimerGet(0), 0.25f);
    // The search for a recovery goal starts below the given one: under B lies A, which has the
    // flag, and under A lies nothing.
    EXPECT_EQ(psy->GetPrevRecovery(id('B')), goal('A'));
    EXPECT_EQ(psy->GetPrevRecovery(id('A')), nullptr);
    psy->GoalPopRecover(0);
    psy->Timestep(0.25f, nullptr);
    EXPECT_EQ(stackText(), "A");
    // The resumed level kept its time and grows again.
    EXPECT_FLOAT_EQ(psy->TimerGet(0), 0.75f);
}

TEST_F(Psyche, AmnesiaClearsTheGoalsOffTheStack) {
    stack("AB");
    psy->Amnesia(0);
    // A and B are on the stack and keep their state. The other five are cleared, from the last
    // added to the first.
    EXPECT_EQ(gLog, (Log{"G.clear", "F.clear", "E.clear", "D.clear", "C.clear"}));
}

TEST_F(Psyche, SceneFinishLocksTransitionsWhileEveryGoalExits) {
    stack("AB");
    // With immediate transitions on, both goals exit inside GoalNone, so the log can be checked
    // without a step.
    psy->ImmTranOn();
    goal('A')->exitResult = 0;
    EXPECT_EQ(psy->GoalNone(1, 1), 1);
    EXPECT_EQ(gLog, (Log{"B.exit", "A.exit"}));
    EXPECT_EQ(psy->StackTop(), -1);
    // Requests are allowed again after the call, so the lock lasts no longer than the exits.
    EXPECT_TRUE(psy->ExpTranIsOn());
    gLog.clear();
    psy->Timestep(0.1f, nullptr);
    EXPECT_TRUE(gLog.empty());
}

TEST(BehaveMgr, SceneFinishEndsTheBrainsNotReleased) {
    xBehaveMgr_Startup();
    const int32_t mark = xMemPushBase();
    xFactory* goals = xBehaveMgr_GoalFactory();
    // The factory is shared, so the newest goal from before is noted; finding it newest again
    // shows that both goals added here are gone.
    xFactoryInst* before = goals->Newest();
    xBase owner{};
    xPsyche* psy = xBehaveMgr_GetSelf()->Subscribe(&owner, 0);
    ASSERT_NE(psy, nullptr);
    psy->BrainBegin();
    ASSERT_NE(psy->AddGoal(kGoalEmptyId, nullptr), nullptr);
    ASSERT_NE(psy->AddGoal(kGoalGenericId, nullptr), nullptr);
    psy->BrainEnd();
    EXPECT_NE(goals->Newest(), before);
    // The psyche was not unsubscribed, so this call has to end its brain and destroy its goals.
    xBehaveMgr_SceneFinish();
    EXPECT_EQ(goals->Newest(), before);
    EXPECT_EQ(psy->GoalList(), nullptr);
    xMemPopBase(mark);
    xBehaveMgr_Shutdown();
}

TEST(BehaveMgr, The251stSubscribeGetsNoPsyche) {
    xBehaveMgr_Startup();
    const int32_t mark = xMemPushBase();
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    // One owner serves for all subscriptions; the limit is on the number of psyches in the pool.
    xBase owner{};
    std::vector<xPsyche*> got;
    for (int i = 0; i < 250; ++i) got.push_back(mgr->Subscribe(&owner, 0));
    for (xPsyche* p : got) ASSERT_NE(p, nullptr);
    EXPECT_EQ(mgr->Subscribe(&owner, 0), nullptr);
    // A released psyche is handed out again, not one in use.
    mgr->UnSubscribe(got[3]);
    // The other 249 are still in use, so the freed one is the sole candidate.
    EXPECT_EQ(mgr->Subscribe(&owner, 0), got[3]);
    xBehaveMgr_SceneFinish();
    // Finishing the scene frees the whole pool, and handing out starts again from the first
    // psyche.
    EXPECT_EQ(mgr->Subscribe(&owner, 0), got[0]);
    xBehaveMgr_SceneFinish();
    xMemPopBase(mark);
    xBehaveMgr_Shutdown();
}

}  // namespace
