#include "game/npc/zNPCEffectPresets.h"

void NPCC_MakeASplash(const xVec3*, float) {}
