/*
 * Changes of goal happen in two halves. A request such as GoalSet or GoalPush checks whether it is
 * allowed, records pendingKind and pendingGoal and marks the top goal as exiting or suspending.
 * TranGoal, called from Timestep, then makes the goal's own Exit, Suspend, Enter and Resume calls
 * and moves stackTop. With PSY_IMMEDIATE set a request runs a forced Timestep before it returns;
 * otherwise it waits for the next one. A nonzero answer from one of those goal calls leaves the
 * change pending, to be tried again in a later step.
 */
#include "engine/behave/xPsyche.h"

#include "engine/behave/xBehaveMgr.h"

namespace {

// Seconds handed to the goals by an immediate transition. Timestep also adds it to the timer of
// the goal on top when the request was made.
constexpr float kForcedStep = 0.01f;
// Added to the owner's base type and cut to eight bits, this flips the top bit: 0x2B becomes 0xAB.
// The key then shares the owner's id but not its type.
constexpr uint8_t kGrowKeyTypeBit = 0x80;
// A brain whose goals ask for a new transition on every pass would chain
// them for ever; a step ends after this many passes.
constexpr int kMaxPassesPerStep = 100;

}  // namespace

// goalList and growKey are left as they are, so goals already made stay in the brain. Writing
// psyFlags whole also lifts an explicit lock.
void xPsyche::FreshWipe() {
    for (int i = 0; i < kStackDepth; ++i) {
        goalStack[i] = nullptr;
        stackTimers[i] = 0.0f;
    }
    stackTop = -1;
    pendingGoal = nullptr;
    pendingKind = PEND_NONE;
    safetyGoalId = 0;
    client = nullptr;
    notify = nullptr;
    transitionFilter = nullptr;
    userContext = nullptr;
    brainState = 0;
    psyFlags = PSY_IMMEDIATE;
}

// A null owner keeps the old growKey. The context is what ForceTran hands to goals when its caller
// gives none.
void xPsyche::SetOwner(xBase* owner, void* context) {
    client = owner;
    userContext = context;
    if (owner) {
        growKey = xBase{};
        growKey.id = owner->id;
        growKey.baseType = uint8_t(owner->baseType + kGrowKeyTypeBit);
    }
}

void xPsyche::BrainBegin() {
    brainState = 1;
    if (xFactory* f = xBehaveMgr_GoalFactory()) f->GrowDataEnable(&growKey, 0);
}

void xPsyche::BrainExtend() {
    brainState = 2;
    if (xFactory* f = xBehaveMgr_GoalFactory()) f->GrowDataEnable(&growKey, 1);
}

void xPsyche::BrainEnd() {
    if (xFactory* f = xBehaveMgr_GoalFactory()) f->GrowDataDisable();
    brainState = 3;
}

// The new goal is linked to this psyche before it is returned, and goalList itself is written just
// for the first one. The cast relies on the factory making an xGoal for every id passed here.
xGoal* xPsyche::AddGoal(int32_t goalId, void* data) {
    xFactory* f = xBehaveMgr_GoalFactory();
    if (!f) return nullptr;
    xFactoryInst* made = f->CreateItem(goalId, data, nullptr);
    if (!made) return nullptr;
    xGoal* goal = static_cast<xGoal*>(made);
    if (!goalList)
        goalList = goal;
    else
        goal->Insert(goalList);
    goal->SetPsyche(this);
    return goal;
}

void xPsyche::KillBrain(xFactory* factory) {
    Lobotomy(factory);
    transitionFilter = nullptr;
}

// RemHead moves goalList on through its address, which is what ends the loop. With a null factory
// the goals are unlinked but not destroyed.
void xPsyche::Lobotomy(xFactory* factory) {
    while (goalList) {
        xGoal* goal = xListItem<xGoal>::RemHead(&goalList);
        if (factory) factory->DestroyItem(goal);
    }
}

void xPsyche::Amnesia(int32_t all) {
    for (xGoal* g = goalList; g; g = g->Next()) {
        if (!all && GIDInStack(g->GetID())) continue;
        g->Clear();
    }
}

