#pragma once
// The robot-spawner machine.
#include <cstdint>

#include "engine/behave/xFactory.h"

// The robot-spawner machine: none is made until it is built.
xFactoryInst* ZNPC_Create_Vroonex(int32_t typeId, ZyvMemGrow* grow, void* user);
// The goals of the family, made from the goal table; none is built yet.
xFactoryInst* GOALCreate_Vroonex(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
void ZNPC_Destroy_Vroonex(xFactoryInst* product);
void ZNPC_Vroonex_Startup();
void ZNPC_Vroonex_Shutdown();
void zNPCVroonex_ScenePrepare();
void zNPCVroonex_ScenePostInit();
void zNPCVroonex_SceneFinish();
