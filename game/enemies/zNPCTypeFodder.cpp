// The fodder, the smallest robot, and what the fodder family shares: its
// Init, its stun that destroys it, and its brain of the melee rule with the
// kind's own alert.
#include "game/enemies/zNPCTypeFodder.h"

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "game/enemies/zNPCGoalFodder.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCRobotKind.h"
#include "game/npc/zNPCSndTable.h"
#include "game/player/zEntPlayer.h"

// Call it after zNPCRobot::Init, as it edits the flags found there. A floating kind gives up the
// gravity bit for the no-gravity one and has no head bone; the others use bone 3.
void FODR_InitKind(zNPCRobot* npc, bool floats) {
    npc->vulnerability &= ~0x61000000u;
    if (floats) {
        npc->moveFlags = (npc->moveFlags & ~uint32_t(NPC_MOVE_GRAVITY)) | NPC_MOVE_NO_GRAVITY;
        npc->headBone = -1;
    } else {
        npc->moveFlags |= 0x10;
        npc->headBone = 3;
    }
}

void FODR_StunKind(zNPCRobot* npc) {
    // Only an unhurt robot reacts, so a second stun does nothing to one already wounded or dead.
    if (npc->IsDead() || npc->IsWounded() != 0) return;
    xEnt* player = zEntPlayer_Entity();
    if (!player) return;
    xVec3 d = *xEntGetPos(npc) - *xEntGetPos(player);
    const float len = d.length();
    // The push points from the player to the robot at length 1: an offset of {3, 0, 4} becomes
    // {0.6, 0, 0.8}. When both stand on the same spot it stays zero, which avoids a division by
    // zero.
    d = len > 0.00001f ? d * (1.0f / len) : xVec3{0.0f, 0.0f, 0.0f};
    npc->Damage(DMGTYP_SIDE, &player->base, &d);
}

void FODR_BrainKind(zNPCRobot* npc, xGoalProcessCallback alertRule, const int32_t* ownGoals, int32_t count) {
    // The count must match the array, because the span takes it unchecked and the goals are read
    // through it.
    zNPCRobot_KindBrain(npc, ROBO_grul_goAlertMelee, alertRule, std::span<const int32_t>(ownGoals, size_t(count)));
}

void zNPCFodder::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    FODR_InitKind(this, false);
}

void zNPCFodder::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Fodder);
    config->soundTables[0] = g_sndTrax_Fodder;
}

void zNPCFodder::SelfSetup() {
    // The base setup runs first, and the kind's rules and goals are then handed to the brain.
    zNPCRobot::SelfSetup();
    static const int32_t kOwn[] = {NPC_GOAL_ALERTFODDER, NPC_GOAL_ATTACKFODDER};
    FODR_BrainKind(this, FODR_grul_alert, kOwn, 2);
}

void zNPCFodder::Stun(float) { FODR_StunKind(this); }

void zNPCFodder::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = -1;
    *second = -1;
}

uint32_t zNPCFodder::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    switch (goalId) {
    case NPC_GOAL_NOTICE: return g_hash_roboanim[ROBO_ANIM_NOTICE01];
    case NPC_GOAL_ALERTFODDER:
        // The alternate start spot means the robot is on the move; at other spots it stands idle.
        return g_hash_roboanim[spot == NPC_GSPOT_STARTALT ? ROBO_ANIM_MOVE01 : ROBO_ANIM_IDLE01];
    case NPC_GOAL_IDLE:
    case NPC_GOAL_ALERT: return g_hash_roboanim[ROBO_ANIM_IDLE01];
    case NPC_GOAL_ATTACKFODDER: return g_hash_roboanim[ROBO_ANIM_ATTACK01];
    default: return zNPCRobot::AnimPick(goalId, spot, goal);
    }
}
