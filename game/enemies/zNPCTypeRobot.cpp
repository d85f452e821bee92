#include "game/enemies/zNPCTypeRobot.h"

xAnimTable* ZNPC_AnimTable_Hammer() { return nullptr; }
xAnimTable* ZNPC_AnimTable_VoshVosh() { return nullptr; }
xAnimTable* ZNPC_AnimTable_VVSauce() { return nullptr; }
xAnimTable* ZNPC_AnimTable_YFist() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Monsoon() { return nullptr; }
xAnimTable* ZNPC_AnimTable_SleepyTime() { return nullptr; }
xAnimTable* ZNPC_AnimTable_ArfDog() { return nullptr; }
xAnimTable* ZNPC_AnimTable_ArfArf() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Chuck() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Pipsy() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Slick() { return nullptr; }
xAnimTable* ZNPC_AnimTable_SlickShield() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Fodder() { return nullptr; }
xAnimTable* ZNPC_AnimTable_ThunderCloud() { return nullptr; }
xAnimTable* ZNPC_AnimTable_NightLight() { return nullptr; }
xAnimTable* ZNPC_AnimTable_FloatDevice() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Vroonex() { return nullptr; }

// The robot family: no robot is made until the robots are built.
xFactoryInst* ZNPC_Create_Robot(int32_t, ZyvMemGrow*, void*) { return nullptr; }
void ZNPC_Destroy_Robot(xFactoryInst* product) { product->~xFactoryInst(); }
void ZNPC_Robot_Startup() {}
void ZNPC_Robot_Shutdown() {}
void zNPCRobot_ScenePrepare() {}
void zNPCRobot_ScenePostInit() {}
void zNPCRobot_SceneReset() {}
void zNPCRobot_Timestep(xScene*, float) {}
void zNPCRobot_SceneFinish() {}

xFactoryInst* GOALCreate_Robotic(int32_t, ZyvMemGrow*, void*) { return nullptr; }
