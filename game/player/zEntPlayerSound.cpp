// The player's effect sounds and voice lines by slot.
#include "game/player/zEntPlayer.h"

uint32_t sCurrentStreamSndID = 0;

void zEntPlayer_SNDNotifyPlaying(uint32_t handle) { sCurrentStreamSndID = handle; }

// The sound tables come with the characters' sound packages: until they are
// built no slot holds a sound, so nothing plays.
void zEntPlayer_SNDInit() {}
void zEntPlayer_SNDPlay(uint32_t, float) {}
void zEntPlayer_SNDPlayRandom(uint32_t, uint32_t, float) {}
void zEntPlayer_SNDPlayStream(uint32_t slot) { zEntPlayer_SNDPlayStream(slot, 0); }
void zEntPlayer_SNDPlayStream(uint32_t, uint32_t) {}
void zEntPlayer_SNDPlayStream(uint32_t, uint32_t, uint32_t, uint32_t) {}
void zEntPlayer_SNDPlayStreamRandom(uint32_t, uint32_t, float) {}
void zEntPlayer_SNDPlayStreamRandom(uint32_t, uint32_t, uint32_t, uint32_t, float) {}
void zEntPlayer_SNDPlayDelayed(float) {}
void zEntPlayer_SNDSetVol(uint32_t, float) {}
void zEntPlayer_SNDSetPitch(uint32_t, float) {}
void zEntPlayer_SNDStop(uint32_t) {}
void zEntPlayer_SNDStopStream() {}
void zEntPlayer_SNDUpdateCooldowns(float) {}
bool zEntPlayer_SNDIsPlaying(uint32_t) { return false; }
void zEntPlayer_LoadSounds() {}
void zEntPlayer_UnloadSounds() {}
