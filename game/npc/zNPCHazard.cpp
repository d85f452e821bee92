/*
 * Gives callers empty answers: acquiring returns null, iterating never calls back, and configuring
 * marks the hazard for recycling and fails.
 */
#include "game/npc/zNPCHazard.h"

void HAZ_Iterate(HAZ_IterateCallback, void*, uint32_t) {}

NPCHazard* HAZ_Acquire() { return nullptr; }
bool NPCHazard::ConfigHelper(int32_t) {
    MarkForRecycle();
    return false;
}
void NPCHazard::Discard() { flags = 0; }
void NPCHazard::Start(const xVec3* at, float) {
    if (at) pos = *at;
}
