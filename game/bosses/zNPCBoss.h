#pragma once
// What the scene calls in the boss fights.

struct zScene;

// Each scene update while paused in the boss's scene: a round's ended
// cutscene resets the arena for the next round.
void zNPCBKessra_GameIsPaused();
void zNPCBOrlup_GameIsPaused();
// At scene set-up: the arena's entities join the collision grids.
void zNPCBKessra_AddBoundEntsToGrid();
void zNPCBOrlup_AddBoundEntsToGrid();
