/*
 * Converts between WAV bytes and 16-bit samples in both directions. readWav first walks all
 * chunks, remembering the format fields and where the sample data lies, and decodes only after the
 * walk, so the two chunks may come in either order. Each frame then goes through sampleAt channel
 * by channel and is averaged to one mono sample. writeWav builds the same layout from samples,
 * sharing the format codes and GUID tail with the reader.
 */
#include "tools/common/wav_reader.h"

#include <cmath>
#include <cstring>

#include "tools/common/tool_files.h"

namespace {
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The sub-format GUID of the extensible chunk after its first two bytes (the
// plain format code), the same for PCM and float.
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// RIFF sizes are 32-bit.
constexpr uint64_t kMaxWavBytes = 0xFFFFFFFFull + 8;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// One sample in the file's form as a value of 16-bit range.
int32_t sampleAt(const uint8_t* s, uint16_t format, uint16_t bits) {
    if (format == kFormatFloat) {
        float f;
        uint32_t raw = le32(s);
        std::memcpy(&f, &raw, 4);
        // NaN and infinity become silence, since converting them to an integer has no defined
        // result.
        if (!std::isfinite(f)) return 0;
        const float v = std::nearbyint(f * 32768.0f);
        // Full scale 1.0 scales to 32768, one more than 16 bits hold, so it is clamped to 32767;
        // -1.0 fits exactly as -32768.
        return int32_t(v < -32768.0f ? -32768.0f : v > 32767.0f ? 32767.0f : v);
    }
    switch (bits) {
    // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    case 8: return (int32_t(s[0]) - 128) * 256;
    case 16: return int16_t(le16(s));
    // The three bytes go to the top of the word so that the sign lands in bit 31, and the shift
    // down drops the lowest byte: 56 34 12 (hex) gives 0x1234.
    case 24: return int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) >> 16;
    default: return int32_t(le32(s)) >> 16;
    }
}
}  // namespace

bool readWav(const std::vector<uint8_t>& b, WavSound* out, std::string* error) {
    auto fail = [&](const char* why) {
        *error = why;
        return false;
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return fail("not a WAV file");
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool sawFormat = false;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint8_t* id = &b[at];
        const uint32_t size = le32(&b[at + 4]);
        // The loop condition guarantees at + 8 <= b.size(), so this subtraction cannot wrap.
        // Passing the check keeps the whole chunk body inside the buffer.
        if (size > b.size() - at - 8) return fail("a chunk runs past the end of the file");
        const uint8_t* body = &b[at + 8];
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (size < 16) return fail("format chunk too short");
            sawFormat = true;
            format = le16(body);
            channels = le16(body + 2);
            rate = le32(body + 4);
            bits = le16(body + 14);
            if (format == kFormatExtensible) {
                // The extension must be at least 22 bytes, which reaches from offset 18 to the end
                // of the GUID at offset 40.
                if (size < 40 || le16(body + 16) < 22) return fail("extensible format chunk too short");
                if (std::memcmp(body + 26, kGuidTail, sizeof kGuidTail) != 0)
                    return fail("extensible sub-format is neither PCM nor float");
                // The real format code is the first two bytes of the sub-format GUID. From here on
                // the chunk is treated like a plain one.
                format = le16(body + 24);
            }
        } else if (std::memcmp(id, "data", 4) == 0) {
            data = body;
            dataSize = size;
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte that the size
        // does not count. If that byte is absent at the end of the file, the loop simply stops.
        at += 8 + size + (size & 1);
    }
    if (!sawFormat) return fail("no format chunk");
    const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == kFormatFloat && bits == 32;
    // These checks also keep frameBytes and the channel divisor below from being zero.
    if ((!pcm && !flt) || channels == 0 || rate == 0)
        return fail("only PCM of 8, 16, 24 or 32 bits and 32-bit float are read");
    if (!data) return fail("no data chunk");
    const uint32_t sampleBytes = bits / 8;
    const uint32_t frameBytes = channels * sampleBytes;
    out->sampleRate = rate;
    out->samples.clear();
    out->samples.reserve(dataSize / frameBytes);
    // The sum is taken in 64 bits so that it cannot wrap near the 32-bit limit. An incomplete
    // frame at the end is dropped.
    for (uint32_t f = 0; uint64_t(f) + frameBytes <= dataSize; f += frameBytes) {
        int64_t sum = 0;
        for (uint32_t c = 0; c < channels; ++c) sum += sampleAt(data + f + c * sampleBytes, format, bits);
        // Integer division rounds towards zero: two channels of -1 and -2 average to -1.
        out->samples.push_back(static_cast<int16_t>(sum / int32_t(channels)));
    }
    return true;
}