// An exact match wins wherever it stands in the list; failing that, the safety goal is returned.
// The result's id can therefore differ from the one asked for, and HasGoal is true for an unknown
// id while the safety goal exists.
xGoal* xPsyche::FindGoal(int32_t goalId) {
    xGoal* safety = nullptr;
    for (xGoal* g = goalList; g; g = g->Next()) {
        if (g->GetID() == goalId) return g;
        if (safetyGoalId != 0 && g->GetID() == safetyGoalId) safety = g;
    }
    return safety;
}

int32_t xPsyche::GIDOfActive() const {
    const xGoal* g = GetCurGoal();
    return g ? g->GetID() : 0;
}

int32_t xPsyche::GIDOfPending() const { return pendingGoal ? pendingGoal->GetID() : 0; }

xGoal* xPsyche::GIDInStack(int32_t goalId) const {
    const int32_t i = IndexInStack(goalId);
    return i < 0 ? nullptr : goalStack[i];
}

int32_t xPsyche::IndexInStack(int32_t goalId) const {
    for (int32_t i = 0; i <= stackTop; ++i)
        if (goalStack[i] && goalStack[i]->GetID() == goalId) return i;
    return -1;
}

// Id 0 starts the search at the top goal itself, another id just below its highest place on the
// stack. With recovery goals at levels 0 and 2, asking for the goal at level 2 starts at 1 and
// gives level 0. An id not on the stack gives null.
xGoal* xPsyche::GetPrevRecovery(int32_t goalId) const {
    int32_t from = stackTop;
    if (goalId != 0) {
        from = -1;
        for (int32_t i = stackTop; i >= 0; --i)
            if (goalStack[i] && goalStack[i]->GetID() == goalId) {
                from = i - 1;
                break;
            }
    }
    for (int32_t i = from; i >= 0; --i)
        if (goalStack[i] && (goalStack[i]->GetFlags() & XGOAL_RECOVERY)) return goalStack[i];
    return nullptr;
}

// which is an offset from the top: 0 is the current goal, -1 the one below. A level outside the
// array also gives -1.0, while a level above the top but inside it gives the time left there by an
// earlier goal.
float xPsyche::TimerGet(int32_t which) const {
    if (stackTop < 0) return -1.0f;
    const int32_t level = stackTop + which;
    if (level < 0 || level >= kStackDepth) return -1.0f;
    return stackTimers[level];
}

void xPsyche::SetTopState(en_GOALSTATE state) {
    if (stackTop >= 0 && goalStack[stackTop]) goalStack[stackTop]->SetState(state);
}

// The filter may put another goal id in place, and the caller goes on with that one. Changing the
// type is its way to refuse.
bool xPsyche::Filtered(int32_t* goalId, en_trantype type, int32_t fromRules) {
    if (!transitionFilter) return true;
    en_trantype asked = type;
    transitionFilter(goalId, &asked, fromRules);
    return asked == type;
}

// Timestep clears PSY_IMMEDIATE while it runs, so a request made inside a goal's callback stops
// here and waits for the next pass instead of nesting another step.
void xPsyche::Immediate() {
    if ((psyFlags & PSY_IMMEDIATE) && pendingKind != PEND_NONE) ForceTran(kForcedStep, nullptr);
}

// Replaces the whole stack, not just its top. A return of 1 means the request was accepted; the
// new goal may still be waiting to enter.
int32_t xPsyche::GoalSet(int32_t goalId, int32_t fromRules) {
    if (!ExpTranIsOn()) return 0;
    if (!Filtered(&goalId, GOAL_TRAN_SET, fromRules)) return 0;
    xGoal* goal = FindGoal(goalId);
    if (!goal) return 0;
    // The first goal set becomes the fallback. With no safety id FindGoal can match only exactly,
    // so this id belongs to a goal the brain has.
    if (safetyGoalId == 0) safetyGoalId = goalId;
    pendingGoal = goal;
    pendingKind = PEND_SET;
    SetTopState(GOALSTATE_EXITING);
    Immediate();
    return 1;
}

