/*
 * Builds a scene from its id and answers questions about the current one. zSceneInit loads the
 * packages step by step, makes a zeroed scene record current and then has zSceneInitObjects count
 * the assets, size the object table and pass each type's row its starting index. Lookups by type
 * and the callback walks go over that table through the shared current-scene pointer, while
 * lookups by id use a hash table. Two heap marks, one below the companion package and one above
 * it, let a reload keep that package.
 */
#include "game/scene/zScene.h"
#include "game/scene/zScenePipe.h"
#include "game/render/zActionLine.h"
#include "game/render/zRenderState.h"
#include "engine/light/xLightKit.h"
#include "engine/package/xpkrformat.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/shadow/xShadow.h"
#include "engine/collision/xQuickCull.h"
#include "engine/fx/xClimate.h"
#include "engine/pad/xPad.h"
#include "engine/particles/xPar.h"
#include "game/shell/zGameExtras.h"
#include "game/camera/zCameraTweak.h"

#include "engine/asset/xstransvc.h"
#include "game/asset/zAssetAnimTable.h"
#include "engine/fx/xDecal.h"
#include "engine/fx/xFX.h"
#include "engine/fx/xFog.h"
#include "game/fx/zFX.h"
#include "game/fx/zLasso.h"
#include "game/npc/zNPCMgr.h"
#include "game/shell/zGame.h"
#include "game/hud/xhud.h"
#include "game/text/ztalkbox.h"
#include "game/text/ztaskbox.h"
#include "game/text/ztextbox.h"
#include "game/ui/zUI.h"
#include "game/player/zEntPlayer.h"
#include "game/worldobj/zDispatcher.h"
#include "game/worldobj/zEntDestructObj.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zFeet.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zLight.h"
#include "engine/sound/xSnd.h"
#include "platform/sound/iSnd.h"
#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/entity/xEntMotion.h"
#include "engine/entity/xFFX.h"
#include "engine/package/xpkrformat.h"
#include "game/anim/zAnimList.h"
#include "game/collision/zCollGeom.h"
#include "game/grid/zGrid.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xDynAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/util/xString.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zDiscoFloor.h"
#include "game/worldobj/zSurface.h"
#include "platform/env/iEnv.h"
#include "platform/file/iFile.h"
#include "sdk/os/os.h"

#include <cstring>

// Heap depth before anything of the scene is allocated. A reload does not take this mark again, so
// it still belongs to the first load.
int32_t sMemDepthSceneStart = -1;
int32_t sMemDepthJustQAVStart = -1;

