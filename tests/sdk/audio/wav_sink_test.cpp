/*
 * Opens a WAV sink, writes two stereo frames and reads the file back while the sink is still open,
 * so the sizes in the header must already count those samples.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "sdk/host/host_audio.h"

TEST(WavSink, WritesAPlayableHeaderAfterEveryWrite) {
    std::string path = std::string(TEST_BUILD_DIR) + "/wav_sink_test.wav";
    auto sink = hostOpenWavSink(path, 32000);
    ASSERT_NE(sink, nullptr);
    int16_t frame[4] = {1, -1, 300, -300};
    sink->write(frame, 2);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 44u + 8u);
    auto u32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 8u);
    EXPECT_EQ(u32(24), 32000u);
    EXPECT_EQ(u32(40), 8u);
    // The first two int16 samples fill bytes 44 to 47, so byte 48 is the low byte of the third,
    // 300 (0x12C), which is 0x2C.
    EXPECT_EQ(bytes[48], 300 & 0xFF);
    sink.reset();
    std::remove(path.c_str());
    EXPECT_EQ(hostOpenWavSink("/nonexistent-dir/x.wav", 32000), nullptr);
}
