#pragma once
// What the animation-table reader calls in the villagers: their table
// builders, null until the villagers are built.

struct xAnimTable;

xAnimTable* ZNPC_AnimTable_Villager();
xAnimTable* ZNPC_AnimTable_BalloonBoy();
xAnimTable* ZNPC_AnimTable_SuperFriend();
