#include "game/npc/zNPCHazard.h"

void HAZ_Iterate(HAZ_IterateCallback, void*, uint32_t) {}
NPCHazard* HAZ_Acquire() { return nullptr; }
