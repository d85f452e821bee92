#include "game/npc/zNPCCommon.h"

#include "engine/game_services.h"

void zNPCCommon::Setup() {}

// No NPC sound tables exist yet: nothing may play.
int32_t zNPCCommon::SndPlayFromAFX(const zAnimFxSound*, uint32_t*) { return -1; }

// No NPC is built from its entity yet, so no entity has an NPC type.
uint32_t zNPCCommon_EntSelfType(const xEnt*) { return 0; }
uint32_t zNPCCommon_EntShadowFlags(const xEnt*) { return 0; }
