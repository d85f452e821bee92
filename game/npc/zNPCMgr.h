#pragma once
// The NPC manager's scene passes, the NPC-wide draw passes and the NPC
// families' animation-table builders.

struct xAnimTable;
struct xEnt;
struct xEntAsset;
struct xScene;

// Creates the NPC of the asset's type; null when none can be made.
xEnt* zNPCMgr_createNPCInst(int index, const xEntAsset* asset);
void zNPCMgr_scenePrepare(int npcCount);
void zNPCMgr_scenePostInit();
void zNPCMgr_scenePostSetup();
void zNPCMgr_sceneReset();
void zNPCMgr_sceneTimestep(xScene* scene, float dt);
void zNPCMgr_scenePostRender();
void zNPCMgr_scenePostParticleRender();
void zNPCMgr_sceneFinish();

void zNPCCommon_EjectPhlemOnPawz();
// Opaque (0) or translucent (1) pass.
void zNPCCommon_Glyphs_RenderAll(int translucent);
void zNPCCommon_Hazards_RenderAll(int translucent);

// Null until animation tables can be built.
xAnimTable* ZNPC_AnimTable_Common();
xAnimTable* ZNPC_AnimTable_LassoGuide();
xAnimTable* ZNPC_AnimTable_Test();
xAnimTable* ZNPC_AnimTable_HazardStd();

// NPC start-up: the factory, the messenger, the spawners and the NPC and goal types.
void zNPCMgr_Startup();
