#pragma once
// The goals of the hammer, sauce sprayer, glove, storm robot, lobber and
// chomper: each kind's alert goal (its fight's state machine) and its
// attack.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/enemies/zNPCGoalRobo.h"

class zNPCRobot;

// The goal ids of the kinds.
inline constexpr int32_t NPC_GOAL_ALERTVOSHVOSH = zNPCGoalRoboId(':');
inline constexpr int32_t NPC_GOAL_ALERTGLOVE = zNPCGoalRoboId(';');
inline constexpr int32_t NPC_GOAL_ALERTMONSOON = zNPCGoalRoboId('<');
inline constexpr int32_t NPC_GOAL_ALERTCHUCK = zNPCGoalRoboId('@');
inline constexpr int32_t NPC_GOAL_ATTACKCHOMPER = zNPCGoalRoboId('F');
inline constexpr int32_t NPC_GOAL_ATTACKHAMMER = zNPCGoalRoboId('G');
inline constexpr int32_t NPC_GOAL_ATTACKVOSHVOSH = zNPCGoalRoboId('H');
inline constexpr int32_t NPC_GOAL_ATTACKMONSOON = zNPCGoalRoboId('I');
inline constexpr int32_t NPC_GOAL_ATTACKCHUCK = zNPCGoalRoboId('L');

// The stun and carry animations the hammer and the glove share (0: not one
// of those goals, or no animation at that spot).
uint32_t ROBO_CarryAnimPick(int32_t goalId, int32_t spot);
bool ROBO_IsCarryGoal(int32_t goalId);

// The opening tests of an alert goal: the player down (a taunt of 1000
// loops) or, when hurtToo, hurt, ask for the taunt by kind; something
// wonderful or a failed leash SETs the idle. 0 when none fires.
int32_t ROBO_AlertPrelude(xGoal* goal, zNPCRobot* npc, en_trantype* trantype, en_trantype kind, bool hurtToo,
                          bool leashFails);
// False when the player is beyond the larger of the attack radius and 1.5
// arena radii from the arena's home, or the robot does not detect.
bool ROBO_AttackLeash(zNPCRobot* npc);
// Turns toward the direction at the rate (-1 the NPC's) and moves along
// the heading it then has, at the speed and acceleration (-1 the NPC's).
void ROBO_Steer(zNPCRobot* npc, float dt, const xVec3* dir, float speed, float accel, float turnRate);

// How a kind measures its run at a corner: nearness on the ground or in
// space, and the heading's length by the console's root estimate or the
// exact root.
struct RoboCornerWays {
    bool flatNear;
    bool exactRoot;
};
// Runs at the corner (taking the next corner of the arena within half a
// unit of it), slowly in the hold's last second or nearer than the root of
// 2. Nothing when the robot may not chase or its arena is unready or small.
void ROBO_MoveCorner(zNPCRobot* npc, float dt, xVec3* corner, float holdTimer, RoboCornerWays ways);

// A goal's stage word: the change flag of the common goal's info flags
// tells the next frame that the stage is new.
struct RoboStage {
    RoboStage(uint16_t& info, int32_t& stage);
    ~RoboStage();
    bool isNew;
    uint16_t& info;
    int32_t& stage;
    int32_t before;
};

class zNPCGoalAlertHammer : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertHammer(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    bool PlayerInSpot(zNPCRobot* npc);
    void ChaseWithLead(zNPCRobot* npc, float dt);
    void BackOff(zNPCRobot* npc, float dt);
    uint32_t spare = 0;
    int32_t stage = 0;
    float stageTimer = 0.0f;
};

class zNPCGoalAttackHammer : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalAttackHammer(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    // True when the head's bound touched the player and the hit was taken.
    bool DirectHit(zNPCRobot* npc, const xVec3* head);
    // True when the blow's shock wave hurt the player.
    bool ShockWave(zNPCRobot* npc, const xVec3* head);
    void StreakFeed(zNPCRobot* npc, const xVec3* at);
    uint32_t hitFlags = 0;  // 1 and 2 the player was hit, 4 the wave struck, 8 its rumble was given
    xVec3 headPrev{};
    xVec3 headOlder{};
    uint32_t streak[2] = {0xDEAD, 0xDEAD};
};

class zNPCGoalAlertVoshVosh : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertVoshVosh(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    int32_t VolleyUpdate(zNPCRobot* npc, en_trantype* trantype, float dt);
    int32_t stage = 1;
    int32_t volleyStage = 0;
    float volleyTimer = 0.0f;
};

class zNPCGoalAttackVoshVosh : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalAttackVoshVosh(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    void TakeAim(zNPCRobot* npc);
    // Shot n of the volley (1 to 3); false when no hazard was free.
    bool ShootBlob(zNPCRobot* npc, int32_t n);
    uint32_t aimFlags = 0;
    int32_t nextShot = 1;
    xVec3 aimPoint{};
};

class zNPCGoalAlertGlove : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertGlove(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Suspend(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t CollReview(void* ctxt) override;
    void CalcAttackVector(zNPCRobot* npc);
    // True when a hand hit the player.
    bool CheckHands(zNPCRobot* npc);
    void Whirlwind(zNPCRobot* npc);
    void Turbulence(zNPCRobot* npc);
    float chargeTime = 0.0f;
    float handDelay = 1.0f;
    xVec3 startPoint{};
    xVec3 targetPoint{};
    xVec3 attackDir{};
    float attackDist = 0.0f;
    int32_t returning = 0;
    int32_t effectCountdown = 0;
};

class zNPCGoalAlertMonsoon : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertMonsoon(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void MoveCorner(zNPCRobot* npc, float dt);
    uint32_t spare = 0;
    int32_t stage = 0;
    float holdTimer = 0.0f;
    xVec3 corner{};
};

class zNPCGoalAttackMonsoon : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalAttackMonsoon(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t SpitCloud(zNPCRobot* npc);
    int32_t cloudsSpat = 0;
};

class zNPCGoalAlertChuck : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertChuck(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    // Starts a dash when the player is close (stage 4 or 5); false when none.
    bool ConsiderDash(zNPCRobot* npc);
    // True when the dash ended.
    bool Dash(zNPCRobot* npc, float dt);
    int32_t stage = 0;
    float throwWait = 0.0f;
    xVec3 dashDir{};
    float dashLeft = 0.0f;
};

class zNPCGoalAttackChuck : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalAttackChuck(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t Throw(zNPCRobot* npc);
    int32_t nextThrow = 1;
};

class zNPCGoalAlertChomper : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertChomper(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    bool PlayerInSpot(zNPCRobot* npc);
    // False when the arena is too small or every point is too near.
    bool ChooseEvadePoint(zNPCRobot* npc);
    int32_t stage = 0;
    xVec3 evadePoint{};
    float evadeTime = -1.0f;
};

class zNPCGoalAttackChomper : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalAttackChomper(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    // Eight breath particles from the mouth; the number emitted.
    int32_t Breath(zNPCRobot* npc);
};
