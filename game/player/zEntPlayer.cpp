#include "game/player/zEntPlayer.h"

namespace {
xEnt sPlayer;
}  // namespace

int32_t gCurrentPlayer = 0;

xEnt* zEntPlayer_Entity() { return &sPlayer; }

namespace {
uint32_t sControlOwners = 0;
}  // namespace

void zEntPlayerControlOff(uint32_t owner) { sControlOwners |= owner; }
void zEntPlayerControlOn(uint32_t owner) { sControlOwners &= ~owner; }
uint32_t zEntPlayerControlMask() { return sControlOwners; }

uint32_t sCurrentStreamSndID = 0;

void zEntPlayer_SNDNotifyPlaying(uint32_t handle) { sCurrentStreamSndID = handle; }

void zEntPlayer_LoadSounds() {}
void zEntPlayer_UnloadSounds() {}
void zEntPlayer_ShadowModelEnable() {}
void zEntPlayer_ShadowModelDisable() {}

xAnimTable* zEntPlayer_AnimTable() { return nullptr; }
xAnimTable* zOrlup_AnimTable() { return nullptr; }
xAnimTable* zKessra_AnimTable() { return nullptr; }
xAnimTable* zWexleyTongue_AnimTable() { return nullptr; }
xAnimTable* zEntPlayer_BoulderVehicleAnimTable() { return nullptr; }
xAnimTable* zEntPlayer_AirholtWXAnimTable() { return nullptr; }
