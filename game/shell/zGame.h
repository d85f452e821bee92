#pragma once
// One game pass: a scene brought up, run frame by frame, switched through
// portals and taken down; the loading and autosave screens.
#include <cstdint>

#include "game/shell/zCombo.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zMusic.h"
#include "platform/system/iTime.h"

struct RwRaster;

void zGameInit(uint32_t sceneID);
void zGameSetup();
// Builds the player from the last 'PLYR' asset of the loaded packages; a
// scene without one (or with one too short) has no player set-up.
void zGameSetupPlayer();
void zGameLoop();
void zGameExit();
// One frame of the game loop (the loop repeats it while zGameLoopContinue).
void zGameLoopFrame();
// True while the frame loop shall go on.
int zGameLoopContinue();
// 0 no pause, 1 pause with the pause menu, 2 stall (pause without menu).
int zGameOkToPause();
// Pauses the game for the pause menu; a disc without the menu's manager
// object is reported once a run (sPauseMenuMissingReported), Start resuming.
void zGamePause();
void zGameStall();
constexpr const char* kPauseManagerName = "PAUSE MGR UIF";
extern int32_t sPauseMenuMissingReported;
// Carries out what the game state asks for at the end of a frame.
void zGameUpdateMode();
// The next scene of the soak test, never the current one.
uint32_t PickNextSoak();

// The frame's time step from the measured seconds: smoothed (once scenes
// have started) and clamped to [0.00001, 0.1], with 0.02 for less.
float zGameFrameStep(float measured);
// Forgets the smoothing ring and switches smoothing on or off (tests).
void zGameFrameStepReset(bool smoothing);

void zGameStats_Init();
struct xCamera;
void zGameTakeSnapShot(xCamera* cam);

// The loading screen, drawn by the scene's load between its steps.
void zGameScreenTransitionBegin();
void zGameScreenTransitionEnd();
void zGameScreenTransitionUpdate(float progress, const char* message);
void zGameScreenTransitionUpdate(float progress, const char* message, const uint8_t* colour);
// Advances and draws the loading screen's bubbles.
void zGameUpdateTransitionBubbles();
// The screen shown while the game saves itself after a portal.
void zGame_HackPostPortalAutoSaveDraw();
// One textured screen quad in pixels of the 640 x 528 frame.
void zGame_HackDrawCard(float x, float y, float width, float height, RwRaster* raster);

// Seconds of this frame's time step; the game loop sets it every frame.
extern float sTimeElapsed;
extern iTime sTimeLast;
extern iTime sTimeCurrent;
extern float sPreviousFrames[2];
extern int32_t sCurrentFrame;
extern int32_t gFrameCount;
// Set by the first scene init: the time step is smoothed from then on.
extern int32_t sHackSmoothedUpdate;

// The portal being taken and the game's mode update state.
extern uint32_t sPlayerMarkerStartID;
extern uint32_t sPlayerMarkerStartCamID;
extern float sPlayerStartAngle;
extern int32_t sPortalling;
extern float sGameOverTimer;
extern int32_t gWaitingToAutoSave;
extern int32_t gPendingPlayer;
extern int32_t gSoak;
extern float soaktime;
