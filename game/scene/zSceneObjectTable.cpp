// The object-type table: which asset type makes which objects, and how.

#include "engine/asset/xstransvc.h"
#include "engine/fx/xFog.h"
#include "engine/particles/xPar.h"
#include "engine/sfx/xSFX.h"
#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xDynAsset.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xObjAsset.h"
#include "engine/util/xString.h"
#include "game/camera/zCameraFly.h"
#include "game/camera/zCameraTweak.h"
#include "game/hud/xhud.h"
#include "game/npc/zNPCMgr.h"
#include "game/player/zEntPlayer.h"
#include "game/portal/zPortal.h"
#include "game/player/zEntPlayerBungeeState.h"
#include "game/scene/zScene.h"
#include "game/text/ztalkbox.h"
#include "game/text/ztaskbox.h"
#include "game/text/ztextbox.h"
#include "game/ui/zUI.h"
#include "game/worldobj/xBoulderGenerator.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/xTimer.h"
#include "game/worldobj/zBusStop.h"
#include "game/worldobj/zCamMarker.h"
#include "game/worldobj/zConditional.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "game/worldobj/zDiscoFloor.h"
#include "game/worldobj/zDispatcher.h"
#include "game/worldobj/zEGenerator.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntDestructObj.h"
#include "game/worldobj/zEntHangable.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zEntSimpleObj.h"
#include "game/worldobj/zEntTeleportBox.h"
#include "game/worldobj/zEntTrackPhysics.h"
#include "game/worldobj/zEntTrigger.h"
#include "game/worldobj/zEnv.h"
#include "game/worldobj/zGust.h"
#include "game/worldobj/zLight.h"
#include "game/worldobj/zMovePoint.h"
#include "game/worldobj/zPendulum.h"
#include "game/worldobj/zPlatform.h"
#include "game/worldobj/zScript.h"
#include "game/worldobj/zSurface.h"
#include "game/worldobj/zTaxi.h"
#include "game/worldobj/zVolume.h"
#include "sdk/os/os.h"

#include <cstring>

namespace {

// The array bound of 5 admits exactly four characters and the terminator, so short tags need their
// padding blank, as in "SFX ". The first character lands in the top byte: "DYNA" becomes
// 0x44594E41.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}
constexpr uint32_t kDynaType = fourcc("DYNA");

// The i-th asset of a type, brought to host order and checked; null when
// it is missing or refused.
void* objectAsset(uint32_t type, uint32_t i, uint32_t* size = nullptr) {
    uint32_t bytes = 0;
    void* asset = xSTFindAssetByType(type, static_cast<int32_t>(i), &bytes);
    // The size is handed back before the check, so a caller gets it even when the asset is refused
    // and the result is null.
    if (size) *size = bytes;
    if (!asset || !xObjAssetPrepare(type, asset, bytes)) return nullptr;
    return asset;
}

// A refused asset still has its place in the lists, as an empty record.
void placeholder(xBase* b, uint32_t baseType) {
    // Only the type and flags are written. The record gets no id here and its callers do not hash
    // it, so it can be reached by index but not by id.
    b->baseType = static_cast<uint8_t>(baseType);
    b->flags = 0;
}

// The object must already carry its final id, because the hash files it under the id it has now
// and ignores an id of 0.
void store(xBase* b, uint32_t index) {
    zSceneSet(b, index);
    zSceneObjHashtableAdd(b->id, b);
}

// Makes all objects of one type in a single block, record i from asset i at scene index base_idx +
// i. The return value is the first index free for the next type, so it must advance by the full
// count even when some assets are refused.
uint32_t defaultInit(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx, bool entity) {
    uint32_t count = s->typeCount[desc->baseType];
    if (count == 0) return base_idx;
    uint8_t* block = static_cast<uint8_t*>(xMemAlloc(gActiveHeap, count * desc->objectSize, 0));
    if (!block) {
        OSReport("zScene: no memory for %u %s objects\n", count, desc->name);
        // The type's index range stays reserved without objects: with base_idx 40 and 5 objects,
        // the next type still starts at 45 and this call sets nothing at 40 to 44.
        return base_idx + count;
    }
    s->typeObjects[desc->baseType] = block;
    for (uint32_t i = 0; i < count; ++i) {
        xBase* b = reinterpret_cast<xBase*>(block + i * desc->objectSize);
        // The index is filled before the asset is looked at, so a refused asset cannot shift the
        // objects after it.
        zSceneSet(b, base_idx + i);
        void* asset = objectAsset(desc->assetType, i);
        if (!asset) {
            placeholder(b, desc->baseType);
            continue;
        }
        if (desc->objectInit) desc->objectInit(b, asset);
        // Hashing has to wait for objectInit, since this function does not set the id itself.
        zSceneObjHashtableAdd(b->id, b);
        // The cast holds only if the record starts with an xEnt, which is why rows using the
        // entity initializer size their records with entityRecord. Placeholders never get this far
        // and stay off the entity list.
        if (entity) xSceneAddEnt(s, reinterpret_cast<xEnt*>(b));
    }
    return base_idx + count;
}

// For types whose objects live in an array owned by another module. It registers them by index and
// id but allocates nothing and leaves typeObjects untouched. An index for which get returns null
// is skipped, yet still counts toward the returned index.
template <typename T>
uint32_t ownerArrayInit(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx, T* (*get)(uint16_t),
                        void (*each)(T*) = nullptr) {
    uint32_t count = s->typeCount[desc->baseType];
    for (uint32_t i = 0; i < count; ++i) {
        T* obj = get(static_cast<uint16_t>(i));
        if (!obj) continue;
        store(&obj->base, base_idx + i);
        // The callback runs once the object is registered, and only for objects that exist.
        if (each) each(obj);
    }
    return base_idx + count;
}

// Room for one record of a row: every record starts with the base record, and
// an entity row's records with the entity record.
template <typename T>
constexpr uint32_t baseRecord() {
    // Taking the larger size keeps a placeholder's writes to the base record inside its own slot,
    // whatever size T has.
    return static_cast<uint32_t>(sizeof(T) > sizeof(xBase) ? sizeof(T) : sizeof(xBase));
}
template <typename T>
constexpr uint32_t entityRecord() {
    // For a 100-byte T and a 200-byte xEnt this gives 200, so code that treats the record as an
    // entity does not run into the next one.
    return static_cast<uint32_t>(sizeof(T) > sizeof(xEnt) ? sizeof(T) : sizeof(xEnt));
}

}  // namespace

