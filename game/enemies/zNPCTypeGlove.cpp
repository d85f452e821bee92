// The glove robot: five spinning hands on a whirlwind.
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"

void zNPCGlove::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    // The base Init has already set all these bits; NPC_VULN_LASSO is among them, which
    // AddLassoing needs before it adds the lasso goals.
    vulnerability = 0xFFFFFFFFu;
    headBone = -1;
    NPAR_PartySetup(NPAR_TYP_GLOVEDUST, nullptr, nullptr);
}

void zNPCGlove::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Glove);
    // Slot 0 holds the kind's own table; zNPCRobot::ParseINI has filled slot 1 with the one common
    // to all robots.
    config->soundTables[0] = g_sndTrax_Glove;
}

void zNPCGlove::SelfSetup() {
    static const int32_t own[] = {NPC_GOAL_ALERTGLOVE, 0};
    ROBO_KindBrain(this, ROBO_grul_goAlertMelee, GLOV_grul_alert, own);
}

void zNPCGlove::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = 1;
    *second = 2;
}

uint32_t zNPCGlove::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == NPC_GOAL_ALERTGLOVE)
        return g_hash_roboanim[spot == NPC_GSPOT_START ? ROBO_ANIM_ATTACKBEGIN01 : ROBO_ANIM_ATTACKLOOP01];
    if (uint32_t id = ROBO_CarryAnimPick(goalId, spot)) return id;
    // A carry goal without a clip for this spot must end here, since the base answers any goal it
    // does not list with the idle clip.
    if (ROBO_IsCarryGoal(goalId)) return 0;
    return zNPCRobot::AnimPick(goalId, spot, goal);
}
