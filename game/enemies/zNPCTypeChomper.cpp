// The chomper: circles the player, bites with a spray of breath and breathes
// wisps from its jaws while it lives.
#include "engine/behave/xPsyche.h"
#include "engine/math/xMath.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"
#include "game/player/zEntPlayer.h"

void zNPCChomper::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    vulnerability &= ~0x61000000u;
    moveFlags |= 0x10;
    headBone = -1;
    NPAR_PartySetup(NPAR_TYP_DOGBREATH, nullptr, nullptr);
}

void zNPCChomper::Process(xScene* scene, float dt) {
    // Breath comes before the base step, so it goes by the goal and the pose held at the start of
    // the frame.
    if (IsAlive()) {
        const int32_t cur = CurGoalId();
        if (cur != NPC_GOAL_ATTACKCHOMPER && cur != NPC_GOAL_RESPAWN) BreathTrail();
    }
    zNPCRobot::Process(scene, dt);
}

void zNPCChomper::BreathTrail() {
    // Both counters run in calls, not seconds. A pause of 4 skips three calls, those that see 4, 3
    // and 2; after that the value keeps falling and every call emits until breathFrames runs out.
    if (breathPause-- >= 2) return;
    if (--breathFrames < 0) {
        breathFrames = 10;
        // A draw of 0.5 gives a pause of 4, while 0.25 gives -6, which means no gap at all. The
        // call that draws the pause still emits.
        breathPause = 4 + int32_t(20.0f * 2.0f * (xurand() - 0.5f));
    }
    // A model without the jaw bone breathes nothing.
    const xMat4x3* root = BoneMat(0);
    const xVec3* jaw = BonePos(3);
    if (!root || !jaw) return;
    const xVec3 right = *NPCC_rightDir(this);
    for (float side : {1.0f, -1.0f}) {
        // The offset is added in the model's frame and only then carried into the world by the
        // root matrix, so both points turn with the robot.
        const xVec3 local = *jaw + xVec3{0.32f * side, -0.2f, 0.3f};
        xVec3 at{};
        xMat4x3Toworld(&at, root, &local);
        // The sign matches the side, so the two wisps part to left and right; a draw of 0.5 gives
        // a speed of 3.
        const xVec3 vel = right * (side * (2.5f * xurand() + 1.75f));
        NPAR_EmitDoggyWisps(&at, &vel);
    }
}

void zNPCChomper::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Chomper);
    config->soundTables[0] = g_sndTrax_Chomper;
}

void zNPCChomper::SelfSetup() {
    vulnerability &= ~uint32_t(NPC_VULN_LASSO);
    // The list goes over without a count, so the closing 0 has to stay last.
    static const int32_t own[] = {NPC_GOAL_ALERTCHOMPER, NPC_GOAL_ATTACKCHOMPER, 0};
    ROBO_KindBrain(this, ROBO_grul_goAlertMelee, CHMP_grul_alert, own);
}

void zNPCChomper::Stun(float) {
    // Too small to daze: a stun at full health breaks it.
    if (IsWounded() == 0) {
        xEnt* p = zEntPlayer_Entity();
        Damage(DMGTYP_SIDE, p ? &p->base : nullptr, nullptr);
    }
}

void zNPCChomper::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = -1;
    *second = -1;
}

uint32_t zNPCChomper::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == NPC_GOAL_ALERT || goalId == NPC_GOAL_ALERTCHOMPER)
        return g_hash_roboanim[spot == NPC_GSPOT_STARTALT ? ROBO_ANIM_MOVE01 : ROBO_ANIM_IDLE01];
    if (goalId == NPC_GOAL_ATTACKCHOMPER) return g_hash_roboanim[ROBO_ANIM_ATTACK01];
    return zNPCRobot::AnimPick(goalId, spot, goal);
}
