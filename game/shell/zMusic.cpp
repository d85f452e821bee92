#include "game/shell/zMusic.h"

void zMusicInit() {}
void zMusicNotify(int32_t) {}
void zMusicUpdate(float) {}
void zMusicKill() {}
void zMusicReset() {}
void zMusicSetVolume(float, float) {}
