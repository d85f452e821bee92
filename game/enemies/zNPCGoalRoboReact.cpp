// The robot goals no single kind owns: notice, taunt, evade, go home, the
// generic alert, chase and the close-quarters strike.
#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"

namespace {

// Runs the robots' general reactions, in which a goal steers the robot for the frame and then
// either asks for a transition or falls through to its base class. Turning to the player and
// braking go through two common helpers. The alert goal is the hub: it picks the taunt's loop
// count before pushing that goal, and drops to idle when its arena is not ready. The strike goal
// instead rides on its animation and deals damage from the attack frames.
constexpr float kPi = 3.14159265358979f;

// Turns toward the player unless the player stands within a unit.
void faceThePlayer(zNPCRobot* npc, float dt, float rate) {
    xEnt* p = zEntPlayer_Entity();
    if (!p || !p->model) return;
    xVec3 d = *xEntGetPos(p) - *xEntGetPos(npc);
    d.y = 0.0f;
    const float sq = d.dot(d);
    // Height is already removed, so this is distance on the ground. The test also keeps the
    // division below away from zero.
    if (sq > 1.0f) {
        d = d * (1.0f / std::sqrt(sq));
        npc->TurnToFace(dt, &d, rate);
    }
}

// Slows toward a stop along the facing direction.
void coast(zNPCRobot* npc, float dt, float accel) {
    // The target speed is zero, but the throttle is still applied along the facing, so the robot
    // slides to rest instead of halting at once.
    npc->ThrottleAdjust(dt, 0.0f, accel);
    npc->ThrottleApply(dt, NPCC_faceDir(npc), 0);
}

// The battle every alert robot joins; joining carries no behaviour.
struct BattleData {
    int32_t members;
} g_GlobalBattleData;

}  // namespace

zNPCGoalNotice::zNPCGoalNotice(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) { SetFlags(2); }

int32_t zNPCGoalNotice::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCRobot* npc = Robot()) {
        faceThePlayer(npc, dt, 4.0f * kPi);
        npc->VelStop();
    }
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}

zNPCGoalTaunt::zNPCGoalTaunt(int32_t id) : zNPCGoalRoboBase<zNPCGoalLoopAnim>(id) { SetFlags(2); }

int32_t zNPCGoalTaunt::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) npc->SndPlayRandom(NPC_STYP_LAUGH);
    return zNPCGoalLoopAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalTaunt::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCRobot* npc = Robot()) {
        npc->VelStop();
        // A 3 second animation gives a threshold of 1.5 seconds, and a 0.6 second one is held up
        // to 0.5. While the hurt timer is above it, a loop count that has run below 1 is put back
        // to 1, so the taunt goes on.
        const float t = std::max(0.5f, 0.5f * npc->AnimDuration(nullptr));
        if (globals.hurtTimer > t && loopCount < 1) loopCount = 1;
        faceThePlayer(npc, dt, -1.0f);
    }
    return zNPCGoalLoopAnim::Process(trantype, dt, ctxt, scene);
}

zNPCGoalEvade::zNPCGoalEvade(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(2); }

int32_t zNPCGoalEvade::Enter(float dt, void* ctxt) { return zNPCGoalCommon::Enter(dt, ctxt); }

