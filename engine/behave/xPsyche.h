#pragma once
// The psyche: one NPC's brain. It owns the brain's goals, keeps a stack of at
// most five active goals, carries out transition requests (set, push, pop,
// pop to a goal, swap, empty) in a fixed order of exit, suspend, enter and
// resume calls, times each stack level and runs the top goal once a frame.
#include <cstdint>

#include "engine/behave/xGoal.h"
#include "engine/objects/xBase.h"

enum en_psynote : int32_t {
    PSY_NOTE_RESUMED = 0,
    PSY_NOTE_ENTERED = 1,
};

// Told each time a goal becomes active.
class xPSYNote {
public:
    virtual ~xPSYNote() = default;
    virtual void Notice(en_psynote, xGoal*, void*) {}
};

enum en_pendtype : int32_t {
    PEND_NONE = 0,
    PEND_SET = 1,
    PEND_PUSH = 2,
    PEND_POP = 3,
    PEND_POPTO = 4,
    PEND_EMPTY = 5,
    PEND_SWAP = 6,
    PEND_ACTIVATE = 7,
};

// psyFlags
enum : uint32_t {
    PSY_IMMEDIATE = 0x1,
    PSY_FORCED = 0x2,
    PSY_EXPLICIT_LOCKED = 0x4,
};

typedef void (*xPsyTranFilter)(int32_t* goalId, en_trantype* trantype, int32_t fromRules);

class xPsyche {
public:
    static constexpr int32_t kStackDepth = 5;

    void FreshWipe();
    void SetOwner(xBase* owner, void* context);
    xBase* GetClient() const { return client; }
    void SetNotify(xPSYNote* note) { notify = note; }

    void BrainBegin();
    void BrainExtend();
    void BrainEnd();
    // Null for an id the goal factory does not know.
    xGoal* AddGoal(int32_t goalId, void* data);
    void SetSafety(int32_t goalId) { safetyGoalId = goalId; }
    int32_t GIDOfSafety() const { return safetyGoalId; }

    void KillBrain(xFactory* factory);
    void Lobotomy(xFactory* factory);
    // Clears every goal of the brain; with all 0 those on the stack are kept.
    void Amnesia(int32_t all);

    xGoal* FindGoal(int32_t goalId);
    bool HasGoal(int32_t goalId) { return FindGoal(goalId) != nullptr; }
    xGoal* GetCurGoal() const { return stackTop < 0 ? nullptr : goalStack[stackTop]; }
    int32_t GIDOfActive() const;
    int32_t GIDOfPending() const;
    xGoal* GIDInStack(int32_t goalId) const;
    int32_t IndexInStack(int32_t goalId) const;
    xGoal* GetPrevRecovery(int32_t goalId) const;
    // -1.0 on an empty stack, else the seconds at level stackTop + which.
    float TimerGet(int32_t which) const;
    int32_t StackTop() const { return stackTop; }
    xGoal* StackGoal(int32_t level) const { return level >= 0 && level <= stackTop ? goalStack[level] : nullptr; }
    en_pendtype PendingKind() const { return pendingKind; }
    xGoal* GoalList() const { return goalList; }

    int32_t GoalSet(int32_t goalId, int32_t fromRules);
    int32_t GoalPush(int32_t goalId, int32_t fromRules);
    int32_t GoalPop(int32_t goalId, int32_t fromRules);
    int32_t GoalPopToBase(int32_t fromRules);
    int32_t GoalPopRecover(int32_t fromRules);
    int32_t GoalSwap(int32_t goalId, int32_t fromRules);
    int32_t GoalNone(int32_t fromRules, int32_t lockDuring);
    int32_t ParseTranRequest(en_trantype trantype, int32_t goalId);

    int32_t Timestep(float dt, void* ctxt);
    int32_t ForceTran(float dt, void* ctxt);
    void SetTopState(en_GOALSTATE state);

    void ImmTranOn() { psyFlags |= PSY_IMMEDIATE; }
    void ImmTranOff() { psyFlags &= ~PSY_IMMEDIATE; }
    bool ImmTranIsOn() const { return psyFlags & PSY_IMMEDIATE; }
    void ExpTranOn() { psyFlags &= ~PSY_EXPLICIT_LOCKED; }
    void ExpTranOff() { psyFlags |= PSY_EXPLICIT_LOCKED; }
    bool ExpTranIsOn() const { return !(psyFlags & PSY_EXPLICIT_LOCKED); }
    void SetFilter(xPsyTranFilter f) { transitionFilter = f; }

private:
    int32_t TranGoal(float dt, void* ctxt);
    // Runs the filter where one is set: false when it changed the type.
    bool Filtered(int32_t* goalId, en_trantype type, int32_t fromRules);
    // After an accepted request: the forced step where transitions are immediate.
    void Immediate();
    void RemoveTop();

    xBase* client = nullptr;
    xPSYNote* notify = nullptr;
    uint32_t psyFlags = 0;
    xGoal* goalList = nullptr;
    xGoal* goalStack[kStackDepth] = {};
    float stackTimers[kStackDepth] = {};
    int32_t stackTop = -1;
    xGoal* pendingGoal = nullptr;
    en_pendtype pendingKind = PEND_NONE;
    int32_t safetyGoalId = 0;
    xPsyTranFilter transitionFilter = nullptr;
    void* userContext = nullptr;
    int32_t brainState = 0;
    xBase growKey{};
};