int32_t xPsyche::GoalPush(int32_t goalId, int32_t fromRules) {
    if (!ExpTranIsOn()) return 0;
    if (!Filtered(&goalId, GOAL_TRAN_PUSH, fromRules)) return 0;
    // The ++stackTop in TranGoal has no bounds check of its own and depends on this one: with five
    // levels, a push at stackTop 4 is refused.
    if (stackTop >= kStackDepth - 1) return 0;
    if (stackTop >= 0 && !(goalStack[stackTop]->GetFlags() & XGOAL_HOLDS_PUSH)) return 0;
    xGoal* goal = FindGoal(goalId);
    if (!goal || !(goal->GetFlags() & XGOAL_PUSHABLE)) return 0;
    pendingGoal = goal;
    pendingKind = PEND_PUSH;
    SetTopState(GOALSTATE_SUSPENDING);
    Immediate();
    return 1;
}

// Id 0 pops one level without asking the filter; another id unwinds to that goal, which must lie
// below the top. The bottom goal can't be popped, since TranGoal needs one to resume; GoalNone
// removes it.
int32_t xPsyche::GoalPop(int32_t goalId, int32_t fromRules) {
    if (!ExpTranIsOn()) return 0;
    if (goalId != 0 && !Filtered(&goalId, GOAL_TRAN_POPTO, fromRules)) return 0;
    if (stackTop < 1) return 0;
    if (goalId == 0) {
        pendingGoal = nullptr;
        pendingKind = PEND_POP;
    } else {
        if (goalStack[stackTop]->GetID() == goalId) return 0;
        xGoal* target = nullptr;
        for (int32_t i = 0; i < stackTop && !target; ++i)
            if (goalStack[i]->GetID() == goalId) target = goalStack[i];
        if (!target) return 0;
        pendingGoal = target;
        pendingKind = PEND_POPTO;
    }
    SetTopState(GOALSTATE_EXITING);
    Immediate();
    return 1;
}

int32_t xPsyche::GoalPopToBase(int32_t fromRules) {
    if (!ExpTranIsOn() || stackTop < 1) return 0;
    GoalPop(goalStack[0]->GetID(), fromRules);
    Immediate();
    return 1;
}

// The search starts below the top, so a current goal that is itself a recovery goal is not its own
// target.
int32_t xPsyche::GoalPopRecover(int32_t fromRules) {
    if (!ExpTranIsOn() || stackTop < 1) return 0;
    xGoal* recovery = nullptr;
    for (int32_t i = stackTop - 1; i >= 0 && !recovery; --i)
        if (goalStack[i]->GetFlags() & XGOAL_RECOVERY) recovery = goalStack[i];
    if (!recovery) return 0;
    GoalPop(recovery->GetID(), fromRules);
    Immediate();
    return 1;
}

// Changes the top level alone: from A, B, C a swap to D gives A, B, D, where GoalSet would leave
// just D.
int32_t xPsyche::GoalSwap(int32_t goalId, int32_t fromRules) {
    if (!ExpTranIsOn()) return 0;
    if (!Filtered(&goalId, GOAL_TRAN_SWAP, fromRules)) return 0;
    xGoal* goal = FindGoal(goalId);
    if (!goal) return 0;
    pendingGoal = goal;
    pendingKind = PEND_SWAP;
    SetTopState(GOALSTATE_EXITING);
    Immediate();
    return 1;
}

int32_t xPsyche::GoalNone(int32_t, int32_t lockDuring) {
    if (!ExpTranIsOn()) return 0;
    pendingGoal = nullptr;
    if (stackTop < 0) {
        pendingKind = PEND_NONE;
        return 1;
    }
    pendingKind = PEND_EMPTY;
    SetTopState(GOALSTATE_EXITING);
    // The lock makes requests from the goals' Exit calls fail during this forced step, so they
    // can't replace the emptying.
    if (lockDuring) {
        const bool wasLocked = !ExpTranIsOn();
        ExpTranOff();
        Immediate();
        if (!wasLocked) ExpTranOn();
    } else {
        Immediate();
    }
    return 1;
}

