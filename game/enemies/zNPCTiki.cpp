#include "game/enemies/zNPCTiki.h"

// No totem exists yet: nothing to find or stack.
void zNPCTiki_InitFX() {}
void zNPCTiki_InitStacking() {}

xAnimTable* ZNPC_AnimTable_Tiki() { return nullptr; }

// The totem family: no totem is made until the totems are built.
xFactoryInst* ZNPC_Create_Tiki(int32_t, ZyvMemGrow*, void*) { return nullptr; }
void ZNPC_Destroy_Tiki(xFactoryInst* product) { product->~xFactoryInst(); }
void ZNPC_Tiki_Startup() {}
void ZNPC_Tiki_Shutdown() {}
void zNPCTiki_Timestep(xScene*, float) {}

xFactoryInst* GOALCreate_Tiki(int32_t, ZyvMemGrow*, void*) { return nullptr; }
