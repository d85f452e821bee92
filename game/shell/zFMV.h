#pragma once
// Pre-rendered movies by number, played full screen.
#include <cstdint>

// The file name of a movie number, or null.
const char* zFMVFileGetName(int32_t id);
// Plays a movie to its end or until a skip button is pressed once
// `minSeconds` have passed; 1 for a null name, else the player's result.
uint32_t zFMVPlay(const char* name, uint32_t skipButtons, float minSeconds, bool flag1, bool flag2);