uint32_t zSceneInitFunc_Default(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx) {
    return defaultInit(s, desc, base_idx, false);
}

uint32_t zSceneInitFunc_DefaultEnt(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx) {
    return defaultInit(s, desc, base_idx, true);
}

// Follows the default pass, but the records come from the move point module's own pool, so the
// row's objectSize is not used here.
uint32_t zSceneInitFunc_MovePoint(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx) {
    uint32_t count = s->typeCount[desc->baseType];
    zMovePoint* pool = zMovePoint_GetMemPool(static_cast<int32_t>(count));
    if (!pool) return base_idx;
    s->typeObjects[desc->baseType] = pool;
    for (uint32_t i = 0; i < count; ++i) {
        zMovePoint* mp = &pool[i];
        zSceneSet(&mp->base, base_idx + i);
        // A refused asset still occupies pool[i], which keeps pool position and scene index in
        // step: pool[3] is at base_idx + 3 whether or not its asset was accepted.
        if (void* asset = objectAsset(desc->assetType, i)) {
            zMovePointInit(mp, static_cast<xMovePointAsset*>(asset));
            zSceneObjHashtableAdd(mp->base.id, &mp->base);
        } else {
            placeholder(&mp->base, desc->baseType);
        }
    }
    return base_idx + count;
}

// The NPC manager creates each object separately, which is why the table row has size 0. With no
// common block to point at, typeObjects is null, and code walking NPCs has to go through the
// scene's indices.
uint32_t zSceneInitFunc_WXNPC(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx) {
    uint32_t count = s->typeCount[desc->baseType];
    s->typeObjects[desc->baseType] = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        void* asset = objectAsset(desc->assetType, i);
        xEnt* npc = asset ? zNPCMgr_createNPCInst(static_cast<int>(i), static_cast<const xEntAsset*>(asset)) : nullptr;
        // No placeholder is possible without a record, so a refused asset or a failed creation
        // leaves this index unset while the later NPCs keep theirs.
        if (!npc) continue;
        store(&npc->base, base_idx + i);
        xSceneAddEnt(s, npc);
    }
    return base_idx + count;
}

