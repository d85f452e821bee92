#pragma once
// The robot goals: their ids ("NGR" and an index character from '0' to
// 'k'), their classes, the creator the goal registry calls for them, the
// hub gallery's robot counters a robot's death marks, and the generic
// reactions and the damage, death and respawn goals every robot holds.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/npc/zNPCGoalStd.h"

class zNPCRobot;
struct xBase;
struct NPCDamageInfo;
struct NPCRespawnInfo;
struct NPCStunInfo;

constexpr int32_t zNPCGoalRoboId(char index) {
    return int32_t((uint32_t('N') << 24) | (uint32_t('G') << 16) | (uint32_t('R') << 8) | uint32_t(uint8_t(index)));
}
inline constexpr int32_t NPC_GOAL_NOTICE = zNPCGoalRoboId('0');
inline constexpr int32_t NPC_GOAL_TAUNT = zNPCGoalRoboId('1');
inline constexpr int32_t NPC_GOAL_EVADE = zNPCGoalRoboId('2');
inline constexpr int32_t NPC_GOAL_GOHOME = zNPCGoalRoboId('3');
inline constexpr int32_t NPC_GOAL_ALERT = zNPCGoalRoboId('4');
inline constexpr int32_t NPC_GOAL_ALERTFODDER = zNPCGoalRoboId('5');
inline constexpr int32_t NPC_GOAL_ALERTFODBOMB = zNPCGoalRoboId('6');
inline constexpr int32_t NPC_GOAL_ALERTFODBZZT = zNPCGoalRoboId('7');
inline constexpr int32_t NPC_GOAL_ALERTCHOMPER = zNPCGoalRoboId('8');
inline constexpr int32_t NPC_GOAL_ALERTHAMMER = zNPCGoalRoboId('9');
inline constexpr int32_t NPC_GOAL_CHASE = zNPCGoalRoboId('C');
inline constexpr int32_t NPC_GOAL_ATTACKCQC = zNPCGoalRoboId('D');
inline constexpr int32_t NPC_GOAL_ATTACKFODDER = zNPCGoalRoboId('E');
inline constexpr int32_t NPC_GOAL_DEFLATE = zNPCGoalRoboId('N');
inline constexpr int32_t NPC_GOAL_LASSOBASE = zNPCGoalRoboId(']');
inline constexpr int32_t NPC_GOAL_LASSOGRAB = zNPCGoalRoboId('^');
inline constexpr int32_t NPC_GOAL_LASSOTHROW = zNPCGoalRoboId('_');
inline constexpr int32_t NPC_GOAL_EVILORL = zNPCGoalRoboId(0x60);  // stun entry
inline constexpr int32_t NPC_GOAL_STUNNED = zNPCGoalRoboId('a');
inline constexpr int32_t NPC_GOAL_ORLCARRY = zNPCGoalRoboId('b');
inline constexpr int32_t NPC_GOAL_ORLTHROW = zNPCGoalRoboId('c');
inline constexpr int32_t NPC_GOAL_DAMAGE = zNPCGoalRoboId('d');
inline constexpr int32_t NPC_GOAL_KNOCK = zNPCGoalRoboId('e');
inline constexpr int32_t NPC_GOAL_NOCLASS_F = zNPCGoalRoboId('f');
inline constexpr int32_t NPC_GOAL_BASHED = zNPCGoalRoboId('g');
inline constexpr int32_t NPC_GOAL_NOCLASS_H = zNPCGoalRoboId('h');
inline constexpr int32_t NPC_GOAL_WOUND = zNPCGoalRoboId('i');
inline constexpr int32_t NPC_GOAL_AFTERLIFE = zNPCGoalRoboId('j');
inline constexpr int32_t NPC_GOAL_RESPAWN = zNPCGoalRoboId('k');

// The gallery: robot type to counter index, ended by a row of type 0.
struct RoboCounterRow {
    int32_t type;
    int32_t index;
};
extern const RoboCounterRow g_map_policeCounter[17];
inline constexpr int32_t kPoliceLineup = 15;
extern xBase* g_cntr_policeLineup[kPoliceLineup];
// The name of counter n (1 to 15) into out (at least 22 bytes).
void ROBO_GalleryCounterName(int32_t n, char* out);
void ROBO_PrepGalleryCounters();
int32_t RoboToCntrIdx(int32_t type);
void CollectBountyOnRobot(int32_t type);

