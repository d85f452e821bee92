// The scene's reset after the player lost a chance: the scene is saved, its
// objects go back to their asset state and the save is loaded over them, so
// what the player achieved before the loss stays.
#include "engine/cull/xUpdateCull.h"
#include "engine/env/xEnv.h"
#include "engine/fx/xClimate.h"
#include "engine/fx/xFX.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/pad/xPad.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/serial/xserializer.h"
#include "engine/shadow/xShadow.h"
#include "engine/sky/xSkyDome.h"
#include "engine/sound/xSnd.h"
#include "game/camera/zCamera.h"
#include "game/camera/zCameraTweak.h"
#include "game/enemies/zNPCTiki.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/grid/zGrid.h"
#include "game/lod/zLOD.h"
#include "game/npc/zNPCMgr.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMusic.h"
#include "game/text/ztalkbox.h"
#include "game/text/ztextbox.h"
#include "game/worldobj/zEGenerator.h"
#include "game/worldobj/zEntHangable.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zEnv.h"
#include "game/worldobj/zPendulum.h"
#include "game/worldobj/zPlatform.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "game/worldobj/zThrown.h"
#include "game/worldobj/zVolume.h"
#include "platform/sound/iSnd.h"

namespace {
constexpr uint32_t kEventReset = 10;
constexpr uint32_t kEventScenePrepare = 87;
constexpr uint32_t kEventSceneFinish = 88;
constexpr uint32_t kEventRoomPrepare = 89;
constexpr uint32_t kEventRoomFinish = 90;
constexpr uint32_t kEventSceneResetDeath = 476;
constexpr uint32_t kFullPass = 100;

// The environment's starting camera, when it names a scene object, puts the
// main camera back behind the player; the climate takes the asset again.
void resetEnv(_zEnv* env) {
    if (!env->easset) return;
    if (zSceneFindObject(env->easset->startCameraAssetID)) zCameraReset(&globals.camera);
    xClimateInitAsset(&gClimate, env->easset);
}

xBase* resetObject(xBase* b, zScene* s, void*) {
    switch (b->baseType) {
    case 22: xCounterReset(b); break;
    case 3: zEntPlayerReset(reinterpret_cast<xEnt*>(b)); break;
    case 6: zPlatform_Reset(reinterpret_cast<zPlatform*>(b), s); break;
    case 18: zPendulum_Reset(reinterpret_cast<_zPendulum*>(b), s); break;
    case 23: zEntHangable_Reset(reinterpret_cast<zEntHangable*>(b)); break;
    case 41: zEGenerator_Reset(reinterpret_cast<zEGenerator*>(b), s); break;
    case 5: resetEnv(reinterpret_cast<_zEnv*>(b)); break;
    // Forced, so that disabled objects reset too.
    default: zEntEvent(nullptr, 0, b, kEventReset, nullptr, nullptr, 1); break;
    }
    return b;
}

void fullCullPass() {
    if (globals.updateCullMgr) xUpdateCull_Update(globals.updateCullMgr, kFullPass);
}
}  // namespace

void zSceneReset() {
    zScene* s = zSceneGetCurrent();
    if (!s) return;

    zEntPlayerPreReset();
    gOccludeCount = 0;
    xScrFxLetterboxReset();
    zEntPickup_FlushGrabbed();
    zEntPickup_SceneReset();
    zMusicReset();
    zThrown_Reset();
    zShrapnel_Reset();
    zFX_SceneReset();
    xFXSceneReset();
    xShadowManager_Reset();
    ztalkbox::reset_all();
    zCameraTweakGlobal_Reset();
    xPadDestroyRumbleChain(int32_t(0));
    // A cutscene in hand goes with the reset (its buffers and paused sound).
    if (globals.activeCutsceneMgr) zCutsceneMgrReset(globals.activeCutsceneMgr);
    globals.activeCutsceneMgr = nullptr;

    zEntEventAll(nullptr, 0, kEventRoomFinish, nullptr);
    zEntEventAll(nullptr, 0, kEventSceneFinish, nullptr);

    // What the player did before the loss survives the objects' reset.
    zSceneSave(s, nullptr);
    zSceneAutoSave();
    xSndStopAll(~(1u << SND_CAT_MUSIC));
    xSndUpdate();
    iSndWaitForDeadSounds();

    zSceneForAllBase(resetObject, nullptr);

    zNPCMgr_sceneReset();
    zEntPlayer_LoadCheckPoint();
    zSceneLoad(s, nullptr);
    zSceneEnableVisited(s);
    xSerialTraverse(zSceneSetup_serialTraverseCB);
    xSkyDome_Setup();
    if (globals.updateCullMgr) xUpdateCull_Reset(globals.updateCullMgr);
    fullCullPass();
    if (zGridInitted) zGridReset(s);

    zEntEventAll(nullptr, 0, kEventScenePrepare, nullptr);
    zEntEventAll(nullptr, 0, kEventRoomPrepare, nullptr);
    zEntEventAll(nullptr, 0, kEventSceneResetDeath, nullptr);
    zNPCTiki_InitStacking(s);
    zNPCTiki_InitFX(s);
    fullCullPass();
    zLOD_Update(kFullPass);
    zGameExtras_SceneReset();
}
