/*
 * Keeps the NPCs of a scene behind one manager object, sMgr, which holds their list and the
 * factory that makes them. Start-up builds both and registers the NPC and goal types. In a scene,
 * zNPCMgr_scenePrepare must set up the list before zNPCMgr_createNPCInst appends to it, and
 * zNPCMgr_scenePostInit must sort it before an NPC is looked up by id. The reset, timestep and
 * render hooks then walk the list or call the families in a fixed order, and zNPCMgr_sceneFinish
 * empties it.
 */
#include "game/npc/zNPCMgr.h"

#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/behave/xBehaveMgr.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/objects/xObjAsset.h"
#include "game/bosses/zNPCBoss.h"
#include "game/enemies/zNPCTiki.h"
#include "game/enemies/zNPCTypeAmbient.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/enemies/zNPCTypeVillager.h"
#include "game/enemies/zNPCTypeVroonex.h"
#include "game/npc/zNPCCommon.h"
#include "engine/anim/xAnim.h"
#include "game/npc/zNPCGoals.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSentry.h"
#include "game/npc/zNPCSpawner.h"
#include "game/npc/zNPCSupport.h"
#include "game/npc/zNPCTest.h"
#include "game/npc/zNPCTypes.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "sdk/os/os.h"

namespace {

constexpr uint32_t kTag = 0x4E50434D;  // "NPCM"
constexpr int32_t kNPCTypeRows = 96;
constexpr float kBackdoorStep = 0.02f;
constexpr uint32_t kModelInfoMagic = 0x464E494D;  // "FNIM" as stored
// The hash fills bytes 16 to 19, so an asset of at least kModelInfoHeader (20) bytes can be read
// here without running past its end.
constexpr uint32_t kModelInfoBrainAt = 16;
constexpr uint32_t kModelInfoHeader = 20;

zNPCMgr* sMgr = nullptr;
int32_t sStarts = 0;
// Set by zNPCMgr_scenePrepare and cleared by the first zNPCMgr_sceneTimestep after it.
bool sFirstFrame = false;

// Builds the value byte by byte, so the result does not depend on the host's byte order: 46 4E 49
// 4D gives 0x464E494D, which is kModelInfoMagic.
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The brain-name hash the model information names, 0 when none.
uint32_t brainOfModel(uint32_t modelInfoId) {
    uint32_t size = 0;
    const auto* p = static_cast<const uint8_t*>(xSTFindAsset(modelInfoId, &size));
    if (!p || size < kModelInfoHeader || be32(p) != kModelInfoMagic) return 0;
    return be32(p + kModelInfoBrainAt);
}

// Compares rather than subtracts, because the difference of two unsigned 32-bit ids may not fit an
// int. The order must stay the same as that of testNPCId in the messenger, which searches the list
// sorted here.
int compareById(void* a, void* b) {
    const uint32_t x = static_cast<zNPCCommon*>(a)->base.id;
    const uint32_t y = static_cast<zNPCCommon*>(b)->base.id;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Does nothing without a manager. The count is read again on each step, so the callback must not
// shrink or reorder the list.
template <typename F>
void forEachNPC(F&& f) {
    if (!sMgr) return;
    for (int32_t i = 0; i < sMgr->npcList.cnt; ++i) f(static_cast<zNPCCommon*>(sMgr->npcList.list[i]));
}

zNPCCommon* CreateNPC(const xEntAsset* asset) {
    // The NPC part lies directly behind the xEntAsset, so the asset passed in must hold both
    // records back to back.
    const auto* part = reinterpret_cast<const zNPCAssetPart*>(reinterpret_cast<const uint8_t*>(asset) + sizeof(xEntAsset));
    const int32_t type = NPCTypeForModel(brainOfModel(asset->modelInfoID), part->modelNameHash);
    xFactoryInst* made = sMgr->npcFactory->CreateItem(type, nullptr, nullptr);
    if (!made) return nullptr;
    // The cast holds only while each creator in the registered type table returns a zNPCCommon or
    // a class derived from it.
    zNPCCommon* npc = static_cast<zNPCCommon*>(made);
    npc->Init(const_cast<xEntAsset*>(asset));
    // Appended after Init, so the NPC is not yet in the list while its own Init runs.
    XOrdAppend(&sMgr->npcList, npc);
    return npc;
}

void renderPass(uint32_t bit, bool postParticles) {
    forEachNPC([&](zNPCCommon* npc) {
        if (!(npc->renderRequests & bit)) return;
        // A request lasts for one pass. It is cleared before the culled and hidden tests, so an
        // NPC that is hidden now does not draw a stale request when it appears later.
        npc->renderRequests &= ~bit;
        if (npc->base.flags & XBASE_CULLED) return;
        if (npc->model && (npc->model->flags & kModelHidden)) return;
        if (postParticles)
            npc->RenderExtraPostParticles();
        else
            npc->RenderExtra();
    });
}

}  // namespace

zNPCMgr* zNPCMgrSelf() { return sMgr; }
st_XORDEREDARRAY* zNPCMgr_GetNPCList() { return sMgr ? &sMgr->npcList : nullptr; }

// Only the first of nested calls does the work. The behaviour engine starts first because its goal
// factory is needed at the end, and the type table is prepared before it is registered with the
// NPC factory.
void zNPCMgr_Startup() {
    if (sStarts++ > 0) return;
    xBehaveMgr_Startup();
    sMgr = new (kTag, nullptr) zNPCMgr();
    if (!sMgr) return;
    PrepTypeTable();
    sMgr->npcFactory = new (kTag, nullptr) xFactory(kNPCTypeRows);
    zNPCMsg_Startup();
    zNPCSpawner_Startup();
    ZNPC_Common_Startup();
    ZNPC_Robot_Startup();
    ZNPC_Tiki_Startup();
    ZNPC_Vroonex_Startup();
    ZNPC_Villager_Startup();
    ZNPC_Ambient_Startup();
    ZNPC_SubBoss_Startup();
    ZNPC_Boss_Startup();
    ZNPC_Test_Startup();
    ZNPC_Sentry_Startup();
    if (sMgr->npcFactory) sMgr->npcFactory->RegItemType(zNPCTypes_TypeTable());
    sMgr->behaveMgr = xBehaveMgr_GetSelf();
    if (xFactory* goals = xBehaveMgr_GoalFactory()) {
        zNPCGoals_RegisterTypes(goals);
        ZNPC_Sentry_RegisterGoals(goals);
    }
}

// Undoes start-up on the last matching call: after two start-ups the first call only lowers the
// count to 1. A call without a start-up does nothing.
void zNPCMgr_Shutdown() {
    if (sStarts <= 0 || --sStarts > 0) return;
    if (sMgr && sMgr->npcFactory) sMgr->npcFactory->~xFactory();
    ZNPC_Sentry_Shutdown();
    ZNPC_Test_Shutdown();
    ZNPC_Boss_Shutdown();
    ZNPC_SubBoss_Shutdown();
    ZNPC_Ambient_Shutdown();
    ZNPC_Villager_Shutdown();
    ZNPC_Vroonex_Shutdown();
    ZNPC_Tiki_Shutdown();
    ZNPC_Robot_Shutdown();
    ZNPC_Common_Shutdown();
    zNPCSpawner_Shutdown();
    zNPCMsg_Shutdown();
    if (sMgr) sMgr->~zNPCMgr();
    sMgr = nullptr;
    xBehaveMgr_Shutdown();
}

void zNPCMgr_scenePrepare(int npcCount) {
    if (!sMgr) return;
    // A count of 0 or less still asks for one slot, so the list is never set up with no room.
    XOrdInit(&sMgr->npcList, npcCount > 0 ? npcCount : 1, 0);
    xBehaveMgr_ScenePrepare();
    zNPCMsg_ScenePrepare();
    zNPCSpawner_ScenePrepare();
    zNPCCommon_ScenePrepare();
    zNPCVillager_ScenePrepare();
    zNPCRobot_ScenePrepare();
    zNPCVroonex_ScenePrepare();
    zNPCSubBoss_ScenePrepare();
    zNPCBoss_ScenePrepare();
    sFirstFrame = true;
}

xEnt* zNPCMgr_createNPCInst(int, const xEntAsset* asset) {
    if (!sMgr || !asset || !sMgr->npcFactory) return nullptr;
    zNPCCommon* npc = CreateNPC(asset);
    return npc;
}

void zNPCMgr_scenePostInit() {
    // Sorted once here, however many assets made an NPC, so that the
    // messenger's search by id finds every receiver.
    if (sMgr) XOrdSort(&sMgr->npcList, compareById);
    zNPCCommon_ScenePostInit();
    zNPCRobot_ScenePostInit();
    zNPCVillager_ScenePostInit();
    zNPCVroonex_ScenePostInit();
}

void zNPCMgr_scenePostSetup() {
    forEachNPC([](zNPCCommon* npc) { npc->PostSetup(); });
}

// Pending messages are dropped before the culled NPCs get their step, so what they queue during
// that step is kept.
void zNPCMgr_sceneReset() {
    zNPCCommon_SceneReset();
    zNPCRobot_SceneReset();
    zNPCVillager_SceneReset();
    zNPCMsg_SceneReset();
    xBehaveMgr_SceneReset();
    BackdoorUpdateAllNPCsOnce(globals.sceneCur, kBackdoorStep);
}

// Ignores the time passed in and steps by kBackdoorStep, so a long first frame cannot give culled
// NPCs a large jump. NPCs that are not culled, or have no update callback, are skipped.
void BackdoorUpdateAllNPCsOnce(xScene* scene, float) {
    if (!scene) return;
    forEachNPC([&](zNPCCommon* npc) {
        if ((npc->base.flags & XBASE_CULLED) && npc->update) npc->update(npc, scene, kBackdoorStep);
    });
}

void zNPCMgr_sceneTimestep(xScene* scene, float dt) {
    // Runs ahead of the rest so that culled NPCs have been stepped once before messages and family
    // steps reach them.
    if (sFirstFrame) {
        BackdoorUpdateAllNPCsOnce(scene, dt);
        sFirstFrame = false;
    }
    // Due messages are delivered before the family steps, which therefore see their effects in the
    // same frame.
    zNPCMsg_Timestep(scene, dt);
    zNPCTiki_Timestep(scene, dt);
    zNPCCommon_Timestep(scene, dt);
    zNPCRobot_Timestep(scene, dt);
    zNPCVillager_SceneTimestep(scene, dt);
}

void zNPCMgr_scenePostRender() { renderPass(NPC_RENDER_EXTRA, false); }
void zNPCMgr_scenePostParticleRender() { renderPass(NPC_RENDER_EXTRA_POST_PARTICLES, true); }

void zNPCMgr_sceneFinish() {
    if (sMgr) {
        // Destroy needs the list and the objects, so it comes before XOrdDone and the factory's
        // DestroyAll. Clearing the list to zero afterwards makes any later walk visit nothing
        // instead of released entries.
        forEachNPC([](zNPCCommon* npc) { npc->Destroy(); });
        XOrdDone(&sMgr->npcList, 0);
        sMgr->npcList = st_XORDEREDARRAY{};
        if (sMgr->npcFactory) sMgr->npcFactory->DestroyAll();
    }
    zNPCBoss_SceneFinish();
    zNPCSubBoss_SceneFinish();
    zNPCVroonex_SceneFinish();
    zNPCRobot_SceneFinish();
    zNPCVillager_SceneFinish();
    zNPCCommon_SceneFinish();
    zNPCSpawner_SceneFinish();
    zNPCMsg_SceneFinish();
    xBehaveMgr_SceneFinish();
}

void zNPCCommon_EjectPhlemOnPawz() {
    // A pause takes the talk prompt off the screen; its lock stays.
    if (!zGameIsPaused()) return;
    NPCWidget* prompt = NPCWidget_Find(NPC_WIDGE_TALK);
    if (prompt && prompt->IsVisible()) prompt->Off(nullptr, 1);
}

xAnimTable* ZNPC_AnimTable_Common() {
    xAnimTable* table = xAnimTableNew("zNPCCommon", nullptr, 0);
    if (!table) return nullptr;
    xAnimTableNewState(table, "Idle01", 0x110, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                       xAnimDefaultBeforeEnter, nullptr, nullptr);
    return table;
}

xAnimTable* ZNPC_AnimTable_LassoGuide() {
    xAnimTable* table = xAnimTableNew("LassoGuides", nullptr, 0);
    if (!table) return nullptr;
    for (const char* name : {"LassoGuide_Grab01", "LassoGuide_Hold01"})
        xAnimTableNewState(table, name, 0, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr, xAnimDefaultBeforeEnter,
                           nullptr, nullptr);
    // The transition names both states, so it is added after the loop that creates them.
    xAnimTableNewTransition(table, "LassoGuide_Grab01", "LassoGuide_Hold01", nullptr, nullptr, kAnimTranDefault, 0,
                            0.0f, 0.0f, 0, 0, 0.0f, nullptr);
    return table;
}
