#pragma once
// The scene's per-frame update and render passes.

#include <cstdint>

#include "engine/math/xMath3.h"

extern float gSceneUpdateTime;
// Set by an update in which the player or the camera moved more than 5 units.
extern int32_t sSuddenMove;
extern xVec3 sOldPosPlayer;
extern xVec3 sOldPosCamera;
extern int32_t enableScreenAdj;
extern float offsetx;
extern float offsety;
extern float oldOffsetx;
extern float oldOffsety;
extern int32_t bytesNeeded;
extern int32_t availOnDisk;
extern int32_t neededFiles;

void zSceneUpdate(float dt);
void zSceneRender();
void zSceneRenderPreFX();
void zSceneRenderPostFX();
// The menu screens' ambient bubbles in front of the camera.
void zSceneSpawnRandomBubbles();

// The scene's sound objects' environmental streams, and the pickups flying
// to the HUD; the game loop calls both.
void zSceneUpdateSFXWidgets();
void zScene_UpdateFlyToInterface(float dt);

void zSceneEnableScreenAdj(uint32_t enable);
void zSceneSetOldScreenAdj();
uint32_t zScene_ScreenAdjustMode();
void zSceneCardCheckStartup_set(int32_t needed, int32_t available, int32_t files);

// One frame of the screen adjustment from the first controller: the buttons
// pressed this frame and the left stick's signed bytes.
void zSceneScreenAdjustStep(uint32_t pressed, int8_t stickX, int8_t stickY);

// Update rule of one base type on the update list.
typedef void (*zSceneUpdateFunc)(struct xBase* obj, struct xScene* sc, float dt);
struct zSceneUpdateRule {
    uint8_t baseType;
    zSceneUpdateFunc update;
    int32_t (*runsWhilePaused)(const struct xBase* obj);  // null: never while paused
};
const zSceneUpdateRule* zSceneUpdateRuleFor(uint8_t baseType);