bool readWavFile(const std::string& path, WavSound* out, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!toolfiles::ReadInput(path, kMaxWavBytes, &bytes, error)) return false;
    return readWav(bytes, out, error);
}

std::vector<uint8_t> writeWav(const std::vector<int16_t>& samples, uint32_t sampleRate, WavForm form,
                              uint16_t channels) {
    const bool extensible = form == WavForm::Extensible16 || form == WavForm::Extensible24 ||
                            form == WavForm::ExtensibleFloat32;
    const bool isFloat = form == WavForm::Float32 || form == WavForm::ExtensibleFloat32;
    uint16_t bits = 16;
    if (form == WavForm::Pcm8) bits = 8;
    if (form == WavForm::Pcm24 || form == WavForm::Extensible24) bits = 24;
    if (form == WavForm::Pcm32 || isFloat) bits = 32;
    const uint16_t code = isFloat ? kFormatFloat : kFormatPcm;
    // Each input sample fills a whole frame, because it is repeated for every channel.
    const uint32_t frameBytes = channels * (bits / 8u);
    const uint32_t dataSize = uint32_t(samples.size() * frameBytes);
    const uint32_t fmtSize = extensible ? 40 : 16;
    std::vector<uint8_t> b{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header but counts the pad byte. For 100 mono Pcm16
    // samples it is 4 + 8 + 16 + 8 + 200 = 236, in a file of 244 bytes.
    put32(b, 4 + 8 + fmtSize + 8 + dataSize + (dataSize & 1));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, fmtSize);
    put16(b, extensible ? kFormatExtensible : code);
    put16(b, channels);
    put32(b, sampleRate);
    put32(b, sampleRate * frameBytes);
    put16(b, uint16_t(frameBytes));
    put16(b, bits);
    if (extensible) {
        put16(b, 22);
        put16(b, bits);  // valid bits
        put32(b, 0);     // channel mask
        put16(b, code);
        b.insert(b.end(), kGuidTail, kGuidTail + sizeof kGuidTail);
    }
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataSize);
    for (int16_t s : samples)
        for (uint16_t c = 0; c < channels; ++c) {
            if (isFloat) {
                const float f = float(s) / 32768.0f;
                uint32_t raw;
                std::memcpy(&raw, &f, 4);
                put32(b, raw);
            } else if (bits == 8) {
                // Keeps only the high byte, so reading back loses the low one: 0x1234 is stored as
                // 146 and read as 0x1200.
                b.push_back(uint8_t((s >> 8) + 128));
            } else if (bits == 16) {
                put16(b, uint16_t(s));
            } else if (bits == 24) {
                // The sample fills the upper two bytes over a zero low byte, which sampleAt
                // discards, so the value survives a round trip.
                b.insert(b.end(), {0, uint8_t(s), uint8_t(uint16_t(s) >> 8)});
            } else {
                put32(b, uint32_t(int32_t(s)) << 16);
            }
        }
    // The pad byte is left out of the data size written above; the reader skips it through its
    // size & 1 term.
    if (dataSize & 1) b.push_back(0);
    return b;
}
