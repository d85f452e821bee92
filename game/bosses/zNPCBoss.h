#pragma once
// What the scene calls in the boss fights.
#include <cstdint>

#include "engine/behave/xFactory.h"

struct xScene;

struct zScene;

// Each scene update while paused in the boss's scene: a round's ended
// cutscene resets the arena for the next round.
void zNPCBKessra_GameIsPaused();
void zNPCBOrlup_GameIsPaused();
// At scene set-up: the arena's entities join the collision grids.
void zNPCBKessra_AddBoundEntsToGrid();
void zNPCBOrlup_AddBoundEntsToGrid();

struct xAnimTable;
// The fights' animation-table builders; null until the fights are built.
xAnimTable* ZNPC_AnimTable_Vorlag();
xAnimTable* ZNPC_AnimTable_Skarvel();
xAnimTable* ZNPC_AnimTable_Prawn();
xAnimTable* ZNPC_AnimTable_BossKessra();
xAnimTable* ZNPC_AnimTable_BossOrlup();
xAnimTable* ZNPC_AnimTable_BossWX1();
xAnimTable* ZNPC_AnimTable_BossWX2();
xAnimTable* ZNPC_AnimTable_BossFVubbyArm();
xAnimTable* ZNPC_AnimTable_BossGrubbet();
xAnimTable* ZNPC_AnimTable_BossKessraHead();
xAnimTable* ZNPC_AnimTable_BossKessraScoreboard();

// The boss and sub-boss families: none is made until the fights are built.
xFactoryInst* ZNPC_Create_Boss(int32_t typeId, ZyvMemGrow* grow, void* user);
// The goals of the family, made from the goal table; none is built yet.
xFactoryInst* GOALCreate_SubBoss(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
xFactoryInst* GOALCreate_Boss(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
void ZNPC_Destroy_Boss(xFactoryInst* product);
void ZNPC_Boss_Startup();
void ZNPC_Boss_Shutdown();
void ZNPC_SubBoss_Startup();
void ZNPC_SubBoss_Shutdown();
void zNPCBoss_ScenePrepare();
void zNPCBoss_SceneFinish();
void zNPCSubBoss_ScenePrepare();
void zNPCSubBoss_SceneFinish();
xFactoryInst* ZNPC_Create_SubBoss(int32_t typeId, ZyvMemGrow* grow, void* user);
void ZNPC_Destroy_SubBoss(xFactoryInst* product);
