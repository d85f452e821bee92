/*
 * Declares the ids, the factory and the classes of the general-purpose goals, which keep their
 * state in public fields and override hooks of zNPCGoalCommon. Enter and Exit frame a goal's life,
 * Suspend and Resume cover the time another goal lies on top of it, and Process runs while it is
 * current. A goal asks for a change by writing trantype and returning the next goal's id from
 * Process. Goals that share animation handling derive from zNPCGoalPushAnim or zNPCGoalLoopAnim,
 * and the villagers' hurt and cheer goals call into the same two bases.
 */
#pragma once
// The standard NPC goals: idle, wander, patrol along move points, fidget,
// wait at a point, lie dead, no man's land and limbo, three development
// goals for looking at animations, and the two bases of goals that play one
// animation (push-animation) or a start, loop and end (loop-animation).
#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/npc/zNPCGoalCommon.h"

// Forward declarations are enough, since this header uses these three types only through pointers.
struct xAnimState;
struct ZyvMemGrow;
class xFactoryInst;

// Goal ids: "NG", the family letter and 0x30 plus the index.
constexpr int32_t zNPCGoalId(char family, int32_t index) {
    // The bytes read as text from high to low: zNPCGoalId('N', 0) is 0x4E474E30, or "NGN0". The
    // uint8_t cast keeps a negative char from sign-extending over the two high bytes. An index
    // above 0xCF would carry out of the low byte into the family letter.
    return int32_t((uint32_t('N') << 24) | (uint32_t('G') << 16) | (uint32_t(uint8_t(family)) << 8) |
                   uint32_t(0x30 + index));
}
inline constexpr int32_t NPC_GOAL_IDLE = zNPCGoalId('N', 0);
inline constexpr int32_t NPC_GOAL_WANDER = zNPCGoalId('N', 1);
inline constexpr int32_t NPC_GOAL_PATROL = zNPCGoalId('N', 2);
inline constexpr int32_t NPC_GOAL_FIDGET = zNPCGoalId('N', 3);
inline constexpr int32_t NPC_GOAL_WAITING = zNPCGoalId('N', 4);
inline constexpr int32_t NPC_GOAL_DEAD = zNPCGoalId('N', 5);
inline constexpr int32_t NPC_GOAL_NOMANLAND = zNPCGoalId('N', 6);
inline constexpr int32_t NPC_GOAL_LIMBO = zNPCGoalId('N', 7);
inline constexpr int32_t NPC_GOAL_DEVANIMCYCLE = zNPCGoalId('X', 0);
inline constexpr int32_t NPC_GOAL_DEVANIMSPIN = zNPCGoalId('X', 1);
inline constexpr int32_t NPC_GOAL_DEVHERO = zNPCGoalId('X', 2);

xFactoryInst* GOALCreate_Standard(int32_t goalId, ZyvMemGrow* grow, void* ctxt);

// zNPCGoalFidget takes Resume and Process unchanged from here, and zNPCGoalHurt forwards its Enter
// and Process to this class, so a change in these methods reaches both.
class zNPCGoalPushAnim : public zNPCGoalCommon {
public:
    explicit zNPCGoalPushAnim(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x06; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;

    uint32_t pushFlags = 0;
    float lastAnimTime = -1.0f;
};

class zNPCGoalLoopAnim : public zNPCGoalCommon {
public:
    explicit zNPCGoalLoopAnim(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x02; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;

    void LoopCountSet(int32_t n);
    // Only zeroes the count. The call itself touches neither the animation nor the current goal.
    void TriggerExit() { loopCount = 0; }
    void UseDefaultAnims();
    void ValidateStages();
    void MolestLoopAnim();
    void UnmolestAnim();

    uint32_t loopFlags = 0;
    uint32_t startAnim = 0, loopAnim = 0, endAnim = 0;
    int32_t loopCount = 0;
    float lastAnimTime = -1.0f;
    uint32_t savedStateFlags = 0;
    uint32_t savedStateId = 0;
};

// The one goal in this header that overrides Suspend as well as Resume, so work moved out of Exit
// may need a place in both.
class zNPCGoalIdle : public zNPCGoalCommon {
public:
    explicit zNPCGoalIdle(int32_t id) : zNPCGoalCommon(id) {
        goalFlags = 0x0C;
        NoAutoAnim();
    }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Suspend(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;

    uint32_t optionFlags = 0;
};

class zNPCGoalPatrol : public zNPCGoalCommon {
public:
    explicit zNPCGoalPatrol(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x06; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;

    void DoOnArriveStuff();
    // Needs two results, the goal id and the kind of transition, so both go out through pointers,
    // just as Process has to supply both.
    int32_t PickTransition(int32_t* goal, en_trantype* trantype);
    void MoveNormal(float dt);
    void MoveSpline(float dt);
    void MoveAutoSmooth(float dt);
    void Chk_AutoSmooth();

    uint32_t patrolFlags = 0;
    float waitTime = 0.0f;
    xVec3 smoothPoints[4] = {};
    int32_t smoothIndex = 0;
};

class zNPCGoalFidget : public zNPCGoalPushAnim {
public:
    // The base constructor has already set goalFlags when this body runs, so the value here wins.
    // A change to the flags in zNPCGoalPushAnim does not reach this class.
    explicit zNPCGoalFidget(int32_t id) : zNPCGoalPushAnim(id) { goalFlags = 0x06; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
};

// Has no Exit of its own, so anything Enter changes on the NPC is left to the inherited Exit.
class zNPCGoalWander : public zNPCGoalCommon {
public:
    explicit zNPCGoalWander(int32_t id) : zNPCGoalCommon(id) {
        goalFlags = 0x06;
        // Runs after the member initializers and so replaces the zero given at the field: the
        // upper 16 bits start set and the lower 16 clear.
        optionFlags = 0xFFFF0000u;
    }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void CalcNewDir();

