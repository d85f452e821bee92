// What the seven small robot kinds share: their creator and the brain each
// builds on the base robot's.
#include "game/enemies/zNPCTypeRoboKinds.h"

#include <new>

#include "engine/behave/xPsyche.h"
#include "engine/math/xMath.h"
#include "game/enemies/zNPCGoalRobo.h"

namespace {

template <class T>
xFactoryInst* make(int32_t type, ZyvMemGrow* grow) {
    return new (uint32_t(type), grow) T(type);
}

}  // namespace

xFactoryInst* ZNPC_Create_RoboKind(int32_t type, ZyvMemGrow* grow) {
    if (type == kNPCTypeHammer || type == kNPCTypeHamSpin) return make<zNPCHammer>(type, grow);
    if (type == kNPCTypeVoshVosh) return make<zNPCVoshVosh>(type, grow);
    if (type == kNPCTypeGlove) return make<zNPCGlove>(type, grow);
    if (type == kNPCTypeMonsoon) return make<zNPCMonsoon>(type, grow);
    if (type == kNPCTypeChuck) return make<zNPCChuck>(type, grow);
    if (type == kNPCTypeChomper) return make<zNPCChomper>(type, grow);
    if (type == kNPCTypeCritter) return make<zNPCCritter>(type, grow);
    return nullptr;
}

void ROBO_KindBrain(zNPCRobot* npc, xGoalProcessCallback goAlert, xGoalProcessCallback alert, const int32_t* own) {
    npc->zNPCRobot::SelfSetup();
    xPsyche* psy = npc->brain;
    if (!psy) return;
    for (int32_t id : {NPC_GOAL_IDLE, NPC_GOAL_FIDGET, NPC_GOAL_WAITING, NPC_GOAL_PATROL, NPC_GOAL_WANDER})
        if (xGoal* g = psy->FindGoal(id); g && g->GetID() == id) g->SetCallbacks(goAlert, nullptr, nullptr, npc);
    // The kind's alert rule replaces the base robot's return to idle.
    if (xGoal* g = psy->FindGoal(NPC_GOAL_ALERT); g && g->GetID() == NPC_GOAL_ALERT)
        g->SetCallbacks(nullptr, alert, nullptr, npc);
    if (own && *own) {
        psy->BrainExtend();
        for (; *own; ++own)
            if (xGoal* g = psy->AddGoal(*own, nullptr)) g->SetCallbacks(nullptr, nullptr, nullptr, npc);
        psy->BrainEnd();
    }
    psy->SetSafety(NPC_GOAL_IDLE);
}

float ROBO_Jitter(float t) { return t * (1.0f + 0.25f * (2.0f * xurand() - 1.0f)); }
