#pragma once
// Encodes 16-bit PCM into the voices' 4-bit predictive format
// (docs/sound-format.md).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/audio/dsp.h"

struct EncodedSound {
    DSPADPCM header;  // addresses relative to the start of `data`
    std::vector<uint8_t> data;
};

// `loopStart` is the sample a looping sound restarts at.
EncodedSound encodeAdpcm(const int16_t* pcm, size_t count, uint32_t sampleRate, bool loop = false,
                         uint32_t loopStart = 0);
