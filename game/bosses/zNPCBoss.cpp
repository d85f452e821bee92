#include "game/bosses/zNPCBoss.h"

// No boss has been set up yet, so there is no arena to reset or file.
void zNPCBKessra_GameIsPaused() {}
void zNPCBOrlup_GameIsPaused() {}
void zNPCBKessra_AddBoundEntsToGrid() {}
void zNPCBOrlup_AddBoundEntsToGrid() {}
