#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "sdk/audio/audio_host.h"
#include "sdk/audio/ax.h"
#include "sdk/host/host_backend.h"
#include "sdk/host/host_options.h"

// With --fast and --wav, each retrace runs its share of audio frames into the
// file: 200 frames of 160 stereo samples per 60 retraces.
TEST(AudioBackend, FastRunWritesEveryRetracesAudioToTheWavFile) {
    const std::string path = std::string(TEST_BUILD_DIR) + "/audio_backend_test.wav";
    HostOptions opts;
    opts.fast = true;
    opts.wav = path;
    HostSetOptions(opts);
    AXHostSetThreaded(false);
    AXInit();
    HostBackendsOpen();
    EXPECT_FALSE(AXHostIsThreaded());
    const uint64_t before = AXHostFramesRun();
    for (int i = 0; i < 60; ++i) HostBackendsRetrace();
    EXPECT_EQ(AXHostFramesRun() - before, 200u);
    HostBackendsClose();
    AXQuit();
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 200u * AX_SAMPLES_PER_FRAME * 4u);
    std::remove(path.c_str());
}

// What the game waits for between retraces (sounds dying at a scene's exit,
// a bank's transfer) runs audio frames too, but in a fast run only the
// retraces' frames reach the file: its length stays the pictures' time.
TEST(AudioBackend, FastRunWaitsBetweenRetracesAddNothingToTheWavFile) {
    const std::string path = std::string(TEST_BUILD_DIR) + "/audio_backend_wait_test.wav";
    HostOptions opts;
    opts.fast = true;
    opts.wav = path;
    HostSetOptions(opts);
    AXHostSetThreaded(false);
    AXInit();
    HostBackendsOpen();
    const uint64_t before = AXHostFramesRun();
    for (int i = 0; i < 60; ++i) {
        HostBackendsRetrace();
        if (i == 20) AXHostWaitFrames(140);
    }
    EXPECT_EQ(AXHostFramesRun() - before, 340u);
    HostBackendsClose();
    AXQuit();
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 200u * AX_SAMPLES_PER_FRAME * 4u);
    std::remove(path.c_str());
    HostSetOptions(HostOptions{});
}

TEST(AudioBackend, NormalRunDrivesAudioFromItsOwnThread) {
    HostSetOptions(HostOptions{});
    AXHostSetThreaded(false);
    AXInit();
    HostBackendsOpen();
    EXPECT_TRUE(AXHostIsThreaded());
    const uint64_t before = AXHostFramesRun();
    AXHostWaitFrames(3);
    EXPECT_GE(AXHostFramesRun(), before + 3);
    HostBackendsClose();
    EXPECT_FALSE(AXHostIsThreaded());
    AXQuit();
}
