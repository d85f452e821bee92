#include "game/enemies/zNPCTiki.h"

// No totem exists yet: nothing to find or stack.
void zNPCTiki_InitFX() {}
void zNPCTiki_InitStacking() {}

xAnimTable* ZNPC_AnimTable_Tiki() { return nullptr; }
