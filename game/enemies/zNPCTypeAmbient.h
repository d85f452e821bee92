#pragma once
// What the animation-table reader calls in the ambient creatures: their
// table builders, null until the creatures are built.

struct xAnimTable;

xAnimTable* ZNPC_AnimTable_Ambient();
xAnimTable* ZNPC_AnimTable_Jelly();
xAnimTable* ZNPC_AnimTable_Drellmar();
