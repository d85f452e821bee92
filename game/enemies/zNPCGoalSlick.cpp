// The oil robot's goals: it keeps to the corners of its arena facing the
// player and fires an oil shot every few seconds; blows it survives make it
// recoil.
#include "game/enemies/zNPCGoalSlick.h"

#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFaceRate = 3.0f * kPi;
// Raised in infoFlags by Resume and NPCMessage so that stage 3 counts as new again, although its
// number has not changed.
constexpr uint16_t kStageNew = 0x2;
constexpr uint32_t kCheatHarder = 0x800;

}  // namespace

zNPCGoalAlertSlick::zNPCGoalAlertSlick(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertSlick::Enter(float dt, void* ctxt) {
    stage = 1;
    // A spent timer lets stage 3 fire on its first pass, unless globals.hurtTimer is still
    // running.
    holdTimer = -1.0f;
    if (zNPCRobot* npc = Robot()) npc->VelStop();
    return zNPCGoalCommon::Enter(dt, ctxt);
}

// Stage and holdTimer are left alone, so the wait loaded before the attack was pushed runs on from
// here.
int32_t zNPCGoalAlertSlick::Resume(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) npc->VelStop();
    infoFlags |= kStageNew;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalAlertSlick::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    // A goal returned by the prelude ends the pass before any stage runs.
    if (int32_t g = ROBO_AlertPrelude(this, npc, trantype, GOAL_TRAN_PUSH, true, !ROBO_AttackLeash(npc))) return g;

    int32_t result = 0;  // the goal asked for, 0 for none
    RoboStage st(infoFlags, stage);
    const float radius = npc->arena.Radius(1.0f);
    const float fromHome = std::sqrt(npc->arena.DstSqFromHome(xEntGetPos(npc), nullptr));
    // The two limits differ so the robot does not dither at the edge: with a radius of 10 it turns
    // back beyond 10 and keeps heading home until it is within 5.
    if (stage != 2 && fromHome > radius) {
        stage = 2;
        DoAutoAnim(NPC_GSPOT_STARTALT, 0);
    }
    switch (stage) {
    case 2: {
        xVec3 d = npc->arena.home - *xEntGetPos(npc);
        d.y = 0.0f;
        const float len = d.length();
        // Closer than 1 to home the offset is too short to give a steady heading, so the robot's
        // right direction stands in and the division is skipped.
        const xVec3 dir = len < 1.0f ? *NPCC_rightDir(npc) : d * (1.0f / len);
        npc->ThrottleAdjust(dt, 2.0f, -1.0f);
        npc->TurnToFace(dt, &dir, -1.0f);
        npc->ThrottleApply(dt, &dir, 0);
        if (fromHome < 0.5f * radius) stage = 1;
        break;
    }
    case 0:
        stage = 1;
        result = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_NOTICE);
        break;
    case 1:
        stage = 3;
        DoAutoAnim(NPC_GSPOT_RESUME, 0);
        npc->FacePlayer(dt, kFaceRate);
        npc->VelStop();
        break;
    case 3:
        // The corner is held while either timer runs, so no shot is fired at a player who was just
        // hurt, even once holdTimer is spent.
        if (holdTimer >= 0.0f || globals.hurtTimer > 0.0f) {
            holdTimer = std::max(-1.0f, holdTimer - dt);
            if (st.isNew) {
                DoAutoAnim(NPC_GSPOT_RESUME, 0);
                npc->VelStop();
                // A corner outside the arena, such as one left from earlier, is replaced by the
                // spot the robot stands on.
                if (!npc->arena.IncludesPos(&corner, 0.0f, nullptr)) corner = *xEntGetPos(npc);
            }
            npc->FacePlayer(dt, kFaceRate);
            ROBO_MoveCorner(npc, dt, &corner, holdTimer, {.flatNear = false, .exactRoot = true});
        } else {
            const float w = (zGameExtras_CheatFlags() & kCheatHarder) ? 3.0f : 5.0f;
            // Loaded before the push, so the next wait is in place when the attack hands control
            // back.
            holdTimer = ROBO_JitterEighth(w);
            result = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_ATTACKSLICK);
        }
        break;
    default:
        break;
    }
    if (result) return result;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalAlertSlick::NPCMessage(NPCMsg* msg) {
    if (msg->msgid != NPC_MID_DAMAGE) return 0;
    // With a recoil stacked or pending, further damage messages are answered with 1, which keeps a
    // second wound goal from being pushed.
    if (psyche && (psyche->GIDInStack(NPC_GOAL_WOUND) || psyche->GIDOfPending() == NPC_GOAL_WOUND)) return 1;
    zNPCRobot* npc = Robot();
    if (!npc || npc->hitPoints <= 1 || msg->infotype != NPC_MDAT_DAMAGE) return 0;
    if (msg->dmgdata.kind != DMGTYP_SIDE && msg->dmgdata.kind != DMGTYP_HITBYTOSS) return 0;
    // After the recoil the robot goes straight back to holding its corner; holdTimer keeps its
    // value, so a blow does not reset the wait.
    stage = 3;
    infoFlags |= kStageNew;
    if (psyche) psyche->GoalPush(NPC_GOAL_WOUND, 0);
    return 1;
}

zNPCGoalAttackSlick::zNPCGoalAttackSlick(int32_t id) : zNPCGoalRoboBase<zNPCGoalLoopAnim>(id) { SetFlags(6); }

int32_t zNPCGoalAttackSlick::Enter(float dt, void* ctxt) {
    shotsLeft = 1;
    LoopCountSet(1);
    if (zNPCRobot* npc = Robot()) npc->SndPlayRandom(NPC_STYP_ATTACK);
    return zNPCGoalLoopAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalAttackSlick::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCRobot* npc = Robot()) {
        npc->FacePlayer(dt, kFaceRate);
        npc->ThrottleAdjust(dt, 0.0f, -1.0f);
        npc->ThrottleApply(dt, NPCC_faceDir(npc), 0);
        // Attack frames count only while the goal's own loop animation is playing, not during a
        // blend from another state.
        const int32_t w = npc->AnimCurStateID() == loopAnim ? npc->IsAttackFrame(-1.0f, 0) : 0;
        if (loopCount < shotsLeft) shotsLeft = loopCount;
        // One shot per loop: with both counts at 1 the first attack frame fires and drops
        // shotsLeft to 0, so later frames of the same window do nothing.
        if (w != 0 && shotsLeft != 0 && shotsLeft == loopCount) {
            FireOne();
            --shotsLeft;
        }
    }
    return zNPCGoalLoopAnim::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalAttackSlick::FireOne() {
    zNPCRobot* npc = Robot();
    return npc ? npc->LaunchProjectile(NPC_HAZ_OILBUBBLE, 9.0f, 4.0f, 1, 4.0f, 0.1f) : 0;
}
