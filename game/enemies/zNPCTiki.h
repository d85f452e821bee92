#pragma once
// What the scene set-up calls in the totem enemies.

// At scene set-up and reset: the totems' effects, and their stacking.
void zNPCTiki_InitFX();
void zNPCTiki_InitStacking();

struct xAnimTable;
// The totems' animation table; null until the totems are built.
xAnimTable* ZNPC_AnimTable_Tiki();