// There is a single player entity, however many player assets the scene has. It is registered at
// each of their indices and hashed under each id it is given, and it ends with the id of the last
// accepted asset.
uint32_t zSceneInitFunc_Player(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx) {
    uint32_t count = s->typeCount[desc->baseType];
    xEnt* player = zEntPlayer_Entity();
    for (uint32_t i = 0; i < count; ++i) {
        const xBaseAsset* asset = static_cast<const xBaseAsset*>(objectAsset(desc->assetType, i));
        // The id is changed before store, which hashes the player under its current id. A refused
        // asset leaves the previous id in place.
        if (asset) player->base.id = asset->id;
        player->base.baseType = static_cast<uint8_t>(desc->baseType);
        store(&player->base, base_idx + i);
        // Adding on the last pass alone puts the player on the entity list once: with two assets,
        // i = 0 only registers it and i = 1 also adds it. A scene without a player asset adds
        // nothing.
        if (i == count - 1) xSceneAddEnt(s, player);
    }
    return base_idx + count;
}

// Does the default pass by hand with an initializer that takes a const asset. A failed allocation
// still reserves the type's indices.
uint32_t zSceneInitFunc_Camera(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx) {
    uint32_t count = s->typeCount[desc->baseType];
    if (count == 0) return base_idx;
    zCamMarker* markers = static_cast<zCamMarker*>(xMemAlloc(gActiveHeap, count * sizeof(zCamMarker), 0));
    if (!markers) return base_idx + count;
    s->typeObjects[desc->baseType] = markers;
    for (uint32_t i = 0; i < count; ++i) {
        zSceneSet(&markers[i].base, base_idx + i);
        if (void* asset = objectAsset(desc->assetType, i)) {
            zCamMarkerInit(&markers[i].base, static_cast<const xBaseAsset*>(asset));
            zSceneObjHashtableAdd(markers[i].base.id, &markers[i].base);
        } else {
            placeholder(&markers[i].base, desc->baseType);
        }
    }
    return base_idx + count;
}

uint32_t zSceneInitFunc_Surface(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx) {
    // The surfaces were made before the object pass (zSurfaceInit).
    return ownerArrayInit<xSurface>(s, desc, base_idx, xSurfaceGetByIdx);
}

uint32_t zSceneInitFunc_Gust(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx) {
    // The gusts must be set up before the loop asks for them by index.
    zGustInit();
    return ownerArrayInit<zGust>(s, desc, base_idx, zGustGetGust);
}

uint32_t zSceneInitFunc_Volume(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx) {
    // As with gusts, set-up comes first. Each volume is then also passed to zLightSetVolume after
    // it has been registered.
    zVolumeInit();
    return ownerArrayInit<xVolume>(s, desc, base_idx, zVolumeGetVolume, zLightSetVolume);
}

// Makes nothing and returns base_idx unchanged, so the type takes up no indices, whatever its
// count.
uint32_t zSceneInitFunc_LobMaster(zScene*, zSceneObjectInstanceDesc*, uint32_t base_idx) { return base_idx; }

// Follows the move point pass with the dispatcher module's pool. If the pool is missing, the
// type's indices stay reserved but unset.
uint32_t zSceneInitFunc_Dispatcher(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx) {
    uint32_t count = s->typeCount[desc->baseType];
    st_ZDISPATCH_DATA* pool = zDispatcher_memPool(static_cast<int32_t>(count));
    if (!pool) return base_idx + count;
    s->typeObjects[desc->baseType] = pool;
    for (uint32_t i = 0; i < count; ++i) {
        zSceneSet(&pool[i].base, base_idx + i);
        if (void* asset = objectAsset(desc->assetType, i)) {
            zDispatcher_Init(&pool[i], static_cast<const xBaseAsset*>(asset));
            zSceneObjHashtableAdd(pool[i].base.id, &pool[i].base);
        } else {
            placeholder(&pool[i].base, desc->baseType);
        }
    }
    return base_idx + count;
}

