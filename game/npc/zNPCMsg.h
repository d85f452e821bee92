#pragma once
// The NPC messenger: messages to the NPCs around a point.
#include <cstdint>

struct xBase;
struct xVec3;

// Tells the NPCs within radius of the sender.
void zNPCMsg_AreaNotify(xBase* sender, uint32_t message, uint32_t flags, uint32_t type, float radius);
// Stuns the NPCs within radius of the position for the time.
void zNPCMsg_AreaPlayerStun(float radius, float time, const xVec3* position);
