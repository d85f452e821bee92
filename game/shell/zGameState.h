#pragma once
// The current game mode and the state inside it. Entering a state tells the
// level data (every dispatcher of the scene gets the state's event); level
// data asks for a change with a request event.
#include <cstdint>

enum {
    eGameMode_Intro = 1,
    eGameMode_Title = 2,
    eGameMode_Load = 4,
    eGameMode_Options = 5,
    eGameMode_Save = 6,
    eGameMode_Pause = 7,
    eGameMode_Stall = 8,
    eGameMode_Game = 12,
};

// States of the game mode.
enum {
    eGameState_FirstTime = 0,
    eGameState_Play = 1,
    eGameState_LoseChance = 2,
    eGameState_GameOver = 3,
    eGameState_Unused = 4,
    eGameState_SceneSwitch = 5,
    eGameState_Dead = 6,
    eGameState_Exit = 7,
};

extern int gGameMode;   // 0 before the first switch
extern int gGameState;  // 6 before the first switch

int zGameModeGet();
int zGameStateGet();
// Makes the mode current; pausing from play pauses the sounds, returning to
// play resumes them and drops the controller's edges.
void zGameModeSwitch(int mode);
// Makes the state of the current mode current and broadcasts its event.
void zGameStateSwitch(int state);
// Mode and state from a request event ("SetGameState_Play" and the others).
void zGameStateSwitchEvent(int event);
// 1 while the mode is save, pause or stall.
int zGameIsPaused();

// The event entering `state` of `mode` broadcasts, 0 for none.
uint32_t zGameStateEntryEvent(int mode, int state);
// The mode and state a request event asks for; false for an event that is
// no request.
bool zGameStateForRequest(int event, int* mode, int* state);
