#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sdk/audio/ax.h"
#include "sdk/host/host_audio.h"

namespace {
constexpr uint32_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit: the data stops short of overflowing them.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36 - 3;

void put16(unsigned char* p, uint16_t v) {
    p[0] = v & 0xFF;
    p[1] = v >> 8;
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}
uint32_t get32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void makeHeader(unsigned char* h, uint32_t rate, uint32_t dataBytes) {
    std::memset(h, 0, kHeaderBytes);
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, 2);
    put32(h + 24, rate);
    put32(h + 28, rate * 4);
    put16(h + 32, 4);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

// The data size of a file this sink wrote at `rate`, or false when the file
// is something else.
bool ourDataBytes(std::FILE* f, uint32_t rate, uint32_t* dataBytes) {
    unsigned char h[kHeaderBytes], want[kHeaderBytes];
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(h, 1, kHeaderBytes, f) != kHeaderBytes) return false;
    makeHeader(want, rate, get32(h + 40));
    if (std::memcmp(h, want, 4) != 0 || std::memcmp(h + 8, want + 8, 32) != 0) return false;
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f);
    if (size < long(kHeaderBytes)) return false;
    // Only whole frames the file really holds count.
    uint64_t held = std::min<uint64_t>(uint64_t(size) - kHeaderBytes, get32(h + 40));
    *dataBytes = uint32_t(std::min<uint64_t>(held, kMaxDataBytes) / 4 * 4);
    return true;
}

// Writes all of n bytes at offset, a part at a time if need be; false with
// errno set where the file takes no more.
bool writeAt(int fd, const void* data, size_t n, uint64_t offset) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        p += done, n -= size_t(done), offset += uint64_t(done);
    }
    return true;
}

// 16-bit stereo PCM. The sizes in the header are brought up to date after
// every write, so a run that ends abruptly still leaves a playable file. A
// write that fails is reported once and the sound goes on without the file.
// Each write is two positioned writes to the file (the sound where it ends,
// the header at its start): no seeks, no buffering to flush.
class WavSink final : public HostAudioSink {
public:
    WavSink(std::FILE* file, std::string path, uint32_t rate, uint32_t dataBytes)
        : file_(file), fd_(fileno(file)), path_(std::move(path)), rate_(rate), dataBytes_(dataBytes) {}
    ~WavSink() override {
        if (!failed_) writeHeader();
        if (std::fclose(file_) != 0 && !failed_) fail();
    }

    // False with the reason when the header cannot be written.
    bool start(std::string* why) {
        if (writeHeader()) return true;
        *why = std::strerror(errno);
        return false;
    }

    void write(const int16_t* interleaved, size_t frames) override {
        if (failed_) return;
        if (uint64_t(dataBytes_) + frames * 4 > kMaxDataBytes) {
            std::fprintf(stderr, "sound file %s is full (4 GB): no more sound is written to it\n", path_.c_str());
            failed_ = true;
            return;
        }
        const size_t n = frames * 4;
        const void* data = interleaved;
        if constexpr (std::endian::native != std::endian::little) {
            bytes_.resize(n);
            for (size_t i = 0; i < frames * 2; ++i) put16(&bytes_[i * 2], static_cast<uint16_t>(interleaved[i]));
            data = bytes_.data();
        }
        if (!writeAt(fd_, data, n, uint64_t(kHeaderBytes) + dataBytes_)) return fail();
        dataBytes_ += uint32_t(n);
        if (!writeHeader()) fail();
    }

private:
    bool writeHeader() {
        unsigned char h[kHeaderBytes];
        makeHeader(h, rate_, dataBytes_);
        return writeAt(fd_, h, sizeof h, 0);
    }
    void fail() {
        std::fprintf(stderr, "cannot write the sound file %s: %s; no more sound is written to it\n", path_.c_str(),
                     std::strerror(errno));
        failed_ = true;
    }

    std::FILE* file_;
    int fd_;
    std::string path_;
    uint32_t rate_;
    uint32_t dataBytes_;
    bool failed_ = false;
    std::vector<unsigned char> bytes_;  // the samples made little-endian, on a host that is not
};

std::unique_ptr<WavSink> openWav(const std::string& path, uint32_t rate, bool append, std::string* why) {
    uint32_t dataBytes = 0;
    std::FILE* file = append ? std::fopen(path.c_str(), "r+b") : nullptr;
    if (file && !ourDataBytes(file, rate, &dataBytes)) {
        std::fprintf(stderr, "sound file %s is not the one this run began: starting it again\n", path.c_str());
        std::fclose(file);
        file = nullptr;
    }
    if (!file) file = std::fopen(path.c_str(), "w+b");
    if (!file) {
        *why = std::strerror(errno);
        return nullptr;
    }
    auto sink = std::make_unique<WavSink>(file, path, rate, dataBytes);
    if (!sink->start(why)) return nullptr;
    return sink;
}

std::unique_ptr<HostAudioSink> sStarted;
std::string sStartedPath;

// The first program of a run names its file for every program that follows it
// in the same run (resets exec a new one), so they append to it.
bool appendsToRun(const std::string& path) {
    const char* carried = std::getenv(kHostWavAppendEnv);
    return carried && path == carried;
}
}  // namespace

std::unique_ptr<HostAudioSink> hostOpenWavSink(const std::string& path, uint32_t rate) {
    std::string why;
    auto sink = openWav(path, rate, appendsToRun(path), &why);
    if (!sink) std::fprintf(stderr, "cannot create the sound file %s: %s\n", path.c_str(), why.c_str());
    return sink;
}

bool hostAudioStartWav(const std::string& path, std::string* why) {
    auto sink = openWav(path, AX_OUTPUT_RATE, appendsToRun(path), why);
    if (!sink) return false;
    setenv(kHostWavAppendEnv, path.c_str(), 1);
    sStarted = std::move(sink);
    sStartedPath = path;
    return true;
}

std::unique_ptr<HostAudioSink> hostAudioTakeWav(const std::string& path) {
    if (!sStarted || path != sStartedPath) return nullptr;
    return std::move(sStarted);
}
