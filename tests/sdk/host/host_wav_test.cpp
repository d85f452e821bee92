/*
 * Checks that the WAV sink keeps its header in step with the samples after each write, and how it
 * reports a device or file that takes no more. Files are read back as raw bytes, with Le32 picking
 * the header's little-endian numbers. The size limit test runs its writes in a child, as the limit
 * holds for a whole process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/host/host_audio.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The top byte is widened before its shift, as 128 or more would not fit a signed int. at + 3 must
// lie inside b.
uint32_t Le32(const std::string& b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

fs::path Dir() {
    const fs::path d = fs::path(TEST_BUILD_DIR) / "test-out" / "host_wav";
    fs::create_directories(d);
    return d;
}

TEST(HostWav, HeaderFollowsEveryWrite) {
    const fs::path path = Dir() / "frames.wav";
    unsetenv(kHostWavAppendEnv);
    auto sink = hostOpenWavSink(path.string(), 32000);
    ASSERT_NE(sink, nullptr);
    // A frame is two samples of two bytes, so 100 frames make 400 bytes after the 44-byte header.
    std::vector<int16_t> frames(2 * 100, 7);
    sink->write(frames.data(), 100);
    // Read while the sink is still open, so nothing may wait in a buffer for the close.
    std::string b = Read(path);
    ASSERT_EQ(b.size(), 44u + 400);
    // This size leaves out the first 8 bytes of the file: 44 - 8 = 36.
    EXPECT_EQ(Le32(b, 4), 36u + 400);
    EXPECT_EQ(Le32(b, 40), 400u);
    EXPECT_EQ(Le32(b, 24), 32000u);
    sink.reset();
    EXPECT_EQ(Read(path), b);
}

// A file that cannot take the header is refused at the start.
TEST(HostWav, AFullDeviceIsRefusedAtTheStart) {
    std::string why;
    EXPECT_FALSE(hostAudioStartWav("/dev/full", &why));
    EXPECT_EQ(why, "No space left on device");
    EXPECT_EQ(hostOpenWavSink("/dev/full", 32000), nullptr);
}

// A write that fails later (here the file size limit) is reported once; the
// file keeps a header that agrees with the sound written before.
void WriteUntilTheLimit(const std::string& path) {
    // Unless ignored, this signal would kill the process before the write could return its error.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto sink = hostOpenWavSink(path, 32000);
    if (!sink) std::exit(3);
    std::vector<int16_t> frames(2 * 250, 1);
    for (int i = 0; i < 10; ++i) sink->write(frames.data(), 250);
    sink.reset();
    std::exit(0);
}

TEST(HostWav, WriteErrorsAreReportedOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path path = Dir() / "limited.wav";
    unsetenv(kHostWavAppendEnv);
    // The anchors make a second message fail the match.
    EXPECT_EXIT(WriteUntilTheLimit(path.string()), ::testing::ExitedWithCode(0),
                "^cannot write the sound file .*limited.wav: File too large; no more sound is written to it\n$");
    const std::string b = Read(path);
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(Le32(b, 40), 4000u);  // four writes of 1000 bytes fitted
    EXPECT_EQ(Le32(b, 4), 36u + 4000);
}

}  // namespace
