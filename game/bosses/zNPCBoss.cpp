/*
 * Gives the scene and the factories boss entry points that do no work yet. The animation-table
 * builders and the create functions return null whatever type or goal is asked for, so callers
 * must accept a null result, and the scene, pause and start-up hooks are empty. Just the two
 * destroy functions act on their argument.
 */
#include "game/bosses/zNPCBoss.h"

// No boss has been set up yet, so there is no arena to reset or file.
void zNPCBKessra_GameIsPaused() {}
void zNPCBOrlup_GameIsPaused() {}
void zNPCBKessra_AddBoundEntsToGrid() {}
void zNPCBOrlup_AddBoundEntsToGrid() {}

xAnimTable* ZNPC_AnimTable_Vorlag() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Skarvel() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Prawn() { return nullptr; }
xAnimTable* ZNPC_AnimTable_BossKessra() { return nullptr; }
xAnimTable* ZNPC_AnimTable_BossOrlup() { return nullptr; }
xAnimTable* ZNPC_AnimTable_BossWX1() { return nullptr; }
xAnimTable* ZNPC_AnimTable_BossWX2() { return nullptr; }
xAnimTable* ZNPC_AnimTable_BossFVubbyArm() { return nullptr; }
xAnimTable* ZNPC_AnimTable_BossGrubbet() { return nullptr; }
xAnimTable* ZNPC_AnimTable_BossKessraHead() { return nullptr; }
xAnimTable* ZNPC_AnimTable_BossKessraScoreboard() { return nullptr; }

// The boss and sub-boss families: none is made until the fights are built.
xFactoryInst* ZNPC_Create_Boss(int32_t, ZyvMemGrow*, void*) { return nullptr; }
// Runs the destructor in place and frees nothing: the storage stays with whoever provided it. The
// product must not be null.
void ZNPC_Destroy_Boss(xFactoryInst* product) { product->~xFactoryInst(); }
void ZNPC_Boss_Startup() {}
void ZNPC_Boss_Shutdown() {}
void ZNPC_SubBoss_Startup() {}
void ZNPC_SubBoss_Shutdown() {}
void zNPCBoss_ScenePrepare() {}
void zNPCBoss_SceneFinish() {}
void zNPCSubBoss_ScenePrepare() {}
void zNPCSubBoss_SceneFinish() {}
xFactoryInst* ZNPC_Create_SubBoss(int32_t, ZyvMemGrow*, void*) { return nullptr; }
void ZNPC_Destroy_SubBoss(xFactoryInst* product) { product->~xFactoryInst(); }

xFactoryInst* GOALCreate_SubBoss(int32_t, ZyvMemGrow*, void*) { return nullptr; }
xFactoryInst* GOALCreate_Boss(int32_t, ZyvMemGrow*, void*) { return nullptr; }
