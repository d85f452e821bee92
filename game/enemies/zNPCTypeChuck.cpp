// The lobbing robot: hovers in its arena, throws bombs and dashes away from
// a player who comes close.
#include "engine/behave/xPsyche.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"

void zNPCChuck::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    vulnerability &= ~0x60000000u;
    moveFlags = (moveFlags & ~uint32_t(NPC_MOVE_GRAVITY)) | NPC_MOVE_NO_GRAVITY;
    headBone = -1;
    NPAR_PartySetup(NPAR_TYP_CHUCKSPLASH, nullptr, nullptr);
}

void zNPCChuck::Reset() {
    zNPCRobot::Reset();
    // The bomb in hand shows only while a throw is under way.
    ModelAtomicHide(1, nullptr);
}

void zNPCChuck::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Chuck);
    config->soundTables[0] = g_sndTrax_Chuck;
}

void zNPCChuck::SelfSetup() {
    static const int32_t own[] = {NPC_GOAL_ALERTCHUCK, NPC_GOAL_ATTACKCHUCK, 0};
    ROBO_KindBrain(this, ROBO_grul_goAlertLobber, CHUK_grul_alert, own);
    if (!brain) return;
    // A hovering robot: its idle, wander and wait keep off the ground rules.
    if (auto* g = dynamic_cast<zNPCGoalIdle*>(brain->FindGoal(NPC_GOAL_IDLE))) g->optionFlags |= 0x1;
    if (auto* g = dynamic_cast<zNPCGoalWander*>(brain->FindGoal(NPC_GOAL_WANDER))) g->optionFlags |= 0x1;
    if (auto* g = dynamic_cast<zNPCGoalWaiting*>(brain->FindGoal(NPC_GOAL_WAITING))) g->optionFlags |= 0x1;
}

void zNPCChuck::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = 2;
    *second = 3;
}

uint32_t zNPCChuck::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == NPC_GOAL_ALERTCHUCK)
        return g_hash_roboanim[spot == NPC_GSPOT_STARTALT ? ROBO_ANIM_ALERTMOVE01 : ROBO_ANIM_ALERTIDLE01];
    if (goalId == NPC_GOAL_CHASE) return g_hash_roboanim[ROBO_ANIM_ALERTMOVE01];
    if (goalId == NPC_GOAL_ATTACKCHUCK) return g_hash_roboanim[ROBO_ANIM_ATTACK01];
    return zNPCRobot::AnimPick(goalId, spot, goal);
}