namespace {
constexpr uint32_t kDynaType = 0x44594E41;  // 'DYNA'
constexpr uint32_t kLobMasterType = 0x4C4F424D;  // 'LOBM'
constexpr uint32_t kNPCType = 0x56494C20;        // 'VIL '
constexpr uint16_t kTriggerCapacity = 200;
constexpr uint16_t kStaticCapacity = 2048;
constexpr uint16_t kDynamicCapacity = 2068;
constexpr uint16_t kNPCCapacity = 250;
constexpr int32_t kIdHashSize = 4096;
constexpr int32_t kGooSlots = 24;
constexpr uint32_t kFrameEffects = 12;
constexpr uint32_t kShakeStates = 3;
constexpr uint32_t kRotMatchStates = 1;

constexpr int32_t kMainPackage = 1;
constexpr int32_t kCompanionPackage = 2;
constexpr int32_t kCompanionMinVersion = 0xA000F;

zScene* sSceneCur = nullptr;
int32_t sCompanionPackages = 0;

// Splits the id into characters, highest byte first, and packs them again in upper case:
// 0x71643033 (qd03) becomes 0x51443033 (QD03). The uint8_t casts keep a negative char from
// spreading sign bits over the other bytes.
uint32_t upperSceneId(uint32_t id) {
    char text[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
    xStrupr(text);
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// The loading screen's progress starts at 2 for each scene and grows by 2
// before each update.
constexpr float kLoadProgressStart = 2.0f;
constexpr float kLoadProgressStep = 2.0f;
constexpr float kLoadProgressBaseTypes = 100.0f;
float sLoadProgress = kLoadProgressStart;

// Adds before it shows, so the first value a scene shows is 4.
void showProgress(const char* text) {
    sLoadProgress += kLoadProgressStep;
    zGameScreenTransitionUpdate(sLoadProgress, text);
}

// Blocks until the load step reports 1.0, so the caller may look up the package's assets
// afterwards. The displayed progress counts steps, not the share loaded.
void loadPackage(uint32_t id, int32_t kind) {
    for (;;) {
        showProgress("... scene loading ...\n");
        if (xSTLoadStep(id) >= 1.0f) break;
    }
    xSTDisconnect(id, kind);
}

// Gives the same byte order as upperSceneId, so the results compare directly with a scene's id.
// The array reference of five admits only four characters and their terminator.
constexpr uint32_t packedId(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}
}  // namespace

zScene* zSceneGetCurrent() { return sSceneCur; }

// The scene pointer is held in three places for different readers; changing it only here keeps
// them equal.
void zSceneSetCurrent(zScene* s) {
    sSceneCur = s;
    globals.sceneCur = s;
    g_xSceneCur = s;
}

xBase* zSceneFindObject(uint32_t id) { return zSceneObjHashtableGet(id); }

// idx counts only objects of the wanted type, in table order, because the decrement runs after the
// type has matched. With idx 2 the third match is returned; too few matches give null.
xBase* zSceneGetObject(int32_t type, int32_t idx) {
    zScene* s = sSceneCur;
    if (!s || idx < 0) return nullptr;
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xBase* b = s->objects[i];
        if (b && b->baseType == type && idx-- == 0) return b;
    }
    return nullptr;
}

// Gives an empty string, never null, when the id has no object in the scene or the asset has no
// name, so callers can print the result directly.
const char* zSceneGetName(uint32_t id) {
    xBase* b = zSceneFindObject(id);
    if (!b) return "";
    const char* name = xSTAssetName(id);
    return name ? name : "";
}

const char* zSceneGetName(xBase* b) { return b ? zSceneGetName(b->id) : ""; }

// The callback returns zero to end the walk early. Empty slots are skipped, so it never gets a
// null object.
void zSceneForAllBase(zSceneForAllBaseCallback func, void* data) {
    zScene* s = sSceneCur;
    if (!s) return;
    for (uint32_t i = 0; i < s->objectCount; ++i)
        if (s->objects[i] && !func(s->objects[i], s, data)) return;
}

void zSceneForAllBase(zSceneForAllBaseCallback func, int32_t baseType, void* data) {
    zScene* s = sSceneCur;
    if (!s) return;
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xBase* b = s->objects[i];
        if (b && b->baseType == baseType && !func(b, s, data)) return;
    }
}

// Accepts only an index below objectCount, which is fixed before the rows run. The update list is
// built once after them, so an object stored later gets no place in it.
void zSceneSet(xBase* b, uint32_t index) {
    zScene* s = sSceneCur;
    if (!s || index >= s->objectCount) {
        OSReport("zSceneSet: index %u outside the scene's %u objects\n", index, s ? s->objectCount : 0);
        return;
    }
    s->objects[index] = b;
}

// Lists the types to leave out, so a type missing here is put on the update list by default.
int32_t BaseTypeNeedsUpdate(uint8_t baseType) {
    switch (baseType) {
    case 0: case 3: case 5: case 7: case 11: case 13: case 15: case 16: case 17: case 19: case 20: case 21:
    case 22: case 25: case 28: case 29: case 30: case 31: case 32: case 34: case 35: case 40: case 44: case 45:
    case 46: case 48: case 51: case 52: case 53: case 54: case 55: case 68:
        return 0;
    default:
        return 1;
    }
}