// Player state the goals read.
bool ROBO_PlayerDown();
bool ROBO_PlayerHurt();

// A goal's step asking for another goal: the kind of transition into
// trantype, the goal returned.
inline int32_t ROBO_Request(en_trantype* trantype, en_trantype kind, int32_t goal) {
    *trantype = kind;
    return goal;
}
// v give or take an eighth.
float ROBO_JitterEighth(float v);

// This frame's collision of a robot flung about (thrown, knocked, wounded):
// whether it is on the floor, the depenetration summed over what it hit, and
// how many of the hits hurt (a live damaging surface or goo). Every NPC it
// hit is damaged as hit by a toss, along the hit at the robot's speed.
struct RoboFlungReview {
    bool floor = false;
    xVec3 sum{};
    int32_t summed = 0;
    int32_t hazards = 0;
};
RoboFlungReview ROBO_ReviewFlung(zNPCRobot* npc);

// Every robot goal starts from this base: it knows its robot.
template <class Base>
class zNPCGoalRoboBase : public Base {
public:
    explicit zNPCGoalRoboBase(int32_t id) : Base(id) {}
    zNPCRobot* Robot() const;
};

class zNPCGoalNotice : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalNotice(int32_t id);
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

class zNPCGoalTaunt : public zNPCGoalRoboBase<zNPCGoalLoopAnim> {
public:
    explicit zNPCGoalTaunt(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

class zNPCGoalEvade : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalEvade(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

class zNPCGoalGoHome : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalGoHome(int32_t id);
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

class zNPCGoalAlert : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlert(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

class zNPCGoalChase : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalChase(int32_t id);
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    uint32_t chaseFlags = 0;  // 1 heading inward
};

class zNPCGoalAttackCQC : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalAttackCQC(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    uint32_t hitFlags = 0;
};

// Damage info given
inline constexpr uint16_t NPC_GINFO_GIVEN = 0x10;

class zNPCGoalDamage : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalDamage(int32_t id);
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    int32_t InputInfo(const NPCDamageInfo* info);
    int32_t route = 0;  // 1 die now, 2 knock, 4 bash
};

class zNPCGoalKnock : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalKnock(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t CollReview(void* ctxt) override;
    int32_t InputInfo(const NPCDamageInfo* info);
    uint32_t knockFlags = 0;  // 1 on the floor this frame, 2 bounced, 4 gravity was on
    xVec3 hitSource{};
    int32_t floorFrames = 0;
    uint32_t streak = 0xDEAD;
};

class zNPCGoalBashed : public zNPCGoalRoboBase<zNPCGoalLoopAnim> {
public:
    explicit zNPCGoalBashed(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

// Wounded but alive: the robot slides back from the blow, the kinds that
// survive a hit.
class zNPCGoalWound : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalWound(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t CollReview(void* ctxt) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    xVec3 slideDir{};
    uint32_t woundFlags = 0;  // 1 on the floor, 2 bounced, 8 landed in a hazard
};

class zNPCGoalAfterlife : public zNPCGoalRoboBase<zNPCGoalDead> {
public:
    explicit zNPCGoalAfterlife(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    void DieTheGoodDeath();
    uint32_t flagsAtEnter = 0;
};

class zNPCGoalRespawn : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalRespawn(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t InputInfo(const NPCRespawnInfo* info);
    // The bits fly from the spawner's hatch; their flight time, -1 none.
    float LaunchBits();
    void AppearEffect(float dt);
    void KickFromTheNest();
    float appearCountdown = 0.0f;
    float launchWait = -1.0f;
    int32_t waveCount = 0;
    xVec3 respawnPos{};
};

// The stun, carry and lasso goals and the fodder family's goals have
// headers of their own (zNPCGoalRoboStun.h, zNPCGoalFodder.h).
