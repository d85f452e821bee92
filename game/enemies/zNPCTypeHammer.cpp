// The hammer robot (and its spinning twin): runs at the player and smashes
// the ground; stunned, carried and thrown like the smallest robots.
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCSndTable.h"

void zNPCHammer::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    vulnerability |= 0x60000000u;
    headBone = -1;
}

void zNPCHammer::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Hammer);
    config->soundTables[0] = g_sndTrax_Hammer;
}

void zNPCHammer::SelfSetup() {
    // The closing 0 is the end mark ROBO_KindBrain counts up to, so this list yields two goals;
    // without it the count would run past the array.
    static const int32_t own[] = {NPC_GOAL_ALERTHAMMER, NPC_GOAL_ATTACKHAMMER, 0};
    ROBO_KindBrain(this, ROBO_grul_goAlertMelee, HAMR_grul_alert, own);
}

void zNPCHammer::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = 1;
    *second = 2;
}

uint32_t zNPCHammer::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    // Both alerts play the move clip at every spot. The test has to precede the base call, which
    // would give NPC_GOAL_ALERT the idle clip.
    if (goalId == NPC_GOAL_ALERT || goalId == NPC_GOAL_ALERTHAMMER) return g_hash_roboanim[ROBO_ANIM_MOVE01];
    if (goalId == NPC_GOAL_ATTACKHAMMER) {
        if (spot == NPC_GSPOT_START || spot == NPC_GSPOT_RESUME) return g_hash_roboanim[ROBO_ANIM_ATTACK01];
        if (spot == NPC_GSPOT_STARTALT) return g_hash_roboanim[ROBO_ANIM_ATTACKBEGIN01];
        // Other spots of the attack get no clip; falling through to the base would answer with
        // idle.
        return 0;
    }
    if (uint32_t id = ROBO_CarryAnimPick(goalId, spot)) return id;
    if (ROBO_IsCarryGoal(goalId)) return 0;
    return zNPCRobot::AnimPick(goalId, spot, goal);
}
