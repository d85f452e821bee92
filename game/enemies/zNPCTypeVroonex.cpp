#include "game/enemies/zNPCTypeVroonex.h"

// The robot-spawner machine: none is made until it is built.
xFactoryInst* ZNPC_Create_Vroonex(int32_t, ZyvMemGrow*, void*) { return nullptr; }
void ZNPC_Destroy_Vroonex(xFactoryInst* product) { product->~xFactoryInst(); }
void ZNPC_Vroonex_Startup() {}
void ZNPC_Vroonex_Shutdown() {}
void zNPCVroonex_ScenePrepare() {}
void zNPCVroonex_ScenePostInit() {}
void zNPCVroonex_SceneFinish() {}

xFactoryInst* GOALCreate_Vroonex(int32_t, ZyvMemGrow*, void*) { return nullptr; }
