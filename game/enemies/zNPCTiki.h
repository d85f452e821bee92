#pragma once
// What the scene set-up calls in the totem enemies.
#include <cstdint>

#include "engine/behave/xFactory.h"

struct xScene;

// At scene set-up and reset: the totems' effects, and their stacking.
void zNPCTiki_InitFX();
void zNPCTiki_InitStacking();

struct xAnimTable;
// The totems' animation table; null until the totems are built.
xAnimTable* ZNPC_AnimTable_Tiki();

// The totem family: no totem is made until the totems are built.
xFactoryInst* ZNPC_Create_Tiki(int32_t typeId, ZyvMemGrow* grow, void* user);
// The goals of the family, made from the goal table; none is built yet.
xFactoryInst* GOALCreate_Tiki(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
void ZNPC_Destroy_Tiki(xFactoryInst* product);
void ZNPC_Tiki_Startup();
void ZNPC_Tiki_Shutdown();
void zNPCTiki_Timestep(xScene* scene, float dt);
