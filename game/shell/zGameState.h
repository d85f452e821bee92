#pragma once
// The current game mode and state.

enum {
    eGameMode_Save = 6,
    eGameMode_Pause = 7,
    eGameMode_Stall = 8,
    eGameMode_Game = 12,
};

extern int gGameMode;
extern int gGameState;

int zGameModeGet();
// Makes the mode current.
void zGameModeSwitch(int mode);
int zGameStateGet();
void zGameStateSwitch(int state);
// 1 while the mode is save, pause or stall.
int zGameIsPaused();
