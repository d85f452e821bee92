// The end of a scene: its sounds, effects and objects go, its state goes into
// the serializer, its packages are unloaded and memory goes back to the
// marks its init took.
#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntMotion.h"
#include "engine/fx/xDecal.h"
#include "engine/fx/xFX.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/model/xModelBucket.h"
#include "engine/objects/xBase.h"
#include "engine/particles/xPar.h"
#include "engine/sfx/xSFX.h"
#include "engine/sound/xSnd.h"
#include "game/anim/zAnimList.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/grid/zGrid.h"
#include "game/npc/zNPCMgr.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/text/xTextBox.h"
#include "game/worldobj/zDiscoFloor.h"
#include "game/worldobj/zDispatcher.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zLight.h"
#include "game/worldobj/zSurface.h"
#include "game/worldobj/zThrown.h"
#include "game/worldobj/zVolume.h"
#include "platform/sound/iSnd.h"

namespace {
constexpr uint32_t kEventSceneFinish = 88;
constexpr uint32_t kEventRoomFinish = 90;
constexpr uint8_t kParticleSystemType = 39;
constexpr uint32_t kMenuScene = 0x4D4E5533;  // 'MNU3'

xBase* particleSystemExit(xBase* b, zScene*, void*) {
    if (xBaseIsValid(b)) xParSysExit(reinterpret_cast<xParSys*>(b));
    return b;
}

// Unloads one of the scene's packages and pops its sound group with it.
void unloadPackage(uint32_t id, uint32_t kind) {
    xSTUnLoadScene(id, kind);
    iSndSceneExit(id, int32_t(kind));
}
}  // namespace

xBase* zSceneExitSoundIteratorCB(xBase* b, zScene*, void*) {
    xSndParentDied(reinterpret_cast<uintptr_t>(b));
    return b;
}

void zSceneMemLvlChkCB() {}

void zSceneAutoSave() {}

void zSceneExit(int32_t reload) {
    zScene* s = zSceneGetCurrent();
    if (!s) return;

    zThrown_Reset();
    zEntPickup_FlushGrabbed();
    if (zGridInitted) zGridExit(s);
    // Only music plays on. The platform sound layer's scene exit is the
    // popping of each package's sound group, at its unload below.
    zSceneForAllBase(zSceneExitSoundIteratorCB, nullptr);
    xSndStopAll(~(1u << SND_CAT_MUSIC));
    xSndUpdate();
    iSndWaitForDeadSounds();
    xSFXEnvironmentalStreamSceneExit();
    iSndSuspendCD(1);

    xModel_SceneExit(zSceneGetWorld());
    zFX_SceneExit(s);

    zEntEventAll(nullptr, 0, kEventRoomFinish, nullptr);
    zEntEventAll(nullptr, 0, kEventSceneFinish, nullptr);

    gOccludeCount = 0;
    if (s->id != kMenuScene) zSceneSave(s, nullptr);

    zEntPlayerExit(zEntPlayer_Entity());
    zSurfaceExit();
    zLightDestroyAll();
    xEntSceneExit();
    xEntMotionDebugExit();
    zSceneObjHashtableExit();
    zSceneForAllBase(particleSystemExit, kParticleSystemType, nullptr);
    xParEmitterDestroy();
    xModelBucket_Deinit();
    // Pictures in texts were the scene's models, in its pools.
    xtextbox_model_cache_flush();
    xFXSceneFinish();
    zGooExit();
    zParPTankExit();
    zAnimListExit();
    zNPCMgr_sceneFinish();
    zDispatcher_sceneFinish();
    z_disco_floor::destroy();
    // The decal emitters were the scene's.
    xDecalInit();
    zParPTankSceneExit();
    xPTankPoolSceneExit();
    zEntPlayer_UnloadSounds();

    const uint32_t id = s->id;
    if (reload) {
        // The companion package and all made before it stay.
        unloadPackage(id, XST_MAIN);
        if (sMemDepthJustQAVStart >= 0) xMemPopBase(sMemDepthJustQAVStart);
        sMemDepthJustQAVStart = -1;
    } else {
        unloadPackage(id, XST_MAIN);
        if (zSceneCompanionPackages()) unloadPackage(id, XST_COMPANION);
        if (sMemDepthSceneStart >= 0) xMemPopBase(sMemDepthSceneStart);
        sMemDepthSceneStart = -1;
        sMemDepthJustQAVStart = -1;
    }
    zSceneSetCurrent(nullptr);
    xSceneExit(s);
}
