#include "game/enemies/zNPCTypeVillager.h"

xAnimTable* ZNPC_AnimTable_Villager() { return nullptr; }
xAnimTable* ZNPC_AnimTable_BalloonBoy() { return nullptr; }
xAnimTable* ZNPC_AnimTable_SuperFriend() { return nullptr; }

// The villager family: no villager is made until the villagers are built.
xFactoryInst* ZNPC_Create_Villager(int32_t, ZyvMemGrow*, void*) { return nullptr; }
void ZNPC_Destroy_Villager(xFactoryInst* product) { product->~xFactoryInst(); }
void ZNPC_Villager_Startup() {}
void ZNPC_Villager_Shutdown() {}
void zNPCVillager_ScenePrepare() {}
void zNPCVillager_ScenePostInit() {}
void zNPCVillager_SceneReset() {}
void zNPCVillager_Timestep(xScene*, float) {}
void zNPCVillager_SceneFinish() {}

xFactoryInst* GOALCreate_Villager(int32_t, ZyvMemGrow*, void*) { return nullptr; }
