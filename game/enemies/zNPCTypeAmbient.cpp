#include "game/enemies/zNPCTypeAmbient.h"

xAnimTable* ZNPC_AnimTable_Ambient() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Jelly() { return nullptr; }
xAnimTable* ZNPC_AnimTable_Drellmar() { return nullptr; }

// The ambient creatures: none is made until they are built.
xFactoryInst* ZNPC_Create_Ambient(int32_t, ZyvMemGrow*, void*) { return nullptr; }
void ZNPC_Destroy_Ambient(xFactoryInst* product) { product->~xFactoryInst(); }
void ZNPC_Ambient_Startup() {}
void ZNPC_Ambient_Shutdown() {}

xFactoryInst* GOALCreate_Ambient(int32_t, ZyvMemGrow*, void*) { return nullptr; }