    uint32_t optionFlags = 0;
    float wanderTime = 0.0f;
    float wanderRadius = 0.0f;
    xVec3 home{};
    float aimTimer = 0.0f;
    float dirTimer = 0.0f;
    xVec3 wanderDir{};
};

// Overrides all four hooks of the loop-animation base but keeps its fields and helpers, so
// LoopCountSet and TriggerExit work on this goal too.
class zNPCGoalWaiting : public zNPCGoalLoopAnim {
public:
    explicit zNPCGoalWaiting(int32_t id) : zNPCGoalLoopAnim(id) { goalFlags = 0x02; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;

    uint32_t optionFlags = 0;
    float waitTime = 0.0f;
};

// Bits 0 and 1 of deadFlags choose the manner of death. The three setters never leave both set,
// and a new goal starts with both clear, which equals DieWithABang.
class zNPCGoalDead : public zNPCGoalCommon {
public:
    explicit zNPCGoalDead(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x06; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    void DieQuietly() { deadFlags = (deadFlags | 0x1) & ~0x2u; }
    // Setting one bit and clearing the other keeps the choice exclusive, and higher bits survive:
    // 0x5 becomes 0x7, then 0x6.
    void DieWithAWhimper() { deadFlags = (deadFlags | 0x2) & ~0x1u; }
    void DieWithABang() { deadFlags &= ~0x3u; }

    uint32_t deadFlags = 0;
    uint8_t savedEntityFlags = 0;
};

// Overrides no hook, so it behaves as zNPCGoalCommon does with goalFlags at zero.
class zNPCGoalNoManLand : public zNPCGoalCommon {
public:
    explicit zNPCGoalNoManLand(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0; }
};

// Inherits Exit from zNPCGoalDead, so that one Exit has to suit the state left by either Enter.
class zNPCGoalLimbo : public zNPCGoalDead {
public:
    explicit zNPCGoalLimbo(int32_t id) : zNPCGoalDead(id) { goalFlags = 0x06; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t NPCMessage(NPCMsg* msg) override;
};

class zNPCGoalDEVAnimCycle : public zNPCGoalCommon {
public:
    explicit zNPCGoalDEVAnimCycle(int32_t id) : zNPCGoalCommon(id) {
        goalFlags = 0;
        NoAutoAnim();
    }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    xAnimState* ASTGetNext(xAnimState* state);
};

// Derives straight from zNPCGoalCommon and therefore carries its own saved flags and id, separate
// from the fields of the same names in zNPCGoalLoopAnim.
class zNPCGoalDEVAnimSpin : public zNPCGoalCommon {
public:
    explicit zNPCGoalDEVAnimSpin(int32_t id) : zNPCGoalCommon(id) {
        goalFlags = 0;
        NoAutoAnim();
    }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    void ASTMolestAnim(xAnimState* state);
    void ASTUnmolestAnim();

    uint32_t savedStateFlags = 0;
    uint32_t savedStateId = 0;
};

class zNPCGoalDEVHero : public zNPCGoalCommon {
public:
    explicit zNPCGoalDEVHero(int32_t id) : zNPCGoalCommon(id) {
        goalFlags = 0;
        NoAutoAnim();
    }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
};
