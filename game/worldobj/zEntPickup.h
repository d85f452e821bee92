#pragma once
// Scene-created object; so far it only carries its base record.

#include <cstdint>
#include "engine/entity/xEnt.h"

struct zEntPickup {
    xEnt ent;
};

void zEntPickupInit(void* object, void* asset);

struct xScene;
// The shared pickup spin and fades, once per frame unless paused.
void zEntPickup_SceneUpdate(float dt);
void zEntPickup_SceneEnter();
void zEntPickup_UpdateFlyToInterface(zEntPickup* pickups, uint32_t count, float dt);
void zEntPickup_Render();
void zEntPickup_RenderList();

// Pickup start-up, once for the whole run.
void zEntPickup_Startup();
// Reads the pickup table asset of globals.
void zPickupTableInit();

// Tests every pickup of the scene against the player.
void zEntPickup_CheckAllPickupsAgainstPlayer(xScene* sc, float dt);
// Credits every reward in flight or queued at once.
void zEntPickup_GiveAllRewardsNow();
// The reward queue takes new requests while on.
void zEntPickup_RewardQueueSwitch(int32_t on);
class xSerial;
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
