// The usual sets of goals an NPC class adds to its brain.
#include "engine/behave/xPsyche.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCGoalScript.h"
#include "game/npc/zNPCGoalStd.h"

namespace {
// A goal that AddGoal does not return is passed over, so there is nothing to hook the rule to. The
// data pointer is what the rule gets back later, and every caller here passes the NPC itself.
void add(xPsyche* psyche, int32_t id, xGoalProcessCallback rule, void* data) {
    if (xGoal* g = psyche->AddGoal(id, nullptr)) g->SetCallbacks(rule, nullptr, nullptr, data);
}
}  // namespace

// A null rule is passed on as it is, so a class can leave one out and still have the goal in its
// brain.
void zNPCCommon::AddBaseline(xPsyche* psyche, xGoalProcessCallback idle, xGoalProcessCallback patrol,
                             xGoalProcessCallback wander, xGoalProcessCallback waiting, xGoalProcessCallback fidget) {
    if (!psyche) return;
    add(psyche, NPC_GOAL_IDLE, idle, this);
    add(psyche, NPC_GOAL_WANDER, wander, this);
    add(psyche, NPC_GOAL_PATROL, patrol, this);
    add(psyche, NPC_GOAL_WAITING, waiting, this);
    add(psyche, NPC_GOAL_FIDGET, fidget, this);
    // Limbo has no rule, so no callback of this kind can lead out of it.
    add(psyche, NPC_GOAL_LIMBO, nullptr, this);
    AddDEVGoals(psyche);
}

void zNPCCommon::AddScripting(xPsyche* psyche, xGoalProcessCallback script, xGoalProcessCallback anim,
                              xGoalProcessCallback attack, xGoalProcessCallback move, xGoalProcessCallback follow,
                              xGoalProcessCallback lead, xGoalProcessCallback wait) {
    // Without the script links flag the brain gets none of these goals.
    if (!psyche || !(npcFlags & NPC_FLAG_SCRIPT_LINKS)) return;
    add(psyche, NPC_GOAL_SCRIPT, script, this);
    add(psyche, NPC_GOAL_SCRIPTANIM, anim, this);
    add(psyche, NPC_GOAL_SCRIPTATTACK, attack, this);
    add(psyche, NPC_GOAL_SCRIPTMOVE, move, this);
    add(psyche, NPC_GOAL_SCRIPTFOLLOW, follow, this);
    add(psyche, NPC_GOAL_SCRIPTLEAD, lead, this);
    add(psyche, NPC_GOAL_SCRIPTWAIT, wait, this);
}
