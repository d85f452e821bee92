#pragma once
// The player entity, one for the whole game.

#include "engine/entity/xEnt.h"

// The one player entity every 'PLYR' asset of a scene maps to.
xEnt* zEntPlayer_Entity();

// The playing character: 0 Wexley, 1 Orlup, 2 Kessra.
extern int32_t gCurrentPlayer;

// Parties that took control of the player away, one bit each (the camera
// uses 0x200); the player is steered while the mask is 0.
void zEntPlayerControlOff(uint32_t owner);
void zEntPlayerControlOn(uint32_t owner);
uint32_t zEntPlayerControlMask();

// Loads and unloads the characters' sound packages.
void zEntPlayer_LoadSounds();
void zEntPlayer_UnloadSounds();
// Before and after the shadow pass: the player's simplified shadow parts.
void zEntPlayer_ShadowModelEnable();
void zEntPlayer_ShadowModelDisable();

struct xAnimTable;
// The characters' animation-table builders; null until the characters are built.
xAnimTable* zEntPlayer_AnimTable();
xAnimTable* zOrlup_AnimTable();
xAnimTable* zKessra_AnimTable();
xAnimTable* zWexleyTongue_AnimTable();
xAnimTable* zEntPlayer_BoulderVehicleAnimTable();
xAnimTable* zEntPlayer_AirholtWXAnimTable();

// The handle of the voice line the player is speaking (0 for none); the
// player's own lines wait until it has stopped.
extern uint32_t sCurrentStreamSndID;
// A sound effect speaking for the player makes its handle the current line.
void zEntPlayer_SNDNotifyPlaying(uint32_t handle);
