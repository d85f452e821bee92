/*
 * Pausing switches the game mode, while the state calls read the game state or set it to -1.
 */
#include "pause_control.h"

#include "game/shell/zGameState.h"

void setPaused(bool paused) { zGameModeSwitch(paused ? eGameMode_Pause : eGameMode_Game); }
int lastStateSwitch() { return zGameStateGet(); }
void resetLastState() { zGameStateSwitch(-1); }