// Works in a fixed order: count, allocate, create, then collect the objects that need updates. The
// packages must be loaded, as the counts come from them, and s must already be the current scene,
// because zSceneSet writes to that one.
void zSceneInitObjects(zScene* s) {
    std::memset(s->typeCount, 0, sizeof(s->typeCount));
    std::memset(s->typeObjects, 0, sizeof(s->typeObjects));
    s->objectCount = 0;
    // The reward pickups of the scene gone must not be launched.
    zEntPickup_ClearRewardSlots();

    // Scene-wide owners the rows below read: surfaces first, as the surface
    // row stores the surfaces this makes.
    zCollGeom_Init();
    zUI_Init();
    zUIFontInit();
    ztextbox::init();
    xhud::register_asset_layouts();
    ztalkbox::init();
    ztaskbox::init();
    xCounterInit();
    zSurfaceInit();
    z_disco_floor::init();
    // Models made while the objects are created live as long as the scene:
    // they take the static allocation, not the pools.
    xModelInstStaticAlloc = 1;

    for (zSceneObjectInstanceDesc* d = sInitTable; d->name; ++d) {
        // Adds nothing to the count here, but the row's sceneInit still runs below.
        if (d->assetType == kLobMasterType) continue;
        int32_t n = xSTAssetCountByType(d->assetType);
        // A negative count becomes 0; cast as it is, it would turn into a huge unsigned number and
        // spoil the table size.
        s->typeCount[d->baseType] = n > 0 ? static_cast<uint32_t>(n) : 0;
        s->objectCount += s->typeCount[d->baseType];
    }
    int32_t dynaCount = xSTAssetCountByType(kDynaType);
    // Every row scans all DYNA assets and counts those whose type equals the hash of its name.
    // Five rows and 40 assets make 200 lookups, and the same asset passes through xObjAssetPrepare
    // once per row.
    for (uint32_t row = 0; row < dynamic_type_count; ++row) {
        uint32_t hash = xStrHash(dynamic_types[row].name);
        uint32_t n = 0;
        for (int32_t i = 0; i < dynaCount; ++i) {
            uint32_t size = 0;
            void* asset = xSTFindAssetByType(kDynaType, i, &size);
            if (!asset || !xObjAssetPrepare(kDynaType, asset, size)) continue;
            // The size is tested first, so that type is not read from a record shorter than its
            // header.
            if (size >= sizeof(xDynAsset) && static_cast<xDynAsset*>(asset)->type == hash) ++n;
        }
        s->typeCount[dynamic_types[row].baseType] = n;
        s->objectCount += n;
    }

    s->objects = s->objectCount
                     ? static_cast<xBase**>(xMemAlloc(gActiveHeap, s->objectCount * sizeof(xBase*), 0))
                     : nullptr;
    // Without a table the count drops to 0, which makes zSceneSet refuse every index and the loops
    // over the objects end at once.
    if (!s->objects) s->objectCount = 0;
    // Set up ahead of the rows, since zSceneFindObject reads this table.
    zSceneObjHashtableInit(kIdHashSize);
    xFFXPoolInit(kFrameEffects);
    xFFXShakePoolInit(kShakeStates);
    xFFXRotMatchPoolInit(kRotMatchStates);
    xEntSceneInit();
    xEntMotionDebugInit(uint16_t(xSTAssetCountByType(xPkrCode("PLAT")) + xSTAssetCountByType(xPkrCode("PEND")) +
                                 xSTAssetCountByType(xPkrCode("BUTN"))));
    zLightSetVolume(nullptr);
    xPartitionReset();
    xFXRibbonSceneEnter();

    uint32_t index = 0;
    // The index is handed from row to row: if the first returns 3, the second starts at slot 3.
    // The dynamic types go on where the last row stopped.
    for (zSceneObjectInstanceDesc* d = sInitTable; d->name; ++d) index = d->sceneInit(s, d, index);
    index = init_dynamic_types(s, index);

    // Records refused at load are not valid and get no updates.
    auto updates = [](const xBase* b) { return b && xBaseIsValid(b) && BaseTypeNeedsUpdate(b->baseType); };
    // One pass counts and a second fills, both with the same test, so the list has exactly the
    // size needed and keeps the order of the object table.
    s->updateCount = 0;
    for (uint32_t i = 0; i < s->objectCount; ++i)
        if (updates(s->objects[i])) ++s->updateCount;
    s->updateList = s->updateCount
                        ? static_cast<xBase**>(xMemAlloc(gActiveHeap, s->updateCount * sizeof(xBase*), 0))
                        : nullptr;
    if (!s->updateList) s->updateCount = 0;
    uint32_t u = 0;
    // The bound on u also covers a failed allocation: updateCount is then 0 and the null list is
    // not written.
    for (uint32_t i = 0; i < s->objectCount && u < s->updateCount; ++i)
        if (updates(s->objects[i])) s->updateList[u++] = s->objects[i];
    xModelInstStaticAlloc = 0;
}

