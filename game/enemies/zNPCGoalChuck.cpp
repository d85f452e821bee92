// The lobber's goals: the alert that waits facing the player, throws every
// few seconds and dashes away from a player who comes close, and the throw.
#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The cheat halves the wait. The caller passes the result through ROBO_Jitter, so it is a base
// value and not an exact period.
float throwInterval() { return (zGameExtras_CheatFlags() & 0x800) ? 2.0f : 4.0f; }

// Leaves out the square root, so the limit it is compared with must be squared too.
float flatDistSq(const xVec3& a, const xVec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

}  // namespace

zNPCGoalAlertChuck::zNPCGoalAlertChuck(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertChuck::Enter(float dt, void* ctxt) {
    stage = 0;
    if (zNPCRobot* npc = Robot()) npc->VelStop();
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertChuck::Resume(float dt, void* ctxt) {
    infoFlags |= 0x2;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

// Picks a dash along the line through the robot and its home, filling dashDir, dashLeft and stage
// together. A false return leaves all three as they were, so the caller can ignore the result.
bool zNPCGoalAlertChuck::ConsiderDash(zNPCRobot* npc) {
    xEnt* p = zEntPlayer_Entity();
    if (!p || !p->model) return false;
    const xVec3 me = *xEntGetPos(npc);
    const xVec3 home = npc->arena.home;
    const xVec3 pp = *xEntGetPos(p);
    xVec3 u{home.x - me.x, 0.0f, home.z - me.z};
    const float d = u.length();
    if (d > 0.00001f) u = u * (1.0f / d);
    const float r = npc->arena.Radius(1.0f);
    // The distance still free between the robot and the arena's edge, measured away from home.
    // Negative means it is already outside.
    const float room = r - d;
    if (room < 0.0f) {
        // Outside the arena: back in, to half a radius past the home.
        dashDir = u;
        dashLeft = d + 0.5f * r;
        stage = 5;
        return true;
    }
    // The distance that sets off a dash grows with the arena: a radius of 20 gives 5 and a radius
    // of 40 gives 10.
    const float near = std::max(5.0f, 0.25f * r);
    if (flatDistSq(pp, me) > near * near) return false;
    const float far = d + 0.8f * r;
    // Refuses only when both runs are short. With radius 8 and the robot 1 from home, room is 7
    // and far is 7.4, so it stays; with radius 10 and distance 5, far is 13 and a dash is allowed.
    if (room < 8.0f && far < 8.0f) return false;
    // On top of the home point there is no direction to it, so a side is picked at random.
    if (d <= 0.001f) u = *NPCC_rightDir(npc) * ((xrand() & 0x800000) ? 1.0f : -1.0f);
    const xVec3 a = home + u * far;
    const xVec3 b = home - u * (10.0f * room);
    // Stage 5 runs through home to the far side and stage 4 runs outward to the edge. With radius
    // 20 and the robot 6 from home, those runs are 22 and 14 units.
    if ((a - pp).length2() > (b - pp).length2()) {
        dashDir = u;
        dashLeft = far;
        stage = 5;
    } else {
        dashDir = u * -1.0f;
        dashLeft = room;
        stage = 4;
    }
    return true;
}

// Moves one step along dashDir and returns true when the dash is over. The caller changes the
// stage; this method only uses up dashLeft.
bool zNPCGoalAlertChuck::Dash(zNPCRobot* npc, float dt) {
    npc->ThrottleAdjust(dt, dashLeft < 0.5f ? 0.5f : 6.0f, -1.0f);
    xVec3 step = dashDir;
    // The step also leans toward the home's height, so a robot that has drifted up or down is
    // brought back level during the dash.
    step.y = npc->arena.home.y - xEntGetPos(npc)->y;
    const float l = step.length();
    // dashDir has unit length, so l is about 1 or more and the dash ends with roughly a unit to
    // go. A height gap ends it sooner: 3 units off gives l of about 3.16.
    if (dashLeft < l || l < 0.00001f) {
        dashLeft = -1.0f;
        return true;
    }
    const xVec3 u = step * (1.0f / l);
    npc->ThrottleApply(dt, &u, 1);
    dashLeft -= dt * npc->speed * (std::fabs(u.x) + std::fabs(u.z));
    return dashLeft < 0.0f;
}

int32_t zNPCGoalAlertChuck::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    // The lobber does not wait out the player's hurt time.
    if (int32_t g = ROBO_AlertPrelude(this, npc, trantype, GOAL_TRAN_PUSH, false, !ROBO_AttackLeash(npc))) return g;
    RoboStage s(infoFlags, stage);
    switch (stage) {
    case 0:
        stage = 1;
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_NOTICE;
    case 1:
        stage = 3;
        npc->FacePlayer(dt, 3.0f * kPi);
        npc->VelStop();
        break;
    case 3:
        if (s.isNew) DoAutoAnim(NPC_GSPOT_RESUME, 0);
        npc->FacePlayer(dt, 3.0f * kPi);
        // The wait counts down only in this stage. Once it has run out, the throw is still held
        // back while the player's hurt timer is running.
        if (throwWait < 0.0f && !(globals.hurtTimer > 0.0f)) {
            // Stage 6 is where the alert picks up after the throw, and it sets the next wait.
            stage = 6;
            *trantype = GOAL_TRAN_PUSH;
            return NPC_GOAL_ATTACKCHUCK;
        }
        throwWait = std::max(throwWait - dt, -1.0f);
        // A dash changes stage itself, so it takes over on the next Process and the return value
        // is not needed.
        if (npc->settings.allowChase) ConsiderDash(npc);
        break;
    case 4:
    case 5:
        npc->FacePlayer(dt, 3.0f * kPi);
        if (Dash(npc, dt)) {
            stage = 3;
            // Ends the wait, so the robot throws right after a dash unless the player is hurt.
            throwWait = -1.0f;
        }
        break;
    case 6:
        npc->FacePlayer(dt, 3.0f * kPi);
        npc->VelStop();
        throwWait = ROBO_Jitter(throwInterval());
        stage = 3;
        break;
    default: break;
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

zNPCGoalAttackChuck::zNPCGoalAttackChuck(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) { SetFlags(2); }

int32_t zNPCGoalAttackChuck::Enter(float dt, void* ctxt) {
    // Holds the attack frame number still to be thrown; Process launches when IsAttackFrame
    // reports the same number.
    nextThrow = 1;
    if (zNPCRobot* npc = Robot()) {
        npc->ModelAtomicHide(1, nullptr);
        npc->SndPlayRandom(NPC_STYP_WEPLAUNCH);
    }
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalAttackChuck::Exit(float dt, void* ctxt) {
    // Hides the held object again in case the goal ends after it was shown but before it was
    // thrown.
    if (zNPCRobot* npc = Robot()) npc->ModelAtomicHide(1, nullptr);
    return zNPCGoalPushAnim::Exit(dt, ctxt);
}

int32_t zNPCGoalAttackChuck::Throw(zNPCRobot* npc) {
    npc->SndPlayRandom(NPC_STYP_ATTACK);
    // In the order the base declares: kind, speed, least range, vertex,
    // longest lead, aim height.
    return npc->LaunchProjectile(NPC_HAZ_CHUCKBOMB, 15.0f, 3.0f, NPC_MDLVERT_ATTACK, 4.0f, 0.0f);
}

int32_t zNPCGoalAttackChuck::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCRobot* npc = Robot()) {
        npc->VelStop();
        npc->FacePlayer(dt, 3.0f * kPi);
        // The object appears after 0.2 of animation time, and only until the first launch has
        // moved nextThrow on.
        if (npc->AnimTimeCurrent() > 0.2f && nextThrow == 1) npc->ModelAtomicShow(1, nullptr);
        // The number advances only if the launch succeeded, so a refused launch is tried again
        // while the frame still matches. After a success nextThrow is 2, and the same frame cannot
        // launch twice.
        if (npc->IsAttackFrame(-1.0f, 0) == nextThrow && Throw(npc)) {
            ++nextThrow;
            npc->ModelAtomicHide(1, nullptr);
        }
    }
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}
