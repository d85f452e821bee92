#pragma once
// The game's entry points that the engine and the platform layer call: the
// one place where a lower layer reaches up into game/. Each is defined by the
// game module named beside it; nothing below game/ includes a game header.

#include <cstdint>

struct xBase;

// game/scene/zScene: the current scene's object with this id, or null.
xBase* zSceneFindObject(uint32_t id);

// game/event/zEntEvent: sends an event to one object and fires its links.
void zEntEvent(xBase* from, xBase* to, uint32_t toEvent);
void zEntEvent(xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

// game/player/zEntPlayer: a sound effect speaking for the player makes its
// handle the player's current voice line.
void zEntPlayer_SNDNotifyPlaying(uint32_t handle);

// game/shell/zGame: seconds of this frame's time step, read by the sound engine.
extern float sTimeElapsed;

// game/shell/zGame: keeps the loading screen alive while a sound bank is read.
void zGameScreenTransitionUpdate(float progress, const char* message, const uint8_t* colour);

// game/shell/zGameState: 1 while the game is paused.
int zGameIsPaused();

// game/shell/zMenu: 1 while the menu loop runs.
int zMenuRunning();
