// The oil robot's goals: it keeps to the corners of its arena facing the
// player and fires an oil shot every few seconds; blows it survives make it
// recoil.
#include "game/enemies/zNPCGoalSlick.h"

#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFaceRate = 3.0f * kPi;
constexpr uint16_t kStageNew = 0x2, kStageMore = 0x4;
constexpr uint32_t kCheatHarder = 0x800;

int32_t request(en_trantype* out, en_trantype kind, int32_t id) {
    *out = kind;
    return id;
}

float jitter25(float v) { return v + v * 0.25f * (xurand() - 0.5f); }

// The player's squared distance from the arena home against the larger of
// the attack radius and 1.5 arena radii; false also when detection is off.
bool attackLeashHolds(zNPCRobot* npc) {
    if (!npc->settings.allowDetect) return false;
    xEnt* p = zEntPlayer_Entity();
    if (!p || !p->model) return false;
    const float attack = npc->config ? npc->config->attackRadius : 0.0f;
    const float r = std::max(attack, 1.5f * npc->arena.Radius(1.0f));
    const xVec3 d = *xEntGetPos(p) - npc->arena.home;
    return d.dot(d) <= r * r;
}

}  // namespace

zNPCGoalAlertSlick::zNPCGoalAlertSlick(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertSlick::Enter(float dt, void* ctxt) {
    stage = 1;
    holdTimer = -1.0f;
    if (zNPCRobot* npc = Robot()) npc->VelStop();
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertSlick::Resume(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) npc->VelStop();
    infoFlags |= kStageNew;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalAlertSlick::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (ROBO_PlayerDown()) {
        if (auto* taunt = dynamic_cast<zNPCGoalLoopAnim*>(psyche->FindGoal(NPC_GOAL_TAUNT))) taunt->LoopCountSet(1000);
        return request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_TAUNT);
    }
    if (ROBO_PlayerHurt()) return request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_TAUNT);
    if (npc->SomethingWonderful() || !attackLeashHolds(npc)) return request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);

    const int32_t was = stage;
    const bool fresh = infoFlags & kStageNew;
    infoFlags &= uint16_t(~(kStageNew | kStageMore));
    const float radius = npc->arena.Radius(1.0f);
    const float fromHome = std::sqrt(npc->arena.DstSqFromHome(xEntGetPos(npc), nullptr));
    int32_t result = 0;
    bool requested = false;
    if (stage != 2 && fromHome > radius) {
        stage = 2;
        DoAutoAnim(NPC_GSPOT_STARTALT, 0);
    }
    switch (stage) {
    case 2: {
        xVec3 d = npc->arena.home - *xEntGetPos(npc);
        d.y = 0.0f;
        const float len = d.length();
        const xVec3 dir = len < 1.0f ? *NPCC_rightDir(npc) : d * (1.0f / len);
        npc->ThrottleAdjust(dt, 2.0f, -1.0f);
        npc->TurnToFace(dt, &dir, -1.0f);
        npc->ThrottleApply(dt, &dir, 0);
        if (fromHome < 0.5f * radius) stage = 1;
        break;
    }
    case 0:
        stage = 1;
        result = request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_NOTICE);
        requested = true;
        break;
    case 1:
        stage = 3;
        DoAutoAnim(NPC_GSPOT_RESUME, 0);
        npc->FacePlayer(dt, kFaceRate);
        npc->VelStop();
        break;
    case 3:
        if (holdTimer >= 0.0f || globals.hurtTimer > 0.0f) {
            holdTimer = std::max(-1.0f, holdTimer - dt);
            if (fresh) {
                DoAutoAnim(NPC_GSPOT_RESUME, 0);
                npc->VelStop();
                if (!npc->arena.IncludesPos(&corner, 0.0f, nullptr)) corner = *xEntGetPos(npc);
            }
            npc->FacePlayer(dt, kFaceRate);
            MoveToCorner(dt);
        } else {
            const float w = (zGameExtras_CheatFlags() & kCheatHarder) ? 3.0f : 5.0f;
            holdTimer = jitter25(w);
            result = request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_ATTACKSLICK);
            requested = true;
        }
        break;
    default:
        break;
    }
    if (stage != was) infoFlags |= kStageNew;
    if (requested) return result;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

void zNPCGoalAlertSlick::MoveToCorner(float dt) {
    zNPCRobot* npc = Robot();
    if (!npc->settings.allowChase || !npc->arena.IsReady() || !(npc->arena.Radius(1.0f) > 2.0f)) return;
    xVec3 d = corner - *xEntGetPos(npc);
    if (d.length() < 0.5f) {
        npc->CornerOfArena(&corner, -1.0f);
        d = corner - *xEntGetPos(npc);
    }
    const float d2 = d.dot(d);
    const float speed = ((holdTimer >= 0.0f && holdTimer < 1.0f) || d2 < 2.0f) ? 1.5f : 3.5f;
    npc->ThrottleAdjust(dt, speed, -1.0f);
    const float len = std::sqrt(d2);
    if (len > 0.00001f) {
        const xVec3 dir = d * (1.0f / len);
        npc->ThrottleApply(dt, &dir, 1);
    }
}

int32_t zNPCGoalAlertSlick::NPCMessage(NPCMsg* msg) {
    if (msg->msgid != NPC_MID_DAMAGE) return 0;
    if (psyche && (psyche->GIDInStack(NPC_GOAL_WOUND) || psyche->GIDOfPending() == NPC_GOAL_WOUND)) return 1;
    zNPCRobot* npc = Robot();
    if (!npc || npc->hitPoints <= 1 || msg->infotype != NPC_MDAT_DAMAGE) return 0;
    if (msg->dmgdata.kind != DMGTYP_SIDE && msg->dmgdata.kind != DMGTYP_HITBYTOSS) return 0;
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
        const int32_t w = npc->AnimCurStateID() == loopAnim ? npc->IsAttackFrame(-1.0f, 0) : 0;
        if (loopCount < shotsLeft) shotsLeft = loopCount;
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
