#pragma once
// The NPC manager: the single owner of a scene's NPCs. It starts the
// behaviour engine, the NPC factory, the messenger and every NPC family,
// creates each NPC from its entity asset (the type chosen from its model),
// keeps them in one list and relays the scene's hooks to them and to the
// families. Also the NPC-wide draw passes and the families' animation-table
// builders.
#include <cstdint>

#include "engine/behave/xFactory.h"
#include "engine/util/xOrdArray.h"

struct xAnimTable;
struct xEnt;
struct xEntAsset;
struct xScene;
class xBehaveMgr;

class zNPCMgr : public ZyvMemData {
public:
    st_XORDEREDARRAY npcList{};
    xFactory* npcFactory = nullptr;
    xBehaveMgr* behaveMgr = nullptr;
};

// Creates the NPC of the asset's type; null when none can be made (an asset
// shorter than its record, an unknown type, a creator that fails).
xEnt* zNPCMgr_createNPCInst(int index, const xEntAsset* asset);
void zNPCMgr_scenePrepare(int npcCount);
// After the init pass: the list is sorted by id once, whatever it holds.
void zNPCMgr_scenePostInit();
void zNPCMgr_scenePostSetup();
void zNPCMgr_sceneReset();
void zNPCMgr_sceneTimestep(xScene* scene, float dt);
void zNPCMgr_scenePostRender();
void zNPCMgr_scenePostParticleRender();
void zNPCMgr_sceneFinish();

// The scene's NPCs (sorted by id after the init pass), or null before start-up.
st_XORDEREDARRAY* zNPCMgr_GetNPCList();
zNPCMgr* zNPCMgrSelf();
// Every update-culled NPC gets one 0.02-second update.
void BackdoorUpdateAllNPCsOnce(xScene* scene, float dt);

void zNPCCommon_EjectPhlemOnPawz();
// The opaque (1) or the translucent (0) pass.
void zNPCCommon_Glyphs_RenderAll(int opaquePass);
void zNPCCommon_Hazards_RenderAll(int opaquePass);

// Null until animation tables can be built.
xAnimTable* ZNPC_AnimTable_Common();
xAnimTable* ZNPC_AnimTable_LassoGuide();
xAnimTable* ZNPC_AnimTable_Test();
// The hazards' table (zNPCHazard.cpp).
xAnimTable* ZNPC_AnimTable_HazardStd();

// NPC start-up (reference counted): the factory, the messenger, the spawners
// and the NPC and goal types; shut-down in reverse.
void zNPCMgr_Startup();
void zNPCMgr_Shutdown();
