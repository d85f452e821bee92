#include "game/npc/zNPCHazard.h"

void HAZ_Iterate(HAZ_IterateCallback, void*, uint32_t) {}
NPCHazard* HAZ_Acquire() { return nullptr; }

bool NPCHazard::ConfigHelper(en_npchaz) {
    MarkForRecycle();
    return false;
}
void NPCHazard::Discard() { flags = 0; }
void NPCHazard::Start(const xVec3* at, float) {
    if (at) pos = *at;
}

void zNPCHazard_Startup() {}
void zNPCHazard_Shutdown() {}
void zNPCHazard_ScenePrepare() {}
void zNPCHazard_ScenePostInit() {}
void zNPCHazard_SceneReset() {}
void zNPCHazard_SceneFinish() {}
void zNPCHazard_Timestep(float) {}
