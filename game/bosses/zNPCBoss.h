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

struct xAnimTable;
// The fights' animation-table builders; null until the fights are built.
xAnimTable* ZNPC_AnimTable_Vorlag();
xAnimTable* ZNPC_AnimTable_Skarvel();
xAnimTable* ZNPC_AnimTable_Prawn();
xAnimTable* ZNPC_AnimTable_BossKessra();
xAnimTable* ZNPC_AnimTable_BossOrlup();
xAnimTable* ZNPC_AnimTable_BossWX1();
xAnimTable* ZNPC_AnimTable_BossWX2();
xAnimTable* ZNPC_AnimTable_BossFVubbyArm();
xAnimTable* ZNPC_AnimTable_BossGrubbet();
xAnimTable* ZNPC_AnimTable_BossKessraHead();
xAnimTable* ZNPC_AnimTable_BossKessraScoreboard();
