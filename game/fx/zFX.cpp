#include "game/fx/zFX.h"

void zFXUpdate(float) {}
void zFX_SceneReset() {}
void zFX_SceneExit(zScene*) {}
void zFX_SpawnBubbleMenuTrail(const float*, unsigned int, const float*, const float*) {}

void zLasso_scenePrepare() {}

void zLightningInit() {}
void zLightningUpdate(float) {}
void zLightningRender() {}

void zParCmdFindClipVolumes() {}

void zParPTankInit() {}
void zParPTankExit() {}
void zParPTankSceneEnter() {}
void zParPTankSceneExit() {}
void zParPTankUpdate(float) {}
void zParPTankRender() {}

void zShrapnel_SceneInit(zScene*) {}
void zShrapnel_Reset() {}
void zShrapnel_Update(float) {}
void zShrapnel_Render() {}

void zParCmdInit() {}
void zShrapnel_GameInit() {}
void zFX_SceneEnter(RpWorld*) {}
void zFX_SpawnBubbleWall() {}
