// What the seven small robot kinds share: their creator and the brain each
// builds on the base robot's.
#include "game/enemies/zNPCTypeRoboKinds.h"

#include <new>

#include "engine/behave/xPsyche.h"
#include "engine/math/xMath.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCRobotKind.h"

namespace {

template <class T>
xFactoryInst* make(int32_t type, ZyvMemGrow* grow) {
    // The type and the grow allocator go to an overloaded operator new, and the type goes again to
    // the constructor, which is how one class can serve two types, as zNPCHammer does.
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
    // The qualified name is essential: a virtual call would land in the kind's own SelfSetup,
    // which calls this function, and never return.
    npc->zNPCRobot::SelfSetup();
    // A null list counts as empty.
    size_t count = 0;
    while (own && own[count]) ++count;
    zNPCRobot_KindBrain(npc, goAlert, alert, std::span<const int32_t>(own, count));
}

// With xurand between 0 and 1 the factor runs from 0.75 to 1.25, so 2 seconds become 1.5 to 2.5.
float ROBO_Jitter(float t) { return t * (1.0f + 0.25f * (2.0f * xurand() - 1.0f)); }
