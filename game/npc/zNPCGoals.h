#pragma once
// The NPC goal registry.

class xFactory;

// The game's goal table, registered into the goal factory; empty until the standard goals are built.
void zNPCGoal_RegisterTable(xFactory* goalFactory);
