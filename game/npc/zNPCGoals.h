#pragma once
// The goal registry: one table pairs every NPC goal id of the game with the
// creator of its family; the NPC manager registers it once at start-up.
#include <cstdint>

#include "engine/behave/xFactory.h"

// The rows of the table (a row of id 0 ends it).
const XGOFTypeInfo* zNPCGoal_Table();
int32_t zNPCGoal_TableCount();
// Registers the table; the factory's answer (-1 when it is registered
// already).
int32_t zNPCGoals_RegisterTypes(xFactory* goalFactory);
// Runs the goal's destructor only: its memory goes with the scene.
void GOALDestroy_Goal(xFactoryInst* goal);
