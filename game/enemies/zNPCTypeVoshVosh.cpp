// The sauce-spraying robot: stands mid-arena and lobs volleys of sauce.
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"

void zNPCVoshVosh::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    // Too heavy for the second character to carry.
    vulnerability &= ~0x60000000u;
    headBone = -1;
    NPAR_PartySetup(NPAR_TYP_VOSHVOSHGUNK, nullptr, nullptr);
}

void zNPCVoshVosh::ParseINI() {
    zNPCRobot::ParseINI();
    // The base call can leave config null; the sound set is then neither prepared nor stored.
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_VoshVosh);
    config->soundTables[0] = g_sndTrax_VoshVosh;
}

void zNPCVoshVosh::SelfSetup() {
    static const int32_t own[] = {NPC_GOAL_ALERTVOSHVOSH, NPC_GOAL_ATTACKVOSHVOSH, NPC_GOAL_WOUND, 0};
    ROBO_KindBrain(this, ROBO_grul_goAlertLobber, VOSV_grul_alert, own);
}

void zNPCVoshVosh::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = 2;
    *second = 3;
}

// Both alert goals share one rule: the alternate start spot gives the move clip and any other spot
// the alert idle. The attack goal knows two spots and answers 0 for the rest, so they never reach
// the base class. Goals not named here, such as the wound goal, are left to zNPCRobot.
uint32_t zNPCVoshVosh::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == NPC_GOAL_ALERT || goalId == NPC_GOAL_ALERTVOSHVOSH)
        return g_hash_roboanim[spot == NPC_GSPOT_STARTALT ? ROBO_ANIM_MOVE01 : ROBO_ANIM_ALERTIDLE01];
    if (goalId == NPC_GOAL_ATTACKVOSHVOSH) {
        if (spot == NPC_GSPOT_START) return g_hash_roboanim[ROBO_ANIM_ATTACKBEGIN01];
        if (spot == NPC_GSPOT_RESUME) return g_hash_roboanim[ROBO_ANIM_ATTACK01];
        return 0;
    }
    return zNPCRobot::AnimPick(goalId, spot, goal);
}
