#include "game/npc/zNPCMsg.h"

// No NPC listens yet.
void zNPCMsg_AreaNotify(xBase*, uint32_t, uint32_t, uint32_t, float) {}
void zNPCMsg_AreaPlayerStun(float, float, const xVec3*) {}
