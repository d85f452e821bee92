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

// The bubble tank and the emitters are not built yet: nothing appears.
void zFX_SpawnBubbleTrail(const xVec3*, uint32_t) {}
void zFX_SpawnBubbleHit(const xVec3*, uint32_t) {}
void zFX_SpawnBubbleSlam(const xVec3*, uint32_t, float, float, float) {}
void zFXOrlupStun(const xVec3*) {}
void zParPTankSpawnBubbles(const xVec3*, const xVec3*, uint32_t, float) {}
int32_t zParPTankEnabled() { return 1; }
xParEmitter* zParEmitterFind(const char*) { return nullptr; }
void zFX_EmitSpinBubbles(xParEmitter*, const xVec3&, const xVec3&, float, float, float, float, float, float) {}
void zParEmitterEmitAt(xParEmitter*, const xVec3&, float) {}

// Debris is not built yet: no asset gets an init callback.
zShrapnelInitCallback zShrapnel_AssetInitCB(const void*) { return nullptr; }

// Pop effects and goo effects are not built yet.
void zFXPopOn(xEnt&, float, float) {}
void zFXPopOff(xEnt&, float, float) {}
void zFXGooEventSetWarb(xEnt*, const float*) {}
void zFXGooEventSetFreezeDuration(xEnt*, float) {}
void zFXGooEventMelt(xEnt*) {}
