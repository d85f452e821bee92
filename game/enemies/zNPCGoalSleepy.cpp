/*
 * Runs the alert as a three-stage loop stepped by Process: push the notice goal, knock the player
 * back until the player is down, then push a long taunt and start over. Enter and Exit bracket it,
 * showing and hiding atomic 1 and starting and stopping the hit sound. The stage is a field, so it
 * survives the goals pushed on top, and a blow accepted by NPCMessage sends the loop back to the
 * notice.
 */
#include "game/enemies/zNPCGoalSleepy.h"

#include <algorithm>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "game/enemies/zNPCTypeSleepy.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/player/zEntPlayer.h"
#include "game/worldobj/zEntTeleportBox.h"

namespace {
constexpr float kPi = 3.14159265358979f;
}

zNPCGoalAlertSleepy::zNPCGoalAlertSleepy(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertSleepy::Enter(float dt, void* ctxt) {
    alertFlags = 0;
    stage = 0;
    if (zNPCRobot* npc = Robot()) {
        npc->VelStop();
        npc->ModelAtomicShow(1, nullptr);
        zNPC_SNDPlay3D(NPC_SND_SLEEPY_HIT, npc);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertSleepy::Exit(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) npc->ModelAtomicHide(1, nullptr);
    zNPC_SNDStop(NPC_SND_SLEEPY_HIT);
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalAlertSleepy::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    const float r = npc->config ? npc->config->detectRadius : 5.0f;
    // The teleport box ends the alert at once. Distance counts only while wakeTimer is below zero,
    // so the 0.3 loaded in stage 1 is a grace period. Both sides are squared: without a config the
    // limit of 5 is compared as 25.
    if (zEntTeleportBox_playerIn() || (wakeTimer < 0.0f && npc->XZDstSqToPlayer(nullptr, nullptr) > r * r)) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_IDLE;
    }
    const int32_t was = stage;
    int32_t want = 0;
    switch (stage) {
    case 0:
        stage = 1;
        *trantype = GOAL_TRAN_PUSH;
        want = NPC_GOAL_NOTICE;
        break;
    case 1: {
        if (stageChanged) {
            wakeTimer = 0.3f;
            stageChanged = false;
        }
        zEntPlayer_DamageNPCKnockBack(&npc->base, 1, xEntGetPos(npc));
        npc->SndPlayRandom(NPC_STYP_ATTACK);
        npc->FacePlayer(dt, 3.0f * kPi);
        wakeTimer = std::max(wakeTimer - dt, -1.0f);
        zEntPlayer_DamageNPCKnockBack(&npc->base, 1, xEntGetPos(npc));
        // Waiting for the animation's last step lets the current attack play out before the taunt
        // replaces it.
        if (wakeTimer < 0.0f && npc->AnimTimeRemain(nullptr) <= dt && ROBO_PlayerDown()) {
            stage = 2;
            alertFlags |= 1 | 2;
        }
        break;
    }
    case 2:
        stage = 0;
        if (auto* taunt = dynamic_cast<zNPCGoalLoopAnim*>(psyche->FindGoal(NPC_GOAL_TAUNT));
            taunt && taunt->GetID() == NPC_GOAL_TAUNT) {
            taunt->LoopCountSet(1000);
            *trantype = GOAL_TRAN_PUSH;
            want = NPC_GOAL_TAUNT;
        }
        break;
    default: break;
    }
    // Stage 1 consumes this flag to load its timer once per entry, not on each pass.
    if (stage != was) stageChanged = true;
    if (want) return want;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalAlertSleepy::NPCMessage(NPCMsg* msg) {
    zNPCRobot* npc = Robot();
    if (!npc || msg->msgid != NPC_MID_DAMAGE || msg->infotype != NPC_MDAT_DAMAGE) return 0;
    if (msg->dmgdata.kind != DMGTYP_SIDE && msg->dmgdata.kind != DMGTYP_HITBYTOSS) return 0;
    // On the last hit point no recoil is pushed and the message returns 0.
    if (npc->hitPoints <= 1) return 0;
    stage = 0;
    stageChanged = true;
    if (psyche) psyche->GoalPush(NPC_GOAL_WOUND, 0);
    return 1;
}
