#include "game/npc/zNPCEffectPresets.h"

void NPCC_MakeASplash(const xVec3*, float) {}

uint32_t NPCC_StreakCreate(en_npcstreak) { return 0xDEAD; }
void NPAR_EmitTubeConfetti(const xVec3*, const xVec3*) {}
