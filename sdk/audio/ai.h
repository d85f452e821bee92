#pragma once
// The audio interface: the output stage the mixer feeds.
#include <cstdint>

void AIInit(uint8_t* stack);
bool AICheckInit();
uint32_t AIGetDSPSampleRate();
