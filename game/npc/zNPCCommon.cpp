#include "game/npc/zNPCCommon.h"

#include "engine/game_services.h"

void zNPCCommon::Setup() {}

// No NPC sound tables exist yet: nothing may play.
int32_t zNPCCommon::SndPlayFromAFX(const zAnimFxSound*, uint32_t*) { return -1; }

// No NPC is a scene entity yet: the player finds none to hit or carry.
zNPCCommon* zNPCCommon_FromEnt(xEnt*) { return nullptr; }
void zNPCCommon::Damage(uint32_t, xBase*, const xVec3*) {}
int32_t zNPCCommon::IsHealthy() { return 1; }
int32_t zNPCCommon::CanRope() { return 0; }
void zNPCCommon::SetCarryState(int32_t) {}
void zNPCCommon::LassoNotify(int32_t) {}
// No NPC takes part in the lasso until the NPC types give their lasso records.
const zNPCLassoInfo* zNPCCommon::GimmeLassInfo() { return nullptr; }
uint32_t zNPCCommon::GIDOfActive() { return 0; }
float zNPCCommon::ActiveGoalTime() { return 0.0f; }
// The NPC types' conversations and lip sync come with the NPC types.
void zNPCCommon::TalkNotify(ztalkbox*, int32_t) {}
void zNPCCommon::SpeakStart(uint32_t, uint32_t, int32_t) {}
void zNPCCommon::SpeakStop() {}
int32_t NPCC_NPCIsConversing() { return 0; }
// No NPC is built from its entity yet, so no entity has an NPC type.
uint32_t zNPCCommon_EntSelfType(const xEnt*) { return 0; }
uint32_t zNPCCommon_EntShadowFlags(const xEnt*) { return 0; }
