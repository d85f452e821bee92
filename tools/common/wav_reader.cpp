#include "tools/common/wav_reader.h"

#include <fstream>
#include <iterator>

namespace {
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
}  // namespace

bool readWav(const std::vector<uint8_t>& b, WavSound* out, std::string* error) {
    auto fail = [&](const char* why) {
        *error = why;
        return false;
    };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return fail("not a WAV file");
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const uint32_t size = le32(&b[at + 4]);
        if (size > b.size() - at - 8) return fail("a chunk runs past the end of the file");
        const uint8_t* body = &b[at + 8];
        if (id == "fmt ") {
            if (size < 16) return fail("format chunk too short");
            format = le16(body);
            channels = le16(body + 2);
            rate = le32(body + 4);
            bits = le16(body + 14);
        } else if (id == "data") {
            data = body;
            dataSize = size;
        }
        at += 8 + size + (size & 1);
    }
    if (format != 1 || (bits != 8 && bits != 16) || channels == 0 || rate == 0)
        return fail("only 8- or 16-bit PCM is read");
    if (!data) return fail("no data chunk");
    const uint32_t frameBytes = channels * (bits / 8);
    out->sampleRate = rate;
    out->samples.clear();
    for (uint32_t f = 0; f + frameBytes <= dataSize; f += frameBytes) {
        int32_t sum = 0;
        for (uint32_t c = 0; c < channels; ++c) {
            const uint8_t* s = data + f + c * (bits / 8);
            sum += bits == 16 ? int16_t(le16(s)) : (int32_t(s[0]) - 128) * 256;
        }
        out->samples.push_back(static_cast<int16_t>(sum / int32_t(channels)));
    }
    return true;
}

bool readWavFile(const std::string& path, WavSound* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return readWav(bytes, out, error);
}

std::vector<uint8_t> writeWav(const std::vector<int16_t>& samples, uint32_t sampleRate) {
    std::vector<uint8_t> b{'R', 'I', 'F', 'F'};
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    put32(b, 36 + dataSize);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, sampleRate);
    put32(b, sampleRate * 2);
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataSize);
    for (int16_t s : samples) put16(b, uint16_t(s));
    return b;
}
