#include "game/npc/zNPCGoals.h"

// The game's goal table, registered into the goal factory; empty until the standard goals are built.
void zNPCGoal_RegisterTable(xFactory*) {}
