#pragma once
// What the animation-table reader calls in the robot enemies: their table
// builders, null until the robots are built.
#include <cstdint>

#include "engine/behave/xFactory.h"

struct xScene;

struct xAnimTable;

xAnimTable* ZNPC_AnimTable_Hammer();
xAnimTable* ZNPC_AnimTable_VoshVosh();
xAnimTable* ZNPC_AnimTable_VVSauce();
xAnimTable* ZNPC_AnimTable_YFist();
xAnimTable* ZNPC_AnimTable_Monsoon();
xAnimTable* ZNPC_AnimTable_SleepyTime();
xAnimTable* ZNPC_AnimTable_ArfDog();
xAnimTable* ZNPC_AnimTable_ArfArf();
xAnimTable* ZNPC_AnimTable_Chuck();
xAnimTable* ZNPC_AnimTable_Pipsy();
xAnimTable* ZNPC_AnimTable_Slick();
xAnimTable* ZNPC_AnimTable_SlickShield();
xAnimTable* ZNPC_AnimTable_Fodder();
xAnimTable* ZNPC_AnimTable_ThunderCloud();
xAnimTable* ZNPC_AnimTable_NightLight();
xAnimTable* ZNPC_AnimTable_FloatDevice();
xAnimTable* ZNPC_AnimTable_Vroonex();

// The robot family: no robot is made until the robots are built.
xFactoryInst* ZNPC_Create_Robot(int32_t typeId, ZyvMemGrow* grow, void* user);
// The goals of the family, made from the goal table; none is built yet.
xFactoryInst* GOALCreate_Robotic(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
void ZNPC_Destroy_Robot(xFactoryInst* product);
void ZNPC_Robot_Startup();
void ZNPC_Robot_Shutdown();
void zNPCRobot_ScenePrepare();
void zNPCRobot_ScenePostInit();
void zNPCRobot_SceneReset();
void zNPCRobot_Timestep(xScene* scene, float dt);
void zNPCRobot_SceneFinish();
