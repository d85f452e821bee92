#include "game/npc/zNPCEffectPresets.h"

void NPCC_MakeASplash(const xVec3*, float) {}

void NPCC_MakeLightningInfo(en_npclyt, _tagLightningAdd*) {}

uint32_t NPCC_StreakCreate(int32_t) { return 10; }
