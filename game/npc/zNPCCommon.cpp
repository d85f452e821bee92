#include "game/npc/zNPCCommon.h"

void zNPCCommon::Setup() {}

// No NPC sound tables exist yet: nothing may play.
int32_t zNPCCommon::SndPlayFromAFX(const zAnimFxSound*, uint32_t*) { return -1; }
