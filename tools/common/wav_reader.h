#pragma once
// Reads 8- or 16-bit PCM WAV files into 16-bit mono samples (channels are
// averaged).
#include <cstdint>
#include <string>
#include <vector>

struct WavSound {
    uint32_t sampleRate = 0;
    std::vector<int16_t> samples;
};

// False with a reason in `error` when the bytes are not a WAV file this
// reads or its chunks run past the data.
bool readWav(const std::vector<uint8_t>& bytes, WavSound* out, std::string* error);
bool readWavFile(const std::string& path, WavSound* out, std::string* error);
// A 16-bit mono WAV file of the samples (for fixtures).
std::vector<uint8_t> writeWav(const std::vector<int16_t>& samples, uint32_t sampleRate);
