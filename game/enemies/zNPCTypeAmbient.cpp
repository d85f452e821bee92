#include "game/enemies/zNPCTypeAmbient.h"

xAnimTable* ZNPC_AnimTable_Ambient() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Jelly() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Drellmar() { return nullptr; }