// Turns a goal's answer from EvalRules or Process into a request. The kinds in the first switch
// need no id; the others are refused with id 0.
int32_t xPsyche::ParseTranRequest(en_trantype trantype, int32_t goalId) {
    if (trantype == GOAL_TRAN_NONE && goalId == 0) return 1;
    switch (trantype) {
    case GOAL_TRAN_POP: return GoalPop(0, 0);
    case GOAL_TRAN_POPALL: return GoalNone(0, 0);
    case GOAL_TRAN_POPBASE: return GoalPopToBase(0);
    case GOAL_TRAN_POPSAFE: return GoalPopRecover(0);
    default: break;
    }
    if (goalId == 0) return 0;
    switch (trantype) {
    case GOAL_TRAN_SET: return GoalSet(goalId, 1);
    case GOAL_TRAN_PUSH: return GoalPush(goalId, 1);
    case GOAL_TRAN_POPTO: return GoalPop(goalId, 1);
    case GOAL_TRAN_SWAP: return GoalSwap(goalId, 1);
    default: return 0;
    }
}

int32_t xPsyche::ForceTran(float dt, void* ctxt) {
    psyFlags |= PSY_FORCED;
    Timestep(dt, ctxt ? ctxt : userContext);
    psyFlags &= ~PSY_FORCED;
    return 0;
}

int32_t xPsyche::Timestep(float dt, void* ctxt) {
    const uint32_t entry = psyFlags;
    psyFlags &= ~PSY_IMMEDIATE;
    // The time goes to the goal on top before any transition; a goal entered later in this step
    // starts again from zero.
    if (stackTop >= 0) stackTimers[stackTop] += dt;
    for (int pass = 0; pass < kMaxPassesPerStep; ++pass) {
        // Zero with something still pending means one level was unwound and the next pass goes on.
        // Setting D over A, B, C exits C, then B, and in the third pass exits A, enters D and runs
        // it.
        if (pendingKind != PEND_NONE && TranGoal(dt, ctxt) != 0) break;
        if (pendingKind == PEND_NONE) {
            xGoal* top = GetCurGoal();
            if (!top) break;
            en_trantype type = GOAL_TRAN_NONE;
            if (top->GetFlags() & XGOAL_PRECALC) top->PreCalc(dt, ctxt);
            // pendingKind is tested again after each call because the goal may have made a request
            // itself. Process is skipped once a change is pending.
            if (pendingKind == PEND_NONE && (top->GetFlags() & XGOAL_EVALRULES)) {
                type = GOAL_TRAN_NONE;
                const int32_t id = top->EvalRules(&type, dt, ctxt);
                if (type != GOAL_TRAN_NONE || id != 0) ParseTranRequest(type, id);
            }
            if (pendingKind == PEND_NONE) {
                type = GOAL_TRAN_NONE;
                const int32_t id = top->Process(&type, dt, ctxt, nullptr);
                if (type != GOAL_TRAN_NONE || id != 0) ParseTranRequest(type, id);
            }
        }
        if (pendingKind == PEND_NONE) break;
    }
    if (entry & PSY_IMMEDIATE) psyFlags |= PSY_IMMEDIATE;
    return 0;
}

void xPsyche::RemoveTop() {
    goalStack[stackTop] = nullptr;
    --stackTop;
}

