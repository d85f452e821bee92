#include "game/npc/zNPCLassoAccess.h"

// The NPCs' lasso records come with their lasso support: until then no NPC
// gives a guide or its states, and the rope closes on nothing of theirs.
xEnt* zNPCLasso_GuideEntity(const zNPCLassoInfo*) { return nullptr; }
xAnimState* zNPCLasso_GrabState(const zNPCLassoInfo*) { return nullptr; }
xAnimState* zNPCLasso_HoldState(const zNPCLassoInfo*) { return nullptr; }
