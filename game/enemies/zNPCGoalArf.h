/*
 * Declares goal classes for a behaviour state machine that drives them through virtual Enter,
 * Resume, Exit and Process calls. Each one sits on zNPCGoalRoboBase over a common, push-animation
 * or loop-animation base, and overrides the hooks whose default it replaces. What a goal must
 * remember between frames (a stage, a mode word, streak slots, a launch arc) lives in the goal
 * object itself, so it outlasts a single Process call and has to be set anew when the goal is used
 * again.
 */
#pragma once
// The dog-master robot's goals (its alert, bone and puppy launches, the
// two-handed swipe, the teleport of a wounded master) and its puppies'
// (their launch arc, bark, dash and pounce).
#include "engine/collision/xCollide.h"
#include "game/enemies/zNPCGoalRobo.h"

// A forward declaration is enough because the launch calls only pass the point by pointer;
// xParabola, held by value below, needs its full type.
struct zMovePoint;

class zNPCGoalAlertArf : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertArf(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;

    // Begins at 1, while the puppy alert begins at 0, so a zero test does not recognise a newly
    // built goal here.
    int32_t stage = 1;
    float decisionTimer = -1.0f;
};

class zNPCGoalAttackArf : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalAttackArf(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void SetAttackMode(int32_t puppy, int32_t silent);
    int32_t LaunchBone();
    int32_t LaunchPuppy();

    // These are bits, so a silent puppy launch is 2 | 4 = 6. Zero names neither launch.
    uint32_t attackMode = 0;  // 1 bone, 2 puppy, 4 the puppy swims out silently
};

class zNPCGoalAttackArfMelee : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalAttackArfMelee(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void SwipeTest();
    void StreakUpdate();

    // The list has one filler per slot. If the array grows, the language fills the added slots
    // with zero, not 0xDEAD, so the list must grow with it.
    uint32_t streaks[4] = {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
};

class zNPCGoalTeleport : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalTeleport(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
};

class zNPCGoalAlertPuppy : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertPuppy(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;

    int32_t stage = 0;
};

class zNPCGoalDogLaunch : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalDogLaunch(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t CollReview(void*) override { return 0; }
    void ViciousAttack(const xVec3* start, const xVec3* target, zMovePoint* point, int32_t silent);
    void SilentSwimout(const xVec3* start, const xVec3* target, zMovePoint* point) {
        ViciousAttack(start, target, point, 1);
    }
    void PreCollide();
    // 1 once the flight is over.
    int32_t BallisticUpdate(float dt);
    void BubbleFlurry();

    // The bits are independent: 3 is a silent swim-out whose flight also meets the environment.
    uint32_t launchFlags = 0;  // 1 silent swim-out, 2 the flight meets the environment
    xVec3 launchStart{};
    xVec3 launchTarget{};
    xParabola flight{};
    // Negative from construction, so a goal that has launched nothing does not appear to have
    // flight time left.
    float flightLeft = -1.0f;
};

class zNPCGoalDogBark : public zNPCGoalRoboBase<zNPCGoalLoopAnim> {
public:
    explicit zNPCGoalDogBark(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

class zNPCGoalDogDash : public zNPCGoalRoboBase<zNPCGoalLoopAnim> {
public:
    explicit zNPCGoalDogDash(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

class zNPCGoalDogPounce : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalDogPounce(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t NPCMessage(NPCMsg* msg) override;
};
