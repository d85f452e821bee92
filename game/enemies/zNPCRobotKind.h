#pragma once
// What every robot kind's brain does after the base robot's: a go-alert
// rule on the calm goals, the kind's alert rule on the generic alert, its
// own goals, and the idle goal as the safety goal again.
#include <algorithm>
#include <initializer_list>
#include <span>

#include "engine/behave/xPsyche.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCSupport.h"

inline void zNPCRobot_KindBrain(zNPCRobot* npc, xGoalProcessCallback goAlert, xGoalProcessCallback alert,
                                std::span<const int32_t> own) {
    xPsyche* psy = npc->brain;
    if (!psy) return;
    for (int32_t id : {NPC_GOAL_IDLE, NPC_GOAL_FIDGET, NPC_GOAL_WAITING, NPC_GOAL_PATROL, NPC_GOAL_WANDER})
        if (xGoal* g = psy->FindGoal(id); g && g->GetID() == id) g->SetCallbacks(goAlert, nullptr, nullptr, npc);
    // The kind's alert rule replaces the base robot's return to idle.
    if (xGoal* g = psy->FindGoal(NPC_GOAL_ALERT); g && g->GetID() == NPC_GOAL_ALERT)
        g->SetCallbacks(nullptr, alert, nullptr, npc);
    if (!own.empty()) {
        psy->BrainExtend();
        for (int32_t id : own)
            if (xGoal* g = psy->AddGoal(id, nullptr)) g->SetCallbacks(nullptr, nullptr, nullptr, npc);
        psy->BrainEnd();
    }
    psy->SetSafety(NPC_GOAL_IDLE);
}

inline void zNPCRobot_KindBrain(zNPCRobot* npc, xGoalProcessCallback goAlert, xGoalProcessCallback alert,
                                std::initializer_list<int32_t> own) {
    zNPCRobot_KindBrain(npc, goAlert, alert, std::span<const int32_t>(own.begin(), own.size()));
}

#include "engine/objects/xBase.h"
#include "engine/objects/xLinkAsset.h"
#include "game/scene/zScene.h"

// Walks the targets of a robot's "Connect_IOwnYou" links that are NPCs or
// groups; a missing target is skipped.
template <class F>
void zNPCRobot_OwnedLinks(const xBase* base, F&& visit) {
    constexpr uint16_t kEvConnectIOwnYou = 307;
    for (uint32_t i = 0; base->links && i < base->linkCount; ++i) {
        if (base->links[i].sourceEvent != kEvConnectIOwnYou) continue;
        xBase* t = zSceneFindObject(base->links[i].targetId);
        if (t && (t->baseType == 43 || t->baseType == 17)) visit(t);
    }
}

// The alert prelude of the robot goals: the player down (a long taunt),
// hurt (a short one), or a wonder or a failed leash (back to idle). Swap in
// place of push for the attack goals. 0 when nothing fired.
inline int32_t zNPCRobot_AlertPrelude(zNPCRobot* npc, xPsyche* psy, bool leashOk, bool swap, bool shortTaunt,
                                      en_trantype* trantype) {
    const bool down = ROBO_PlayerDown();
    if (down || ROBO_PlayerHurt()) {
        if (auto* taunt = dynamic_cast<zNPCGoalLoopAnim*>(psy ? psy->FindGoal(NPC_GOAL_TAUNT) : nullptr);
            taunt && taunt->GetID() == NPC_GOAL_TAUNT) {
            if (down) taunt->LoopCountSet(1000);
            else if (shortTaunt) taunt->LoopCountSet(1);
            *trantype = swap ? GOAL_TRAN_SWAP : GOAL_TRAN_PUSH;
            return NPC_GOAL_TAUNT;
        }
    }
    if (npc->SomethingWonderful() || !leashOk) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_IDLE;
    }
    return 0;
}

// The attack-radius leash: the player within the larger of the attack radius
// and 1.5 arena radii of the home, and the robot watching for the player.
inline bool zNPCRobot_AttackLeash(zNPCRobot* npc) {
    if (!npc->settings.allowDetect) return false;
    const float r = std::max(npc->config ? npc->config->attackRadius : 0.0f, 1.5f * npc->arena.Radius(1.0f));
    return NPCC_DstSqPlyrToPos(&npc->arena.home) <= r * r;
}
