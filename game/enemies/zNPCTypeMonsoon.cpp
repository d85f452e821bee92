// The storm robot: floats to the corners of its arena and spits rain clouds.
#include "engine/behave/xPsyche.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"

void zNPCMonsoon::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    // This must follow the base Init, which sets every bit: 0xFFFFFFFF becomes 0x9FFFFFFF.
    vulnerability &= ~0x60000000u;
    // Setting the no-gravity bit is not enough, as PhysicsFlags tests the gravity bit first. With
    // that bit cleared it returns 0x3 instead of 0x7, and DoAliveStuff leaves out the fall check.
    moveFlags = (moveFlags & ~uint32_t(NPC_MOVE_GRAVITY)) | NPC_MOVE_NO_GRAVITY;
    headBone = -1;
    NPAR_PartySetup(NPAR_TYP_MONSOONRAIN, nullptr, nullptr);
}

void zNPCMonsoon::Process(xScene* scene, float dt) {
    zNPCRobot::Process(scene, dt);
    // The stack is read after the base Process has stepped the brain, so an alert begun or ended
    // this frame already counts.
    if (brain && brain->GIDInStack(NPC_GOAL_ALERT)) FoulWeather(dt);
}

int32_t zNPCMonsoon::FoulWeather(float) { return 0; }

void zNPCMonsoon::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Monsoon);
    config->soundTables[0] = g_sndTrax_Monsoon;
}

void zNPCMonsoon::SelfSetup() {
    static const int32_t own[] = {NPC_GOAL_ALERTMONSOON, NPC_GOAL_ATTACKMONSOON, 0};
    ROBO_KindBrain(this, ROBO_grul_goAlertLobber, MOON_grul_alert, own);
}

void zNPCMonsoon::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = 1;
    *second = 2;
}

uint32_t zNPCMonsoon::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == NPC_GOAL_ALERT || goalId == NPC_GOAL_ALERTMONSOON)
        return g_hash_roboanim[spot == NPC_GSPOT_STARTALT ? ROBO_ANIM_ALERTMOVE01 : ROBO_ANIM_ALERTIDLE01];
    // Only the start spot takes the opening clip; any other spot of the attack gets the loop.
    if (goalId == NPC_GOAL_ATTACKMONSOON)
        return g_hash_roboanim[spot == NPC_GSPOT_START ? ROBO_ANIM_ATTACKBEGIN01 : ROBO_ANIM_ATTACKLOOP01];
    return zNPCRobot::AnimPick(goalId, spot, goal);
}