// One row of the dynamic types: its objects from the matching 'DYNA' assets,
// in index order, at consecutive indices from base_idx.
uint32_t init_dynamic_type(zScene* s, const dynamic_type_data& d, uint32_t base_idx) {
    // Stays null even when objects are made, so dynamic objects are reached by scene index or by
    // id, not through typeObjects.
    s->typeObjects[d.baseType] = nullptr;
    const uint32_t count = s->typeCount[d.baseType];
    if (count == 0) return base_idx;
    uint8_t* block = nullptr;
    // A row with size 0 makes no block and ends at the next check with its indices reserved, just
    // as after a failed allocation.
    if (d.objectSize) block = static_cast<uint8_t*>(xMemAlloc(gActiveHeap, count * d.objectSize, 0));
    if (!block) return base_idx + count;
    const int32_t dynaCount = xSTAssetCountByType(kDynaType);
    // All dynamic types share one asset type, so the row's name, compared as a hash, picks out its
    // own assets. It has to match the name used in the data exactly.
    const uint32_t hash = xStrHash(d.name);
    uint32_t made = 0;
    // Two counters run here: i walks all the 'DYNA' assets, made counts this row's objects. If
    // assets 0, 2 and 5 match, they become records 0, 1 and 2. Stopping at count keeps the writes
    // inside the block.
    for (int32_t i = 0; i < dynaCount && made < count; ++i) {
        uint32_t size = 0;
        xDynAsset* asset = static_cast<xDynAsset*>(objectAsset(kDynaType, static_cast<uint32_t>(i), &size));
        // The order of the tests matters: the size is checked before asset->type is read, so a
        // truncated asset is passed over without reading beyond it. Skipped assets get no
        // placeholder.
        if (!asset || size < sizeof(xDynAsset) || asset->type != hash) continue;
        // The asset gets the row's type before load runs, so the loader sees the same number that
        // the scene's tables are indexed by.
        asset->base.baseType = static_cast<uint8_t>(d.baseType);
        xBase* b = reinterpret_cast<xBase*>(block + made * d.objectSize);
        zSceneSet(b, base_idx + made);
        d.load(*b, *asset, size);
        if (d.isEntity) xSceneAddEnt(s, reinterpret_cast<xEnt*>(b));
        zSceneObjHashtableAdd(b->id, b);
        ++made;
    }
    // Advances by count rather than made, so refused assets leave unset indices at the end of the
    // range instead of moving the next row.
    return base_idx + count;
}

uint32_t init_dynamic_types(zScene* s, uint32_t base_idx) {
    // Each row starts at the index where the previous one ended, so the order of dynamic_types
    // fixes the scene indices of all dynamic objects.
    for (uint32_t row = 0; row < dynamic_type_count; ++row) base_idx = init_dynamic_type(s, dynamic_types[row], base_idx);
    return base_idx;
}

// Short names for the table alone, undefined after it. ENT also puts the object on the entity
// list, so it belongs with entityRecord, and DEF with baseRecord.
#define ENT zSceneInitFunc_DefaultEnt
#define DEF zSceneInitFunc_Default

