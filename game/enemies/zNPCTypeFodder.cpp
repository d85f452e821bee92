// The fodder: the smallest robot. It holds the base robot's brain with the
// melee rule of noticing the player on its calm goals.
#include "engine/behave/xPsyche.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCSndTable.h"

void zNPCFodder::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Fodder);
    config->soundTables[0] = g_sndTrax_Fodder;
}

void zNPCFodder::SelfSetup() {
    zNPCRobot::SelfSetup();
    if (!brain) return;
    for (int32_t id : {NPC_GOAL_IDLE, NPC_GOAL_FIDGET, NPC_GOAL_WAITING, NPC_GOAL_PATROL, NPC_GOAL_WANDER})
        if (xGoal* g = brain->FindGoal(id); g && g->GetID() == id)
            g->SetCallbacks(ROBO_grul_goAlertMelee, nullptr, nullptr, this);
    // Its own alert and strike come with the fodder's goals; until then the
    // generic alert faces the player, with no return to idle of its own.
    if (xGoal* g = brain->FindGoal(NPC_GOAL_ALERT); g && g->GetID() == NPC_GOAL_ALERT)
        g->SetCallbacks(nullptr, nullptr, nullptr, this);
    brain->SetSafety(NPC_GOAL_IDLE);
}