// Read by zSceneInit on a first load; a reload ignores the switch.
void zSceneSetCompanionPackages(int32_t on) { sCompanionPackages = on; }
int32_t zSceneCompanionPackages() { return sCompanionPackages; }

// The order matters: heap mark, companion package, second mark, scene record, main package, and
// only then the systems and objects that look up assets. A reload skips the first mark and the
// companion package.
void zSceneInit(uint32_t theSceneID, int32_t reloadInProgress) {
    uint32_t id = upperSceneId(theSceneID);
    // The grids of the scene before went with its memory.
    if (zGridInitted) zGridExit(nullptr);
    // The update-cull manager of the scene before went with its memory.
    globals.updateCullMgr = nullptr;
    sLoadProgress = kLoadProgressStart;
    xFogClearFog();
    xSndSceneInit();

    if (!reloadInProgress) sMemDepthSceneStart = xMemPushBase();

    zGameScreenTransitionBegin();
    zParPTankInit();

    if (sCompanionPackages && !reloadInProgress) {
        showProgress("... scene preload ...\n");
        // At 0xA000F or above the package is queued and loaded; 0xA000E would be closed again.
        // With zero or less, loading goes on with the main package alone.
        int32_t version = xSTPreLoadScene(id, nullptr, kCompanionPackage);
        if (version >= kCompanionMinVersion) {
            xSTQueueSceneAssets(id, kCompanionPackage);
            loadPackage(id, kCompanionPackage);
        } else if (version > 0) {
            // Closed again at once: the load steps serve every open package,
            // and an older companion package must not load.
            OSReport("zSceneInit: companion package version 0x%X is too old, not loaded\n", version);
            xSTUnLoadScene(id, kCompanionPackage);
        }
    }

    // A reload frees everything from here on.
    sMemDepthJustQAVStart = xMemPushBase();

    zScene* s = static_cast<zScene*>(xMemAlloc(gActiveHeap, sizeof(zScene), 0));
    if (!s) {
        OSReport("zSceneInit: no memory for the scene\n");
        return;
    }
    // Later code relies on the zeros: pointers not yet set read as null and the object count as 0.
    std::memset(static_cast<void*>(s), 0, sizeof(zScene));
    zSceneSetCurrent(s);
    xSceneInit(s, kTriggerCapacity, kStaticCapacity, kDynamicCapacity, kNPCCapacity);
    s->env = static_cast<xEnv*>(xMemAlloc(gActiveHeap, sizeof(xEnv), 0));
    if (s->env) std::memset(static_cast<void*>(s->env), 0, sizeof(xEnv));
    // Stored in upper case, which the comparison in zSceneInitEnvironmentalSoundEffect needs.
    s->id = id;

    xSTPreLoadScene(id, nullptr, kMainPackage);
    xSTQueueSceneAssets(id, kMainPackage);
    showProgress("... scene asset queue ...\n");
    // Returns when the whole package is in; the lookups and counts by asset type below depend on
    // that.
    loadPackage(id, kMainPackage);
    showProgress("...initializing scene - sound\n");
    zEntPlayer_LoadSounds();
    iSndInitSceneLoaded();
    xPadRumbleEnable(globals.activePadIndex, int32_t(globals.rumbleOn));

    xSTSwitchScene(id, nullptr, nullptr);
    s->resolveId = zSceneFindObject;
    // The cast picks one of the two zSceneGetName overloads, the one by id here and the one by
    // object below.
    s->idToName = static_cast<const char* (*)(uint32_t)>(zSceneGetName);
    s->baseToName = static_cast<const char* (*)(xBase*)>(zSceneGetName);

    zScenePipeSetup();

    xPTankPoolSceneEnter();
    zParPTankSceneEnter();
    xDecalInit();
    xFXScenePrepare();
    zLasso_scenePrepare();
    zDispatcher_scenePrepare();
    zNPCMgr_scenePrepare(xSTAssetCountByType(kNPCType));
    zAnimListInit();
    zGooInit(kGooSlots);
    // Set rather than raised, so this stage shows 100 in every scene, however many load steps came
    // before.
    sLoadProgress = kLoadProgressBaseTypes;
    zGameScreenTransitionUpdate(sLoadProgress, "...initializing scene - base types\n");

    zSceneInitObjects(s);

    zGameScreenTransitionEnd();
    zUI_ScenePortalInit(s);
    zLightResolveLinks();
    // Makes the scene's first zRenderState call write all its states instead of trusting what the
    // last scene left.
    zRenderStateInit();
    xFXStreakInit();
    xFXShineInit();
    xFXFireworksInit("PAREMIT_FIREWORKS_TRAIL", "PAREMIT_FIREWORKS1", "PAREMIT_FIREWORKS2", "Fireworks_explode",
                     "Fireworks_trail");
    zFeetGetIDs();
    zLightningInit();
    zParCmdFindClipVolumes();
    zEntDestructObj_FindFX();
    zShrapnel_SceneInit(s);
    zCameraTweakGlobal_Reset();
    // Clears the slots, so no pointer to a line of the scene before is updated or drawn.
    zActionLineInit();
    xScrFxLetterboxReset();
    // Needs typeCount from zSceneInitObjects; 12 NPCs give room for 22 casters.
    xShadowManager_Init(int32_t(s->typeCount[43]) + 10);  // the NPCs and ten more casters
    const uint32_t lkit = xPkrCode("LKIT");
    for (int32_t i = 0, n = xSTAssetCountByType(lkit); i < n; ++i) {
        uint32_t size = 0;
        if (void* kit = xSTFindAssetByType(lkit, i, &size)) xLightKit_Prepare(kit, size);
    }
    xClimateInit(&gClimate);
    zSceneInitEnvironmentalSoundEffect();
    sHackSmoothedUpdate = 1;
    FootstepHackSceneEnter();
    zEntPickup_SceneEnter();
    xFXSceneInit();
    zGame_HackGalleryInit();
    iSndSuspendCD(0);
}

