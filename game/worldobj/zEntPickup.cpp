#include "game/worldobj/zEntPickup.h"

#include "engine/objects/xBase.h"

void zEntPickupInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zEntPickup_SceneUpdate(float) {}
void zEntPickup_SceneEnter() {}
void zEntPickup_UpdateFlyToInterface(zEntPickup*, uint32_t, float) {}
void zEntPickup_Render() {}
void zEntPickup_RenderList() {}

void zEntPickup_Startup() {}
void zPickupTableInit() {}

// Pickups are not collected by touch yet, and no reward is ever queued.
void zEntPickup_CheckAllPickupsAgainstPlayer(xScene*, float) {}
void zEntPickup_GiveAllRewardsNow() {}
void zEntPickup_RewardQueueSwitch(int32_t) {}
