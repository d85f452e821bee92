#include <cstdio>

#include "sdk/host/host_audio.h"

namespace {
void put16(unsigned char* p, uint16_t v) {
    p[0] = v & 0xFF;
    p[1] = v >> 8;
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}

// 16-bit stereo PCM. The sizes in the header are brought up to date after
// every write, so a run that ends abruptly still leaves a playable file.
class WavSink final : public HostAudioSink {
public:
    WavSink(std::FILE* file, uint32_t rate) : file_(file), rate_(rate) { writeHeader(); }
    ~WavSink() override { std::fclose(file_); }

    void write(const int16_t* interleaved, size_t frames) override {
        unsigned char buf[4];
        std::fseek(file_, 0, SEEK_END);
        for (size_t i = 0; i < frames * 2; ++i) {
            put16(buf, static_cast<uint16_t>(interleaved[i]));
            std::fwrite(buf, 1, 2, file_);
        }
        dataBytes_ += static_cast<uint32_t>(frames * 4);
        writeHeader();
        std::fflush(file_);
    }

private:
    void writeHeader() {
        unsigned char h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        put32(h + 4, 36 + dataBytes_);
        put32(h + 16, 16);
        put16(h + 20, 1);
        put16(h + 22, 2);
        put32(h + 24, rate_);
        put32(h + 28, rate_ * 4);
        put16(h + 32, 4);
        put16(h + 34, 16);
        h[36] = 'd';
        h[37] = 'a';
        h[38] = 't';
        h[39] = 'a';
        put32(h + 40, dataBytes_);
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, file_);
    }

    std::FILE* file_;
    uint32_t rate_;
    uint32_t dataBytes_ = 0;
};
}  // namespace

std::unique_ptr<HostAudioSink> hostOpenWavSink(const std::string& path, uint32_t rate) {
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (!file) {
        std::fprintf(stderr, "cannot create the sound file %s\n", path.c_str());
        return nullptr;
    }
    return std::make_unique<WavSink>(file, rate);
}
