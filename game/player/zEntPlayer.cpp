#include "game/player/zEntPlayer.h"

#include <cmath>

#include "game/shell/zGlobals.h"

namespace {
xEnt sPlayer;
}  // namespace

int32_t gCurrentPlayer = 0;

xEnt* zEntPlayer_Entity() { return &sPlayer; }

void zEntPlayerControlOff(uint32_t owner) { globals.controlOffMask |= owner; }
void zEntPlayerControlOn(uint32_t owner) { globals.controlOffMask &= ~owner; }

uint32_t sCurrentStreamSndID = 0;

void zEntPlayer_SNDNotifyPlaying(uint32_t handle) { sCurrentStreamSndID = handle; }

void zEntPlayer_LoadSounds() {}
void zEntPlayer_UnloadSounds() {}
void zEntPlayer_ShadowModelEnable() {}
void zEntPlayer_ShadowModelDisable() {}

void CalcJumpImpulse(zJumpParam* param, const zPlayerSettings* settings) {
    if (!settings) settings = globals.playerSettings;
    if (!param || !settings) return;
    // The apex within the phase of constant jump gravity.
    const float g = settings->JumpGravity;
    param->impulse = (g > 0.0f && param->height > 0.0f) ? std::sqrt(2.0f * g * param->height) : 0.0f;
}

void zEntPlayer_Init(xEnt* ent, void* asset) {
    if (!ent || !asset) return;
    if (globals.maxHealth == 0) globals.maxHealth = 3;
    globals.health = globals.maxHealth;
}

void zEntPlayer_StoreCheckPoint(const xVec3* pos, float yaw, uint32_t cameraID) {
    if (!pos) return;
    globals.checkpointPos = *pos;
    globals.checkpointYaw = yaw;
    globals.checkpointCamID = cameraID;
}

// The player's reset, checkpoint return and exit come with the player's frame.
void zEntPlayerPreReset() {}
void zEntPlayerReset(xEnt*) {}
void zEntPlayerExit(xEnt*) {}
void zEntPlayer_LoadCheckPoint() {}
void zEntPlayer_Load(xEnt*, xSerial*) {}

xAnimTable* zEntPlayer_AnimTable() { return nullptr; }
xAnimTable* zOrlup_AnimTable() { return nullptr; }
xAnimTable* zKessra_AnimTable() { return nullptr; }
xAnimTable* zWexleyTongue_AnimTable() { return nullptr; }
xAnimTable* zEntPlayer_BoulderVehicleAnimTable() { return nullptr; }
xAnimTable* zEntPlayer_AirholtWXAnimTable() { return nullptr; }

void zLedgeAdjust(zLedgeGrabParams* params) {
    if (params) params->animGrab *= 1.0f / 30.0f;
}
