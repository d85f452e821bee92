#include "game/npc/zNPCMgr.h"

xEnt* zNPCMgr_createNPCInst(int, const xEntAsset*) { return nullptr; }
void zNPCMgr_scenePrepare(int) {}
void zNPCMgr_scenePostInit() {}
// Every NPC's PostSetup, in list order, once the manager keeps its NPCs.
void zNPCMgr_scenePostSetup() {}
void zNPCMgr_sceneReset() {}
void zNPCMgr_sceneTimestep(xScene*, float) {}
void zNPCMgr_scenePostRender() {}
void zNPCMgr_scenePostParticleRender() {}
void zNPCMgr_sceneFinish() {}

void zNPCCommon_EjectPhlemOnPawz() {}
void zNPCCommon_Glyphs_RenderAll(int) {}
void zNPCCommon_Hazards_RenderAll(int) {}

xAnimTable* ZNPC_AnimTable_Common() { return nullptr; }
xAnimTable* ZNPC_AnimTable_LassoGuide() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Test() { return nullptr; }
xAnimTable* ZNPC_AnimTable_HazardStd() { return nullptr; }

void zNPCMgr_Startup() {}
