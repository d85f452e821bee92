#pragma once
// The level's music by situation.

#include <cstdint>

void zMusicInit();
// A situation of the game: 0 the scene begins, 7 a disc error was handled.
void zMusicNotify(int32_t situation);
void zMusicUpdate(float dt);
// Stops the music at once.
void zMusicKill();
void zMusicReset();
// Moves the music volume to volume over time seconds.
void zMusicSetVolume(float volume, float time);
