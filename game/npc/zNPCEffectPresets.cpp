#include "game/npc/zNPCEffectPresets.h"

void NPCC_MakeASplash(const xVec3*, float) {}
void NPCC_MakeLightningInfo(int32_t, _tagLightningAdd*) {}
uint32_t NPCC_StreakCreate(int32_t) { return 0xDEAD; }
void NPCC_Slick_MakePlayerSlip(zNPCCommon*) {}
