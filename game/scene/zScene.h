#pragma once
// The game's scene: every object of the level, built from the scene's
// packages through the object-type table.

#include "engine/scene/xScene.h"

#include <cstddef>
#include <cstdint>

class xSerial;
struct xBase;
struct xDynAsset;
struct _zPortal;
struct _zEnv;

constexpr uint32_t kSceneBaseTypes = 72;

struct zScene : xScene {
    _zPortal* pendingPortal;
    uint32_t objectCount;
    xBase** objects;
    uint32_t updateCount;
    xBase** updateList;
    uint32_t typeCount[kSceneBaseTypes];
    void* typeObjects[kSceneBaseTypes];
    _zEnv* envObject;
};

struct zSceneObjectInstanceDesc;
typedef uint32_t (*zSceneInitFunc)(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
typedef void (*zSceneObjectInit)(void* object, void* asset);

struct zSceneObjectInstanceDesc {
    const char* name;
    uint32_t baseType;
    uint32_t assetType;
    uint32_t objectSize;
    zSceneInitFunc sceneInit;
    zSceneObjectInit objectInit;
};

typedef void (*zSceneDynamicLoad)(xBase& data, xDynAsset& asset, size_t size);

struct dynamic_type_data {
    const char* name;
    uint32_t baseType;
    uint32_t objectSize;
    uint8_t isEntity;
    zSceneDynamicLoad load;
};

extern zSceneObjectInstanceDesc sInitTable[];
extern const dynamic_type_data dynamic_types[];
extern const uint32_t dynamic_type_count;
extern int32_t sMemDepthSceneStart;
extern int32_t sMemDepthJustQAVStart;

void zSceneInit(uint32_t theSceneID, int32_t reloadInProgress);
// The sound engine's echo for the scenes that have one, none elsewhere.
void zSceneInitEnvironmentalSoundEffect();
// The set-up pass over the finished object set: objects resolve one
// another, then the level of detail, space, driver order, light kits and
// update culling of the scene are prepared.
void zSceneSetup();
// Ends the current scene: its packages are unloaded and memory goes back to
// the marks its init took (with reload, only the main package and what came
// after the companion package).
void zSceneExit(int32_t reload);
// The lost-chance reset of the current scene.
void zSceneReset();
// Write and read the scene's persistent state in the serializer.
void zSceneSave(zScene* s, xSerial* serial);
void zSceneLoad(zScene* s, xSerial* serial);
// Records a portal's switch: the next scene update moves the game to the
// scene-switch state, or (target is this scene, force 0) the player moves
// at once.
void zSceneSwitch(_zPortal* portal, int32_t force);
// Whether the pending portal leads out of the current level.
int32_t zSceneLeavingLevel();
// The heap's memory-level hook and the scene's autosave hook; nothing to do.
void zSceneMemLvlChkCB();
void zSceneAutoSave();
// The exit's per-object step: sounds attached to the object lose their owner.
xBase* zSceneExitSoundIteratorCB(xBase* b, zScene* s, void* data);
// Reverses `size` bytes in place (a portal's scene id stored backwards).
void HackSwapIt(char* buf, int32_t size);

// The levels: the scenes whose ids begin with a level's two-letter prefix.
struct zSceneLevel {
    const char* name;
    const char* prefix;
};
constexpr int32_t kSceneLevelCount = 15;
extern const zSceneLevel sLevelTable[kSceneLevelCount];
// The name of the scene's level; "Level Not Found" for none.
const char* zSceneGetLevelName(uint32_t sceneID);
// The index of the scene's level (of the current scene without an id); 0 for none.
int32_t zSceneGetLevelIndex(uint32_t sceneID);
int32_t zSceneGetLevelIndex();
// The prefix of a level index below 15, else null.
const char* zSceneGetLevelPrefix(int32_t index);
// The progress the save screens show: the main-item count.
int32_t zSceneCalcProgress();
// The pause map's visited markers: the UI objects named after scene ids ("Q 01
// VISITED" for QH01), lit for this scene and for every scene with a client.
void zSceneEnableVisited(zScene* s);
int32_t zSceneSetup_serialTraverseCB(uint32_t clientID, xSerial* s);
// 1 when the pending portal leaves the level (Level Begin is sent then).
extern int32_t gLevelChanged;
// Set when a portal moved the player (read by the out-of-bounds rescue).
extern bool oob_player_teleported;
// Whether scenes also load their companion package (an INI setting).
void zSceneSetCompanionPackages(int32_t on);
int32_t zSceneCompanionPackages();

zScene* zSceneGetCurrent();
struct RpWorld;
// The current scene's world, null without a scene or world.
RpWorld* zSceneGetWorld();
// Whether the disc holds the main package of a scene id.
bool zSceneIsOnDisc(uint32_t id);
void zSceneSetCurrent(zScene* s);

xBase* zSceneFindObject(uint32_t id);
xBase* zSceneGetObject(int32_t type, int32_t idx);
const char* zSceneGetName(uint32_t id);
// The area name of a scene.
const char* zSceneGetAreaname(uint32_t id);
const char* zSceneGetName(xBase* b);

typedef xBase* (*zSceneForAllBaseCallback)(xBase* b, zScene* s, void* data);
void zSceneForAllBase(zSceneForAllBaseCallback func, void* data);
void zSceneForAllBase(zSceneForAllBaseCallback func, int32_t baseType, void* data);

void zSceneSet(xBase* b, uint32_t index);
int32_t BaseTypeNeedsUpdate(uint8_t baseType);

// The count, creation and update-list passes of scene init over the assets
// of the open packages, for a scene whose engine part is initialised.
void zSceneInitObjects(zScene* s);

// The id hash.
extern int32_t scobj_size;
extern int32_t nidbps;
void zSceneObjHashtableInit(int32_t count);
void zSceneObjHashtableExit();
int32_t zSceneObjHashtableUsage();
void zSceneObjHashtableAdd(uint32_t id, xBase* base);
xBase* zSceneObjHashtableGet(uint32_t id);

// Scene-init functions of the object-type table.
uint32_t zSceneInitFunc_Default(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t zSceneInitFunc_DefaultEnt(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t zSceneInitFunc_MovePoint(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t zSceneInitFunc_WXNPC(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t zSceneInitFunc_Player(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t zSceneInitFunc_Camera(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t zSceneInitFunc_Surface(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t zSceneInitFunc_Gust(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t zSceneInitFunc_Volume(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t zSceneInitFunc_LobMaster(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t zSceneInitFunc_Dispatcher(zScene* s, zSceneObjectInstanceDesc* desc, uint32_t base_idx);
uint32_t init_dynamic_types(zScene* s, uint32_t base_idx);
uint32_t init_dynamic_type(zScene* s, const dynamic_type_data& d, uint32_t base_idx);
