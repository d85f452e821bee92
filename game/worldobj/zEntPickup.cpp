#include "game/worldobj/zEntPickup.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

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
// The entity bits (enabled, visible), the 7-bit state and one flag bit. The
// pickup keeps no state of its own yet: zeros are written and what is read
// is dropped, so saves keep the pickup's layout.
void zEntPickup_Save(zEntPickup* o, xSerial* s) {
    xEntSave(&o->ent, s);
    s->Write_b7(0);
    s->Write_b1(0);
}

void zEntPickup_Load(zEntPickup* o, xSerial* s) {
    xEntLoad(&o->ent, s);
    uint32_t state = 0;
    int32_t flag = 0;
    s->Read_b7(&state);
    s->Read_b1(&flag);
}
// No pickup flies to the player yet, and no reward queue exists.
void zEntPickup_FlushGrabbed() {}
void zEntPickup_SceneReset() {}
void zEntPickup_Setup(zEntPickup*) {}
void zEntPickup_Reset(zEntPickup*) {}
void zEntPickup_Setup() {}
void zEntPickup_RewardPostSetup() {}