// The row with the null name ends the table and must stay last. A type number indexes typeCount
// and typeObjects, so no two rows may share one, dynamic rows included. Size 0 marks rows whose
// initializer does not allocate records, and a null last field those whose initializer does not go
// through objectInit.
zSceneObjectInstanceDesc sInitTable[] = {
    {"Trig", 1, fourcc("TRIG"), entityRecord<zEntTrigger>(), ENT, zEntTriggerInit},
    {"Move Point", 13, fourcc("MVPT"), baseRecord<zMovePoint>(), zSceneInitFunc_MovePoint, nullptr},
    {"Pickup", 4, fourcc("PKUP"), entityRecord<zEntPickup>(), ENT, zEntPickupInit},
    {"Simple", 11, fourcc("SIMP"), entityRecord<zEntSimpleObj>(), ENT, zEntSimpleObj_Init},
    {"ParticleSystem", 39, fourcc("PARS"), baseRecord<xParSys>(), DEF, xParSysInit},
    {"ParticleEmitter", 38, fourcc("PARE"), baseRecord<xParEmitter>(), DEF, xParEmitterInit},
    {"Track", 63, fourcc("TRCK"), entityRecord<zEntSimpleObj>(), ENT, zEntTrackPhysics_Init},
    {"Platform", 6, fourcc("PLAT"), entityRecord<zPlatform>(), ENT, zPlatform_Init},
    {"Pendulum", 18, fourcc("PEND"), entityRecord<_zPendulum>(), ENT, zPendulum_Init},
    {"Hanger", 23, fourcc("HANG"), entityRecord<zEntHangable>(), ENT, zEntHangable_Init},
    {"DestructObj", 27, fourcc("DSTR"), entityRecord<zEntDestructObj>(), ENT, zEntDestructObj_Init},
    {"Boulder", 47, fourcc("BOUL"), entityRecord<xEntBoulder>(), ENT, xEntBoulder_Init},
    {"NPC", 43, fourcc("VIL "), 0, zSceneInitFunc_WXNPC, nullptr},
    {"Button", 24, fourcc("BUTN"), entityRecord<_zEntButton>(), ENT, zEntButton_Init},
    {"Player", 3, fourcc("PLYR"), 0, zSceneInitFunc_Player, nullptr},
    {"Timer", 14, fourcc("TIMR"), baseRecord<xTimer>(), DEF, xTimerInit},
    {"Counter", 22, fourcc("CNTR"), baseRecord<_xCounter>(), DEF, xCounterInit},
    {"SFX", 19, fourcc("SFX "), baseRecord<xSFX>(), DEF, xSFXInit},
    {"Group", 17, fourcc("GRUP"), baseRecord<xGroup>(), DEF, xGroupInit},
    {"Portal", 16, fourcc("PORT"), baseRecord<_zPortal>(), DEF, zPortalInit},
    {"Camera", 7, fourcc("CAM "), baseRecord<zCamMarker>(), zSceneInitFunc_Camera, nullptr},
    {"Surface", 26, fourcc("SURF"), 0, zSceneInitFunc_Surface, nullptr},
    {"Gust", 28, fourcc("GUST"), 0, zSceneInitFunc_Gust, nullptr},
    {"Volume", 29, fourcc("VOLU"), 0, zSceneInitFunc_Volume, nullptr},
    {"Conditional", 31, fourcc("COND"), baseRecord<_zConditional>(), DEF, zConditionalInit},
    {"Lob Master", 35, fourcc("LOBM"), 0, zSceneInitFunc_LobMaster, nullptr},
    {"Env", 5, fourcc("ENV "), baseRecord<_zEnv>(), DEF, zEnvInit},
    {"Dispatcher", 30, fourcc("DPAT"), baseRecord<st_ZDISPATCH_DATA>(), zSceneInitFunc_Dispatcher, nullptr},
    {"UI", 32, fourcc("UI  "), entityRecord<zUI>(), ENT, zUI_Init},
    {"UI Font", 33, fourcc("UIFT"), entityRecord<zUIFont>(), ENT, zUIFont_Init},
    {"Fog", 36, fourcc("FOG "), baseRecord<xFog>(), DEF, xFogInit},
    {"Light", 37, fourcc("LITE"), baseRecord<_zLight>(), DEF, zLightInit},
    {"CutSceneMgr", 40, fourcc("CSNM"), baseRecord<zCutsceneMgr>(), DEF, zCutsceneMgrInit},
    {"EGenerator", 41, fourcc("EGEN"), entityRecord<zEGenerator>(), ENT, zEGenerator_Init},
    {"Script", 42, fourcc("SCRP"), baseRecord<_zScript>(), DEF, zScriptInit},
    {"Disco Floor", 56, fourcc("DSCO"), baseRecord<z_disco_floor>(), DEF, z_disco_floor::init},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

#undef ENT
#undef DEF

// The fields are name, type number, record size, entity flag and loader. A row with the flag set
// needs entityRecord, as Teleport has, because init_dynamic_type casts its objects to xEnt.
// Renaming a row cuts it off from its assets, since the name is what gets hashed.
const dynamic_type_data dynamic_types[] = {
    {"game_object:Teleport", 49, entityRecord<_zEntTeleportBox>(), 1, zEntTeleportBox_Init},
    {"game_object:BusStop", 50, baseRecord<zBusStop>(), 0, zBusStop_Init},
    {"game_object:text_box", 51, baseRecord<ztextbox>(), 0, ztextbox::load},
    {"game_object:talk_box", 52, baseRecord<ztalkbox>(), 0, ztalkbox::load},
    {"game_object:task_box", 53, baseRecord<ztaskbox>(), 0, ztaskbox::load},
    {"game_object:BoulderGenerator", 54, baseRecord<xBoulderGenerator>(), 0, xBoulderGenerator_Init},
    {"game_object:Taxi", 57, baseRecord<zTaxi>(), 0, zTaxi_Init},
    {"hud:model", 58, baseRecord<xhud::object<xhud::model_widget>>(), 0, xhud::model_widget::load},
    {"hud:meter:font", 59, baseRecord<xhud::object<xhud::font_meter_widget>>(), 0, xhud::font_meter_widget::load},
    {"hud:meter:unit", 60, baseRecord<xhud::object<xhud::unit_meter_widget>>(), 0, xhud::unit_meter_widget::load},
    {"hud:text", 71, baseRecord<xhud::object<xhud::text_widget>>(), 0, xhud::text_widget::load},
    {"game_object:bungee_hook", 61, baseRecord<bungee_state::hook_type>(), 0, bungee_state::load},
    {"game_object:Flythrough", 62, baseRecord<zCameraFly>(), 0, zCameraFly_Init},
    {"game_object:Camera_Tweak", 69, baseRecord<zCameraTweak>(), 0, zCameraTweak_Init},
};
// Taken from the array itself, so a new row is picked up without a count to maintain.
const uint32_t dynamic_type_count = sizeof(dynamic_types) / sizeof(dynamic_types[0]);
