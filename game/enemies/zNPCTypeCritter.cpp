// The critter: a harmless robot that idles, fidgets and wanders and can be
// neither hurt, stunned, roped nor carried.
#include "engine/behave/xPsyche.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCGoalStd.h"

void zNPCCritter::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    vulnerability = 0;
    headBone = -1;
}

void zNPCCritter::SelfSetup() {
    zNPCRobot::SelfSetup();
    if (brain) brain->SetSafety(NPC_GOAL_IDLE);
}

void zNPCCritter::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = -1;
    *second = -1;
}
