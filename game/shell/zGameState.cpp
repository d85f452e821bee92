#include "game/shell/zGameState.h"

int gGameMode;
int gGameState;

int zGameModeGet() { return gGameMode; }

void zGameModeSwitch(int mode) { gGameMode = mode; }

int zGameStateGet() { return gGameState; }

void zGameStateSwitch(int state) { gGameState = state; }

int zGameIsPaused() {
    return gGameMode == eGameMode_Save || gGameMode == eGameMode_Pause || gGameMode == eGameMode_Stall;
}
