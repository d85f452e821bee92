#pragma once
// Pickups: collectable entities whose kind (currency, the main item, health
// and the level items) comes from a row of the pickup table. The player
// collects one by touch or an event grabs it; it flies to the player,
// credits what it gives and announces Pickup through its links; a
// respawning one comes back. All pickups share one spin.

#include <cstdint>

#include "engine/entity/xEntDrive.h"
#include "engine/math/xMath3.h"
#include "game/entity/zEnt.h"

class xSerial;
struct xScene;
struct xAnimFile;

// A row of the pickup table asset ("PICK", big-endian where it lies): the
// kind's name hash, its type and index (written at start-up), its model and
// its animation.
inline constexpr uint32_t kPickupRowSize = 20;
inline constexpr uint32_t kPickupTableHeader = 8;
struct zPickupRow {
    uint32_t id;
    uint8_t type;   // 0 currency, 1 item
    uint8_t index;
    uint32_t modelID;
    uint32_t animID;
};

// State codes (bits 0-5 of the state word) and its two flags.
enum : uint32_t {
    ZPICKUP_IDLE = 1,
    ZPICKUP_FALLING = 2,
    ZPICKUP_GRABBED = 4,
    ZPICKUP_COLLECTED = 8,
    ZPICKUP_DROPPABLE = 16,
    ZPICKUP_STATE_MASK = 0x3F,
    ZPICKUP_LIVE = 64,             // only a live pickup is collected by touch
    ZPICKUP_COLLIDE_FALLING = 128,  // collides only while falling
};

// Pickup flags of the asset.
enum : uint16_t {
    ZPICKUP_RESPAWNS = 0x1,
    ZPICKUP_TOUCH = 0x2,  // collectable by touch
};

// Flight flags.
enum : uint32_t {
    ZPICKUP_IN_FLIGHT = 0x1,
    ZPICKUP_FX_HIDDEN = 0x2,
};

// The pickup's part of its asset: the table row it is, its flags; the
// links follow at 92.
inline constexpr uint32_t kPickupPartAt = 84;
inline constexpr uint32_t kPickupLinksAt = 92;

struct zEntPickup {
    zEnt ent;
    uint32_t state;
    zPickupRow p;          // its row of the pickup table, in host order
    bool hasRow;           // false when the table had no row for it
    xAnimFile* anim;       // the row's animation, or null
    float animTime;
    float timer;           // no touch collection while above 0; times the respawn
    xVec3 grab_pos;        // where it was grabbed
    uint32_t flyflags;
    xVec3 vel;
    xVec3 droppos;
    xBase* followTarget;
    xVec3 followOffset;
    xEntDrive drv;         // rides a moving platform
    uint16_t pickupFlags;
};

void zEntPickupInit(void* object, void* asset);
void zEntPickupInit(zEntPickup* pickup, xEntAsset* asset);
void zEntPickup_Update(zEntPickup* pickup, xScene* sc, float dt);
int32_t zEntPickupEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

// The shared pickup spin and fades, once per frame unless paused.
void zEntPickup_SceneUpdate(float dt);
void zEntPickup_SceneEnter();
void zEntPickup_UpdateFlyToInterface(zEntPickup* pickups, uint32_t count, float dt);
// Does nothing: the flight is the update's.
void zEntPickup_FlyToInterface(zEntPickup* pickup, float dt);
// Drawing, by the scene before its effects.
void zEntPickup_Render(zEntPickup* pickups, uint32_t count);
void zEntPickup_RenderList(zEntPickup* pickups, uint32_t count);
void zEntPickup_RenderOne(xEnt* ent);

// Pickup start-up, once for the whole run.
void zEntPickup_Startup();
// Binds the kinds the game knows to the rows of the pickup table asset of
// globals.
void zPickupTableInit();
// The row of the pickup table with that id, or null.
const uint8_t* zPickupTableFind(uint32_t id);

// Tests every pickup of the scene against the player.
void zEntPickup_CheckAllPickupsAgainstPlayer(xScene* sc, float dt);
// Grab (it flies to the player), credit, and finish a collection.
void zEntPickup_DoPickup(zEntPickup* pickup);
void zEntPickup_GivePickup(zEntPickup* pickup);
void collectPickup(zEntPickup* pickup);
// Credits every reward in flight or queued at once.
void zEntPickup_GiveAllRewardsNow();
// The reward queue takes new requests while on.
void zEntPickup_RewardQueueSwitch(int32_t on);
void zEntPickup_Save(zEntPickup* o, xSerial* s);
void zEntPickup_Load(zEntPickup* o, xSerial* s);
// Before a save: every pickup in mid-flight to the player is given at once.
void zEntPickup_FlushGrabbed();
// The reward queue on, the main-collectible flags cleared.
void zEntPickup_SceneReset();
void zEntPickup_Setup(zEntPickup* pickup);
void zEntPickup_Reset(zEntPickup* pickup);
// The pickups' module set-up once every pickup is set up.
void zEntPickup_Setup();
// The reward pickups find what they are given by.
void zEntPickup_RewardPostSetup();
// The shared spin orientation of the pickups.
const xMat4x3* zEntPickup_SpinOrientation();

// Queues reward pickups of the given kinds (0 purple to 4 red) at a place
// they follow; nothing until rewards can be spawned.
void zEntPickup_SpawnNRewards(const uint32_t* kinds, uint32_t n, xVec3* position);
