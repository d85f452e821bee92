#pragma once
// The cutscene player's audio feed for the sound streams.
#include <cstdint>

struct xSndVoiceInfo;

// The next block of the voice's audio channel in main memory, or null.
const void* iCSSoundGetData(xSndVoiceInfo* voice, uint32_t* size);
