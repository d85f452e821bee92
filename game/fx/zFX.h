#pragma once
// The game's effects: goo, poppers, entrails, the lasso, lightning, particle
// commands and tanks, and shrapnel.

struct zScene;

void zFXUpdate(float dt);
void zFX_SceneReset();
void zFX_SceneExit(zScene* scene);
// Spawns bubbles into the menu bubble tank (which also runs while paused).
void zFX_SpawnBubbleMenuTrail(const float* pos, unsigned int count, const float* posRnd, const float* velRnd);

void zLasso_scenePrepare();

void zLightningInit();
void zLightningUpdate(float dt);
void zLightningRender();

void zParCmdFindClipVolumes();

void zParPTankInit();
void zParPTankExit();
void zParPTankSceneEnter();
void zParPTankSceneExit();
void zParPTankUpdate(float dt);
void zParPTankRender();

void zShrapnel_SceneInit(zScene* scene);
void zShrapnel_Reset();
void zShrapnel_Update(float dt);
void zShrapnel_Render();

struct RpWorld;
// The game's particle commands.
void zParCmdInit();
// Debris start-up, once for the whole run.
void zShrapnel_GameInit();
// The game effects enter a scene whose world is given.
void zFX_SceneEnter(RpWorld* world);
// The loading screen's wall of rising bubbles.
void zFX_SpawnBubbleWall();
