#include "game/player/zEntPlayer.h"

namespace {
xEnt sPlayer;
}  // namespace

int32_t gCurrentPlayer = 0;

xEnt* zEntPlayer_Entity() { return &sPlayer; }

void zEntPlayer_LoadSounds() {}
void zEntPlayer_UnloadSounds() {}
void zEntPlayer_ShadowModelEnable() {}
void zEntPlayer_ShadowModelDisable() {}
