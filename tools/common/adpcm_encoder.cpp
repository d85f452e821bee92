/*
 * Compresses 16-bit samples frame by frame, trying each of eight predictor pairs with twelve
 * shifts and keeping the combination whose decoded result lies closest to the input. encodeAdpcm
 * passes the last two decoded samples from one frame to the next, so frames must be encoded in
 * order. tryFrame runs DSPDecodeStep on its own codes, which keeps the encoder's history equal to
 * a decoder's. The header then receives the coefficients, the loop state and the nibble addresses.
 */
#include "tools/common/adpcm_encoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Fixed predictor pairs in units of 1/2048: none, first order, and second
// order ones that follow smooth waveforms ever more closely.
constexpr int16_t kCoefs[16] = {0,    0,     2048, 0,     3584, -1536, 3072, -1024,
                                3840, -1856, 1024, 0,     4000, -1960, 4064, -2024};

struct Trial {
    uint8_t header;
    int codes[DSP_SAMPLES_PER_FRAME];
    int16_t h1, h2;
    double error;
};

Trial tryFrame(const int16_t* x, uint32_t n, int pair, int shift, int16_t h1, int16_t h2) {
    Trial t{static_cast<uint8_t>(pair << 4 | shift), {}, h1, h2, 0.0};
    for (uint32_t i = 0; i < DSP_SAMPLES_PER_FRAME; ++i) {
        int32_t predicted = kCoefs[pair * 2] * t.h1 + kCoefs[pair * 2 + 1] * t.h2;
        int32_t target = i < n ? x[i] : 0;
        // Scales what the prediction misses to code units: with pair 0 and shift 4, a target of
        // 100 gives 6.25 and so code 6. Codes are clamped to the signed 4-bit range, and a shift
        // too small for the signal shows up as error.
        double wanted = (double(target) * 2048.0 - predicted) / (2048.0 * double(1 << shift));
        int code = std::clamp(static_cast<int>(std::lround(wanted)), -8, 7);
        t.codes[i] = code;
        int16_t decoded = DSPDecodeStep(kCoefs, t.header, code, t.h1, t.h2);
        // Samples past the end of the sound aim at 0 but do not count towards the choice.
        if (i < n) t.error += double(decoded - target) * double(decoded - target);
    }
    return t;
}
}  // namespace

EncodedSound encodeAdpcm(const int16_t* pcm, size_t count, uint32_t sampleRate, bool loop, uint32_t loopStart) {
    EncodedSound out{};
    DSPADPCM& h = out.header;
    const uint32_t samples = static_cast<uint32_t>(count);
    const uint32_t frames = (samples + DSP_SAMPLES_PER_FRAME - 1) / DSP_SAMPLES_PER_FRAME;
    out.data.assign(size_t(frames) * DSP_BYTES_PER_FRAME, 0);
    std::copy(kCoefs, kCoefs + 16, h.coef);
    if (loopStart >= samples) loopStart = 0;

    int16_t h1 = 0, h2 = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        const uint32_t first = f * DSP_SAMPLES_PER_FRAME;
        const uint32_t n = std::min(DSP_SAMPLES_PER_FRAME, samples - first);
        Trial best{};
        best.error = std::numeric_limits<double>::infinity();
        for (int pair = 0; pair < 8; ++pair)
            for (int shift = 0; shift <= 11; ++shift) {
                Trial t = tryFrame(pcm + first, n, pair, shift, h1, h2);
                // The strict comparison keeps the first of equal trials, so silence after a zero
                // history gets pair 0 and shift 0.
                if (t.error < best.error) best = t;
            }
        uint8_t* frame = out.data.data() + size_t(f) * DSP_BYTES_PER_FRAME;
        frame[0] = best.header;
        // Even samples take the high half of a byte: codes 3 and -1 make 0x3F. The OR relies on
        // the data having been filled with zeros.
        for (uint32_t i = 0; i < DSP_SAMPLES_PER_FRAME; ++i)
            frame[1 + i / 2] |= static_cast<uint8_t>((best.codes[i] & 0xF) << ((i & 1) ? 0 : 4));
        if (f == 0) h.ps = best.header;
        // The loop context is the decoder state just before the loop sample.
        int16_t l1 = h1, l2 = h2;
        for (uint32_t i = 0; i < n; ++i) {
            if (first + i == loopStart) {
                h.lps = best.header;
                h.lyn1 = l1;
                h.lyn2 = l2;
            }
            DSPDecodeStep(kCoefs, best.header, best.codes[i], l1, l2);
        }
        h1 = best.h1;
        h2 = best.h2;
    }

    h.num_samples = samples;
    h.num_adpcm_nibbles = samples ? DSPSampleToNibble(samples - 1) + 1 : 0;
    h.sample_rate = sampleRate;
    h.loop_flag = loop ? 1 : 0;
    h.format = DSP_FORMAT_ADPCM;
    h.sa = loop ? DSPSampleToNibble(loopStart) : 2;
    h.ea = samples ? DSPSampleToNibble(samples - 1) : 2;
    h.ca = 2;
    return out;
}
