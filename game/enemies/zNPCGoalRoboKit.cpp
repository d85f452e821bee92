// The pieces the robot kinds' goals share: their opening tests, their leash,
// their steering, their run round the arena's corners and their stage word.
#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"

// Gives the kinds' goals their common decisions and movement, with no state of its own: results go
// out through return values, pointers and the robot's throttle. A RoboStage object brackets one
// pass over a stage word, so it must be built before the word is changed and live until the
// changes are done.
uint32_t ROBO_CarryAnimPick(int32_t goalId, int32_t spot) {
    switch (goalId) {
    case NPC_GOAL_EVILORL:
    case NPC_GOAL_STUNNED:
        if (spot == NPC_GSPOT_START) return g_hash_roboanim[ROBO_ANIM_STUNBEGIN01];
        if (spot == NPC_GSPOT_RESUME) return g_hash_roboanim[ROBO_ANIM_STUNLOOP01];
        return 0;
    case NPC_GOAL_ORLCARRY:
        if (spot == NPC_GSPOT_START) return g_hash_roboanim[ROBO_ANIM_ORLPICKUP01];
        if (spot == NPC_GSPOT_RESUME) return g_hash_roboanim[ROBO_ANIM_ORLCARRY01];
        return 0;
    case NPC_GOAL_ORLTHROW: return g_hash_roboanim[ROBO_ANIM_ORLTHROWBEGIN01];
    default: return 0;
    }
}

bool ROBO_IsCarryGoal(int32_t goalId) {
    return goalId == NPC_GOAL_EVILORL || goalId == NPC_GOAL_STUNNED || goalId == NPC_GOAL_ORLCARRY ||
           goalId == NPC_GOAL_ORLTHROW;
}

int32_t ROBO_AlertPrelude(xGoal* goal, zNPCRobot* npc, en_trantype* trantype, en_trantype kind, bool hurtToo,
                          bool leashFails) {
    xPsyche* psy = goal->GetPsyche();
    // Down is tested before hurt, so a player who is both gets the long taunt. The transition is
    // written only on the paths that return a goal id.
    if (ROBO_PlayerDown()) {
        if (psy)
            if (auto* taunt = dynamic_cast<zNPCGoalLoopAnim*>(psy->FindGoal(NPC_GOAL_TAUNT))) taunt->LoopCountSet(1000);
        *trantype = kind;
        return NPC_GOAL_TAUNT;
    }
    if (hurtToo && ROBO_PlayerHurt()) {
        *trantype = kind;
        return NPC_GOAL_TAUNT;
    }
    if (npc->SomethingWonderful() || leashFails) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_IDLE;
    }
    return 0;
}

bool ROBO_AttackLeash(zNPCRobot* npc) {
    if (!npc->settings.allowDetect) return false;
    xEnt* p = zEntPlayer_Entity();
    if (!p || !p->model) return false;
    const float attack = npc->config ? npc->config->attackRadius : 0.0f;
    // With an attack radius of 10 and an arena radius of 8, the leash is max(10, 12) = 12 units,
    // measured with height included.
    const float r = std::max(attack, 1.5f * npc->arena.Radius(1.0f));
    const xVec3 d = *xEntGetPos(p) - npc->arena.home;
    return d.dot(d) <= r * r;
}

void ROBO_Steer(zNPCRobot* npc, float dt, const xVec3* dir, float speed, float accel, float turnRate) {
    npc->ThrottleAdjust(dt, speed, accel);
    if (!npc->frame) return;
    float base = npc->frame->rot.angle;
    // A turn already pending in this frame's delta counts toward the base, and both are read
    // before TurnToFace so that its returned turn is added once.
    if (npc->frame->mode & XENT_FRAME_DROT) base += npc->frame->drot.angle;
    const float turned = npc->TurnToFace(dt, dir, turnRate);
    xVec3 heading{};
    NPCC_ang_toXZDir(base + turned, &heading);
    npc->ThrottleApply(dt, &heading, 0);
}

void ROBO_MoveCorner(zNPCRobot* npc, float dt, xVec3* corner, float holdTimer, RoboCornerWays ways) {
    if (!npc->settings.allowChase || !npc->arena.IsReady() || !(npc->arena.Radius(1.0f) > 2.0f)) return;
    xVec3 d = *corner - *xEntGetPos(npc);
    if (d.length() < 0.5f) {
        npc->CornerOfArena(corner, -1.0f);
        d = *corner - *xEntGetPos(npc);
    }
    // The squared distance is compared with 2, about 1.41 units. An offset of (1, 3, 0.5) gives
    // 1.25 on the ground, which is slow, but 10.25 in space, which is not.
    const float nearSq = ways.flatNear ? d.x * d.x + d.z * d.z : d.dot(d);
    const bool slow = (holdTimer >= 0.0f && holdTimer < 1.0f) || nearSq < 2.0f;
    npc->ThrottleAdjust(dt, slow ? 1.5f : 3.5f, -1.0f);
    const float len = ways.exactRoot ? std::sqrt(d.dot(d)) : d.length();
    if (len > 0.00001f) {
        const xVec3 dir = d * (1.0f / len);
        npc->ThrottleApply(dt, &dir, 1);
    }
}

RoboStage::RoboStage(uint16_t& flags, int32_t& word) : isNew(flags & 0x2), info(flags), stage(word), before(word) {
    info &= uint16_t(~0x6u);
}

// Moving from stage 1 to 3 sets the flag that the next constructor reads into isNew and clears;
// ending on the starting value sets nothing.
RoboStage::~RoboStage() {
    if (stage != before) info |= 0x2;
}
