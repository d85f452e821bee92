#pragma once
// Goals: one behaviour of an NPC's brain, with enter, exit, suspend, resume
// and per-step operations called by its psyche; and the two engine goals
// (the generic goal with optional callbacks, and the empty goal).
#include <cstdint>

#include "engine/behave/xFactory.h"

struct xBase;
class xPsyche;
struct xScene;

// An intrusive doubly linked list item.
template <class T>
class xListItem {
public:
    T* Next() const { return next; }
    T* Prev() const { return prev; }
    // Puts this item directly after p.
    void Insert(T* p) {
        prev = p;
        next = p->next;
        if (next) next->prev = static_cast<T*>(this);
        p->next = static_cast<T*>(this);
    }
    T* Head() {
        T* h = static_cast<T*>(this);
        while (h->prev) h = h->prev;
        return h;
    }
    void Remove() {
        if (prev) prev->next = next;
        if (next) next->prev = prev;
        next = nullptr;
        prev = nullptr;
    }
    // Removes the list's first item and moves the head on.
    static T* RemHead(T** head) {
        T* first = *head;
        if (!first) return nullptr;
        *head = first->next;
        first->Remove();
        return first;
    }

    T* next = nullptr;
    T* prev = nullptr;
};

enum en_GOALSTATE : int32_t {
    GOALSTATE_NONE = 0,
    GOALSTATE_ACTIVE = 1,
    GOALSTATE_ENTERING = 2,
    GOALSTATE_EXITING = 3,
    GOALSTATE_SUSPENDING = 4,
    GOALSTATE_RESUMING = 5,
    GOALSTATE_SUSPENDED = 6,
    GOALSTATE_EXITED = 7,
};

// The transition a goal's rules or step ask for; the goal id returned with
// it is the argument.
enum en_trantype : int32_t {
    GOAL_TRAN_NONE = 0,
    GOAL_TRAN_SET = 1,
    GOAL_TRAN_PUSH = 2,
    GOAL_TRAN_POP = 3,
    GOAL_TRAN_POPTO = 4,
    GOAL_TRAN_POPALL = 5,
    GOAL_TRAN_POPBASE = 6,
    GOAL_TRAN_POPSAFE = 7,
    GOAL_TRAN_SWAP = 8,
};

// goalFlags
enum : uint32_t {
    XGOAL_PUSHABLE = 0x2,
    XGOAL_HOLDS_PUSH = 0x4,
    XGOAL_RECOVERY = 0x8,
    XGOAL_TAKES_EVENTS = 0x10,
    XGOAL_PRECALC = 0x10000,
    XGOAL_EVALRULES = 0x20000,
};

class xGoal;
typedef int32_t (*xGoalProcessCallback)(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
typedef int32_t (*xGoalPreCalcCallback)(xGoal* goal, void* data, float dt, void* ctxt);

class xGoal : public xListItem<xGoal>, public xFactoryInst {
public:
    explicit xGoal(int32_t goalId) : goalId(goalId) {}

    int32_t GetID() const { return goalId; }
    en_GOALSTATE GetState() const { return goalState; }
    void SetState(en_GOALSTATE s) { goalState = s; }
    uint32_t GetFlags() const { return goalFlags; }
    void SetFlags(uint32_t f) { goalFlags = f; }
    void AddFlags(uint32_t f) { goalFlags |= f; }
    xPsyche* GetPsyche() const { return psyche; }
    void SetPsyche(xPsyche* p) { psyche = p; }
    // The NPC the brain belongs to.
    xBase* GetOwner() const;
    void SetCallbacks(xGoalProcessCallback process, xGoalProcessCallback evalRules, xGoalPreCalcCallback preCalc,
                      void* data);

    // Called when the brain is reset.
    virtual void Clear() = 0;
    // 0 when done; anything else has the psyche call again on its next step.
    virtual int32_t Enter(float dt, void* ctxt);
    virtual int32_t Exit(float dt, void* ctxt);
    virtual int32_t Suspend(float dt, void* ctxt);
    virtual int32_t Resume(float dt, void* ctxt);
    virtual int32_t PreCalc(float dt, void* ctxt);
    virtual int32_t EvalRules(en_trantype* trantype, float dt, void* ctxt);
    virtual int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene);
    virtual int32_t SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                             int32_t* handled);

protected:
    xPsyche* psyche = nullptr;
    int32_t goalId = 0;
    en_GOALSTATE goalState = GOALSTATE_NONE;
    uint32_t goalFlags = 0;
    xGoalProcessCallback processCallback = nullptr;
    xGoalPreCalcCallback preCalcCallback = nullptr;
    xGoalProcessCallback evalRulesCallback = nullptr;
    void* callbackData = nullptr;
};

inline void xGoal::Clear() { goalState = GOALSTATE_NONE; }

// The generic engine goal ("GSM" and a zero byte): optional callbacks for
// the four transitions and for events.
class xGoalGeneric : public xGoal {
public:
    typedef int32_t (*StepCallback)(xGoal* goal, void* data, float dt, void* ctxt);
    typedef int32_t (*EventCallback)(void* data, xBase* from, xBase* to, uint32_t event, const float* params,
                                     xBase* paramWidget, int32_t* handled);
    using xGoal::xGoal;
    void Clear() override {}
    virtual const char* Name() { return "xGoalGeneric"; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Suspend(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                     int32_t* handled) override;

    StepCallback onEnter = nullptr;
    StepCallback onExit = nullptr;
    StepCallback onSuspend = nullptr;
    StepCallback onResume = nullptr;
    EventCallback onEvent = nullptr;
    void* userData = nullptr;
};

// The empty engine goal ("GSM" and a byte 1).
class xGoalEmpty : public xGoal {
public:
    using xGoal::xGoal;
    void Clear() override {}
    virtual const char* Name() { return "xGoalEmpty"; }
};

inline constexpr int32_t kGoalGenericId = int32_t(0x47534D00);
inline constexpr int32_t kGoalEmptyId = int32_t(0x47534D01);

// Registers the two engine goals into the goal factory.
void xGoalSimple_RegisterTypes(xFactory* factory);
