/*
 * Keeps an NPC in its script goal and builds the eight script goals by id. Entering sends the NPC
 * an event from itself, and messages then end the script or return to it through the psyche. The
 * action goals add no behaviour here and differ just in class and id.
 */
#include "game/npc/zNPCGoalScript.h"

#include "engine/behave/xPsyche.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCMsg.h"

namespace {
constexpr uint32_t kEvScriptReady = 318;
constexpr int32_t kMsgBackToScript = 28;

template <class G>
xFactoryInst* make(int32_t id, ZyvMemGrow* grow) {
    // The goal id and the grow allocator go to the factory type's own operator new; the id is then
    // passed again to the constructor.
    return new (uint32_t(id), grow) G(id);
}
}  // namespace

int32_t zNPCGoalScript::Enter(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) zEntEvent(&npc->base, 0, &npc->base, kEvScriptReady, nullptr, nullptr, 0);
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalScript::Exit(float dt, void* ctxt) { return xGoal::Exit(dt, ctxt); }

int32_t zNPCGoalScript::SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                                 int32_t* handled) {
    return xGoal::SysEvent(from, to, event, params, paramWidget, handled);
}

int32_t zNPCGoalScript::NPCMessage(NPCMsg* msg) {
    switch (msg->msgid) {
    case NPC_MID_SCRIPTBEGIN: return 1;
    // Ending the script replaces the goal with idle, while the message below asks for a pop by
    // this goal's id. Both count as taken even without a psyche.
    case NPC_MID_SCRIPTEND:
        if (psyche) psyche->GoalSet(NPC_GOAL_IDLE, 0);
        return 1;
    case kMsgBackToScript:
        if (psyche) psyche->GoalPop(NPC_GOAL_SCRIPT, 0);
        return 1;
    default: return 0;
    }
}

xFactoryInst* GOALCreate_Script(int32_t goalId, ZyvMemGrow* grow, void*) {
    switch (goalId) {
    case NPC_GOAL_SCRIPT: return make<zNPCGoalScript>(goalId, grow);
    case NPC_GOAL_SCRIPTANIM: return make<zNPCGoalScriptAnim>(goalId, grow);
    case NPC_GOAL_SCRIPTATTACK: return make<zNPCGoalScriptAttack>(goalId, grow);
    case NPC_GOAL_SCRIPTMOVE: return make<zNPCGoalScriptMove>(goalId, grow);
    case NPC_GOAL_SCRIPTTALK: return make<zNPCGoalScriptTalk>(goalId, grow);
    case NPC_GOAL_SCRIPTFOLLOW: return make<zNPCGoalScriptFollow>(goalId, grow);
    case NPC_GOAL_SCRIPTLEAD: return make<zNPCGoalScriptLead>(goalId, grow);
    case NPC_GOAL_SCRIPTWAIT: return make<zNPCGoalScriptWait>(goalId, grow);
    // An id outside the script family gives null, so the caller must check the result.
    default: return nullptr;
    }
}