int32_t zNPCGoalEvade::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    // The goal gives up its place once the brain's timer 0 passes 5 seconds; until then the robot
    // faces the player and brakes.
    if (psyche && psyche->TimerGet(0) > 5.0f) return ROBO_Request(trantype, GOAL_TRAN_POP, 1);
    if (zNPCRobot* npc = Robot()) {
        faceThePlayer(npc, dt, -1.0f);
        coast(npc, dt, -1.0f);
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

zNPCGoalGoHome::zNPCGoalGoHome(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(2); }

int32_t zNPCGoalGoHome::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    xVec3 v = npc->arena.home - *xEntGetPos(npc);
    // A robot under gravity cannot choose its height, so only its ground distance from home
    // counts.
    if (npc->moveFlags & NPC_MOVE_GRAVITY) v.y = 0.0f;
    const float r = npc->arena.Radius(1.0f);
    // The left side is squared: with an arena radius of 10 the limit is 3, so braking starts about
    // 1.73 units from home.
    if (v.dot(v) < 0.3f * r) {
        coast(npc, dt, -1.0f);
        // Arrival takes two conditions, being near home and having slowed below 0.5. Between them
        // the goal returns 0 and keeps braking, so it does not pop at full speed.
        if (npc->speed < 0.5f) return ROBO_Request(trantype, GOAL_TRAN_POP, 1);
        return 0;
    }
    v = v * (1.0f / v.length());
    npc->TurnToFace(dt, &v, -1.0f);
    npc->ThrottleAdjust(dt, 5.0f, -1.0f);
    npc->ThrottleApply(dt, &v, 0);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

zNPCGoalAlert::zNPCGoalAlert(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) {
    SetFlags(12);
    AddFlags(XGOAL_EVALRULES);
    // The start animation is requested by hand in Process, under userFlag, so automatic animation
    // is turned off here.
    NoAutoAnim();
}

int32_t zNPCGoalAlert::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        // The sighting is reported only when the robot may detect and a ready arena holds the
        // player; the alert sound plays either way.
        if (npc->settings.allowDetect && npc->arena.IsReady() && npc->arena.IncludesPlayer(0.0f, nullptr))
            npc->ISeePlayer();
        npc->SndPlayRandom(NPC_STYP_ALERT);
    }
    ++g_GlobalBattleData.members;
    userFlag = 1;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlert::Exit(float dt, void* ctxt) {
    // The guard keeps the count from going below zero if an Exit comes without a matching Enter.
    if (g_GlobalBattleData.members > 0) --g_GlobalBattleData.members;
    userFlag = 1;
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalAlert::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (ROBO_PlayerDown() || ROBO_PlayerHurt()) {
        if (auto* taunt = dynamic_cast<zNPCGoalLoopAnim*>(psyche->FindGoal(NPC_GOAL_TAUNT));
            taunt && taunt->GetID() == NPC_GOAL_TAUNT) {
            // The count must be set before the push: 1000 loops for a player who is down, a single
            // one for a hurt player. If the brain holds no taunt goal, the alert carries on with
            // its normal frame.
            taunt->LoopCountSet(ROBO_PlayerDown() ? 1000 : 1);
            return ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_TAUNT);
        }
    }
    if (npc->SomethingWonderful() || !npc->arena.IsReady()) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);
    // Raised by Enter and Exit and lowered here, so the start animation is asked for once per
    // stay. A frame that leaves for the taunt or idle returns earlier and keeps the request
    // pending.
    if (userFlag) {
        DoAutoAnim(NPC_GSPOT_START, 0);
        userFlag = 0;
    }
    faceThePlayer(npc, dt, -1.0f);
    coast(npc, dt, -1.0f);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

zNPCGoalChase::zNPCGoalChase(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(2); }

int32_t zNPCGoalChase::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    xVec3 v = *xEntGetPos(npc) - npc->arena.home;
    if (npc->moveFlags & NPC_MOVE_GRAVITY) v.y = 0.0f;
    const float d2 = v.dot(v);
    if (chaseFlags & 1) {
        if (d2 > 3.0f) chaseFlags &= ~1u;
        v = v * -1.0f;
    } else if (d2 < 1.0f) {
        chaseFlags |= 1;
    }
    const float len = v.length();
    // Exactly at home the offset has no direction, so the facing is used instead of dividing by
    // zero.
    xVec3 dir = len > 0.00001f ? v * (1.0f / len) : *NPCC_faceDir(npc);
    npc->TurnToFace(dt, &dir, -1.0f);
    // The run is at twice the configured move speed, or at 2 when there is no configuration.
    npc->ThrottleAdjust(dt, 2.0f * (npc->config ? npc->config->moveSpeed : 1.0f), -1.0f);
    npc->ThrottleApply(dt, &dir, 0);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

zNPCGoalAttackCQC::zNPCGoalAttackCQC(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) { SetFlags(2); }

int32_t zNPCGoalAttackCQC::Enter(float dt, void* ctxt) {
    // Clearing the bits arms a new strike; left set from the last one, they would block the hit
    // test in Process.
    hitFlags = 0;
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalAttackCQC::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCRobot* npc = Robot()) {
        coast(npc, dt, 10.0f);
        // The hit test runs only in the attack animation, on its attack frames, and while the
        // strike has not yet landed.
        if (npc->AnimCurStateID() == g_hash_roboanim[ROBO_ANIM_ATTACK01] && npc->IsAttackFrame(-1.0f, 0) == 1 &&
            (hitFlags & 3) != 3) {
            xVec3 at{};
            if (npc->GetVertPos(NPC_MDLVERT_ATTACK, &at)) {
                xBound b{};
                b.type = k_XBOUNDTYPE_SPHERE;
                b.sph.center = at;
                // The sphere sits on the attack vertex of the model; without a configuration its
                // radius is zero.
                b.sph.r = npc->config ? npc->config->attackSize : 0.0f;
                xCollis hit{};
                if (NPCC_chk_hitPlyr(&b, &hit)) {
                    zEntPlayer_DamageNPCKnockBack(&npc->base, 1, xEntGetPos(npc));
                    // Both bits go up together, so the remaining attack frames of this swing
                    // cannot hurt the player again.
                    hitFlags |= 3;
                }
            }
        }
    }
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}
