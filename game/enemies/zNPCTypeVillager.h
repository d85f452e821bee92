#pragma once
// What the animation-table reader calls in the villagers: their table
// builders, null until the villagers are built.
#include <cstdint>

#include "engine/behave/xFactory.h"

struct xScene;

struct xAnimTable;

xAnimTable* ZNPC_AnimTable_Villager();
xAnimTable* ZNPC_AnimTable_BalloonBoy();
xAnimTable* ZNPC_AnimTable_SuperFriend();

// The villager family: no villager is made until the villagers are built.
xFactoryInst* ZNPC_Create_Villager(int32_t typeId, ZyvMemGrow* grow, void* user);
// The goals of the family, made from the goal table; none is built yet.
xFactoryInst* GOALCreate_Villager(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
void ZNPC_Destroy_Villager(xFactoryInst* product);
void ZNPC_Villager_Startup();
void ZNPC_Villager_Shutdown();
void zNPCVillager_ScenePrepare();
void zNPCVillager_ScenePostInit();
void zNPCVillager_SceneReset();
void zNPCVillager_Timestep(xScene* scene, float dt);
void zNPCVillager_SceneFinish();