// Passes 1 for the nine scenes listed and 0 otherwise. The call is made in both cases, so the
// effect of the previous scene does not carry over.
void zSceneInitEnvironmentalSoundEffect() {
    static constexpr uint32_t kEchoScenes[] = {packedId("QD03"), packedId("WV01"), packedId("WV02"),
                                               packedId("WV03"), packedId("WV04"), packedId("WV05"),
                                               packedId("DY06"), packedId("ZC02"), packedId("VG04")};
    const zScene* s = sSceneCur;
    int effect = 0;
    for (uint32_t id : kEchoScenes)
        if (s && s->id == id) effect = 1;
    xSndSetEnvironmentalEffect(effect);
}

const char* zSceneGetAreaname(uint32_t) { return "Temp"; }

// Each link of the chain may be null, for instance the zeroed environment before its geometry is
// set, and the result is then null.
RpWorld* zSceneGetWorld() {
    zScene* s = sSceneCur;
    if (!s || !s->env || !s->env->geom) return nullptr;
    return s->env->geom->world;
}

// Tests for the package by opening it, first under the path name and then under the plain one, and
// closes it at once. Both names are made before the first open, so the two translate calls must
// not return the same buffer.
bool zSceneIsOnDisc(uint32_t id) {
    const uint32_t sid = upperSceneId(id);
    for (const char* name : {XST_translate_sid_path(sid, ".QAV"), XST_translate_sid(sid, ".QAV")}) {
        tag_xFile file{};
        if (iFileOpen(name, 0, &file) == 0) {
            iFileClose(&file);
            return true;
        }
    }
    return false;
}