int32_t xPsyche::TranGoal(float dt, void* ctxt) {
    bool changed = false;
    // With nothing to exit, a set, push or swap becomes a plain activation at level 0.
    if (stackTop < 0 && pendingGoal) {
        stackTop = 0;
        goalStack[0] = pendingGoal;
        pendingGoal->SetState(GOALSTATE_ENTERING);
        pendingGoal = nullptr;
        pendingKind = PEND_ACTIVATE;
        changed = true;
    }
    if (stackTop < 0) return 0;

    if (pendingKind != PEND_NONE && pendingKind != PEND_ACTIVATE) {
        xGoal* top = goalStack[stackTop];
        // The state changes only when the call returns 0, so a goal that needs several steps to
        // leave gets Exit or Suspend again in the next one.
        if (top->GetState() == GOALSTATE_EXITING) {
            if (const int32_t r = top->Exit(dt, ctxt)) return r;
            top->SetState(GOALSTATE_EXITED);
        } else if (top->GetState() == GOALSTATE_SUSPENDING) {
            if (const int32_t r = top->Suspend(dt, ctxt)) return r;
            top->SetState(GOALSTATE_SUSPENDED);
        }
        changed = true;
        switch (pendingKind) {
        case PEND_SET:
            RemoveTop();
            if (stackTop >= 0) {
                goalStack[stackTop]->SetState(GOALSTATE_EXITING);
            } else {
                stackTop = 0;
                goalStack[0] = pendingGoal;
                pendingGoal->SetState(GOALSTATE_ENTERING);
                pendingGoal = nullptr;
                pendingKind = PEND_ACTIVATE;
            }
            break;
        case PEND_PUSH:
            ++stackTop;
            goalStack[stackTop] = pendingGoal;
            pendingGoal->SetState(GOALSTATE_ENTERING);
            pendingGoal = nullptr;
            pendingKind = PEND_ACTIVATE;
            break;
        case PEND_POP:
            RemoveTop();
            goalStack[stackTop]->SetState(GOALSTATE_RESUMING);
            pendingKind = PEND_ACTIVATE;
            break;
        case PEND_POPTO:
            RemoveTop();
            // Goals passed on the way down are exited without being resumed; only the target gets
            // Resume.
            if (goalStack[stackTop] == pendingGoal) {
                goalStack[stackTop]->SetState(GOALSTATE_RESUMING);
                pendingGoal = nullptr;
                pendingKind = PEND_ACTIVATE;
            } else {
                goalStack[stackTop]->SetState(GOALSTATE_EXITING);
            }
            break;
        case PEND_EMPTY:
            RemoveTop();
            if (stackTop >= 0) {
                goalStack[stackTop]->SetState(GOALSTATE_EXITING);
            } else {
                pendingGoal = nullptr;
                pendingKind = PEND_NONE;
            }
            break;
        case PEND_SWAP:
            goalStack[stackTop] = pendingGoal;
            pendingGoal->SetState(GOALSTATE_ENTERING);
            pendingGoal = nullptr;
            pendingKind = PEND_ACTIVATE;
            break;
        default: break;
        }
        // Either another level must be exited or the stack is now empty; the caller's loop handles
        // both.
        if (pendingKind != PEND_ACTIVATE) return 0;
    }

    if (pendingKind == PEND_ACTIVATE && stackTop >= 0) {
        xGoal* top = goalStack[stackTop];
        int32_t r = 0;
        if (top->GetState() == GOALSTATE_ENTERING) {
            // changed is false when an unfinished Enter is tried again, so the timer counts from
            // the first try. A resumed goal keeps the time it had before it was suspended.
            if (changed) stackTimers[stackTop] = 0.0f;
            r = top->Enter(dt, ctxt);
            if (r == 0) {
                top->SetState(GOALSTATE_ACTIVE);
                if (notify) notify->Notice(PSY_NOTE_ENTERED, top, nullptr);
            }
        } else if (top->GetState() == GOALSTATE_RESUMING) {
            r = top->Resume(dt, ctxt);
            if (r == 0) {
                top->SetState(GOALSTATE_ACTIVE);
                if (notify) notify->Notice(PSY_NOTE_RESUMED, top, nullptr);
            }
        }
        if (r == 0) {
            pendingKind = PEND_NONE;
            pendingGoal = nullptr;
        }
    }
    return pendingKind != PEND_NONE ? 2 : 0;
}
