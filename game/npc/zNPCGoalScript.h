#pragma once
// The script goals: the goal an NPC is in while a level script drives it,
// and the seven action goals (animate, attack, move, talk, follow, lead,
// wait) whose behaviour is the rule the NPC class gives them.
#include <cstdint>

#include "game/npc/zNPCGoalStd.h"

inline constexpr int32_t NPC_GOAL_SCRIPT = zNPCGoalId('S', 0);
inline constexpr int32_t NPC_GOAL_SCRIPTANIM = zNPCGoalId('S', 1);
inline constexpr int32_t NPC_GOAL_SCRIPTATTACK = zNPCGoalId('S', 2);
inline constexpr int32_t NPC_GOAL_SCRIPTMOVE = zNPCGoalId('S', 3);
inline constexpr int32_t NPC_GOAL_SCRIPTTALK = zNPCGoalId('S', 4);
inline constexpr int32_t NPC_GOAL_SCRIPTFOLLOW = zNPCGoalId('S', 5);
inline constexpr int32_t NPC_GOAL_SCRIPTLEAD = zNPCGoalId('S', 6);
inline constexpr int32_t NPC_GOAL_SCRIPTWAIT = zNPCGoalId('S', 7);

xFactoryInst* GOALCreate_Script(int32_t goalId, ZyvMemGrow* grow, void* ctxt);

class zNPCGoalScript : public zNPCGoalCommon {
public:
    explicit zNPCGoalScript(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x1C; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                     int32_t* handled) override;
    int32_t NPCMessage(NPCMsg* msg) override;
};

// The action goals: everything they do is their rule.
class zNPCGoalScriptAction : public zNPCGoalCommon {
public:
    explicit zNPCGoalScriptAction(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x06; }
};
class zNPCGoalScriptAnim : public zNPCGoalScriptAction {
    using zNPCGoalScriptAction::zNPCGoalScriptAction;
};
class zNPCGoalScriptAttack : public zNPCGoalScriptAction {
    using zNPCGoalScriptAction::zNPCGoalScriptAction;
};
class zNPCGoalScriptMove : public zNPCGoalScriptAction {
    using zNPCGoalScriptAction::zNPCGoalScriptAction;
};
class zNPCGoalScriptTalk : public zNPCGoalScriptAction {
    using zNPCGoalScriptAction::zNPCGoalScriptAction;
};
class zNPCGoalScriptFollow : public zNPCGoalScriptAction {
    using zNPCGoalScriptAction::zNPCGoalScriptAction;
};
class zNPCGoalScriptLead : public zNPCGoalScriptAction {
    using zNPCGoalScriptAction::zNPCGoalScriptAction;
};
class zNPCGoalScriptWait : public zNPCGoalScriptAction {
    using zNPCGoalScriptAction::zNPCGoalScriptAction;
};
