#pragma once
// What the animation-table reader calls in the ambient creatures: their
// table builders, null until the creatures are built.
#include <cstdint>

#include "engine/behave/xFactory.h"

struct xScene;

struct xAnimTable;

xAnimTable* ZNPC_AnimTable_Ambient();
xAnimTable* ZNPC_AnimTable_Jelly();
xAnimTable* ZNPC_AnimTable_Drellmar();

// The ambient creatures: none is made until they are built.
xFactoryInst* ZNPC_Create_Ambient(int32_t typeId, ZyvMemGrow* grow, void* user);
// The goals of the family, made from the goal table; none is built yet.
xFactoryInst* GOALCreate_Ambient(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
void ZNPC_Destroy_Ambient(xFactoryInst* product);
void ZNPC_Ambient_Startup();
void ZNPC_Ambient_Shutdown();
