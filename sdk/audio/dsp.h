#pragma once
// The sound header that precedes every sample in a sound bank, and the 4-bit
// predictive sample format the voices decode (docs/sound-format.md).
#include <cstddef>
#include <cstdint>

// Host-order copy of the 96-byte big-endian header. Addresses count nibbles.
struct DSPADPCM {
    uint32_t num_samples;
    uint32_t num_adpcm_nibbles;
    uint32_t sample_rate;
    uint16_t loop_flag;
    uint16_t format;
    uint32_t sa;  // loop start address
    uint32_t ea;  // end address (last sample nibble)
    uint32_t ca;  // current (start) address
    int16_t coef[16];
    uint16_t gain;
    uint16_t ps;  // predictor and scale of the first frame
    int16_t yn1;
    int16_t yn2;
    uint16_t lps;  // loop predictor and scale
    int16_t lyn1;
    int16_t lyn2;
    uint16_t pad[11];
};

constexpr size_t DSP_HEADER_SIZE = 96;
constexpr uint16_t DSP_FORMAT_ADPCM = 0;
constexpr uint32_t DSP_SAMPLES_PER_FRAME = 14;
constexpr uint32_t DSP_BYTES_PER_FRAME = 8;
constexpr uint32_t DSP_NIBBLES_PER_FRAME = 16;

// Swaps a big-endian header in `src` (at least DSP_HEADER_SIZE bytes).
void DSPReadHeader(const uint8_t* src, DSPADPCM* out);
void DSPWriteHeader(const DSPADPCM& in, uint8_t* dst);

// Nibble address of sample `index` counted from the start of the data.
inline uint32_t DSPSampleToNibble(uint32_t index) {
    return (index / DSP_SAMPLES_PER_FRAME) * DSP_NIBBLES_PER_FRAME + index % DSP_SAMPLES_PER_FRAME + 2;
}
// Bytes that `samples` samples take, whole frames.
inline uint32_t DSPSamplesToBytes(uint32_t samples) {
    return (samples + DSP_SAMPLES_PER_FRAME - 1) / DSP_SAMPLES_PER_FRAME * DSP_BYTES_PER_FRAME;
}

// One decoding step: `code` is the signed 4-bit value, `frameHeader` the
// frame's first byte (coefficient pair in the high nibble, shift below).
// Updates the two history samples.
inline int16_t DSPDecodeStep(const int16_t coef[16], uint8_t frameHeader, int code, int16_t& hist1, int16_t& hist2) {
    int pair = (frameHeader >> 4) & 7;
    int shift = frameHeader & 0xF;
    int32_t predicted = coef[pair * 2] * hist1 + coef[pair * 2 + 1] * hist2;
    int32_t value = ((code * (1 << shift)) * 2048 + predicted + 1024) >> 11;
    if (value > 32767) value = 32767;
    if (value < -32768) value = -32768;
    hist2 = hist1;
    hist1 = static_cast<int16_t>(value);
    return hist1;
}
