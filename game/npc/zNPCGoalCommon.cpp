/*
 * Links a goal to the NPC whose brain holds it and turns a goal spot into a running animation.
 * Enter and Resume decide whether one is due, DoAutoAnim asks the NPC for an id, and
 * DoExplicitAnim starts it. The result is kept in animPlayed, which derived goals compare with the
 * NPC's current state.
 */
#include "game/npc/zNPCGoalCommon.h"

#include "engine/behave/xPsyche.h"
#include "game/npc/zNPCCommon.h"

void zNPCGoalCommon::Clear() {
    infoFlags = 0;
    xGoal::Clear();
}

zNPCCommon* zNPCGoalCommon::NPC() const {
    xBase* owner = GetOwner();
    return owner ? zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(owner)) : nullptr;
}

int32_t zNPCGoalCommon::Enter(float, void*) {
    const int32_t pending = psyche ? psyche->GIDOfPending() : 0;
    if ((pending == 0 && (autoFlags & NPC_GAUTO_ON_ENTER)) || pending == goalId) DoAutoAnim(NPC_GSPOT_START, 0);
    return 0;
}

int32_t zNPCGoalCommon::Resume(float, void*) {
    const int32_t pending = psyche ? psyche->GIDOfPending() : 0;
    // Both bits must be set, so clearing either one silences the resume animation while no goal is
    // pending. A pending id equal to this goal starts it whatever the flags say.
    const uint32_t both = NPC_GAUTO_ON_ENTER | NPC_GAUTO_ON_RESUME;
    if ((pending == 0 && (autoFlags & both) == both) || pending == goalId) DoAutoAnim(NPC_GSPOT_RESUME, 0);
    return 0;
}

int32_t zNPCGoalCommon::PreCalc(float dt, void* ctxt) {
    if (autoFlags & NPC_GAUTO_TRACK) infoFlags |= NPC_GINFO_NOT_STARTED;
    return xGoal::PreCalc(dt, ctxt);
}

uint32_t zNPCGoalCommon::DoAutoAnim(en_NPC_GOAL_SPOT spot, int32_t forced) {
    zNPCCommon* npc = NPC();
    if (!npc) return animPlayed;
    const uint32_t anim = npc->AnimPick(goalId, spot, this);
    if (anim) DoExplicitAnim(anim, forced);
    return animPlayed;
}

uint32_t zNPCGoalCommon::DoExplicitAnim(uint32_t animId, int32_t forced) {
    zNPCCommon* npc = NPC();
    animPlayed = npc ? npc->AnimStart(animId, forced) : 0;
    if (autoFlags & NPC_GAUTO_TRACK) infoFlags &= uint16_t(~NPC_GINFO_NOT_STARTED);
    return animPlayed;
}

zNPCGoalCommon* zNPCGoalCommon_Cast(xGoal* goal) { return dynamic_cast<zNPCGoalCommon*>(goal); }
