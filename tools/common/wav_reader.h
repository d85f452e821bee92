#pragma once
// Reads WAV files into 16-bit mono samples (channels are averaged): PCM of
// 8, 16, 24 or 32 bits and 32-bit float, in the plain format chunk or the
// extensible one (WAVE_FORMAT_EXTENSIBLE with a PCM or float sub-format).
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

// The sample forms writeWav can produce (for fixtures and tests).
enum class WavForm { Pcm8, Pcm16, Pcm24, Pcm32, Float32, Extensible16, Extensible24, ExtensibleFloat32 };
// A WAV file of the samples in the given form, with `channels` copies of each.
std::vector<uint8_t> writeWav(const std::vector<int16_t>& samples, uint32_t sampleRate,
                              WavForm form = WavForm::Pcm16, uint16_t channels = 1);
