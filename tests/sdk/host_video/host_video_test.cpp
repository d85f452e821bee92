#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "sdk/host/host_video.h"

namespace {

std::filesystem::path tempDir(const char* name) {
    auto dir = std::filesystem::path(TEST_BUILD_DIR) / "test-out" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<uint8_t> readPng(const std::string& path, uint32_t* w, uint32_t* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> out;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    img.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) out.clear();
    *w = img.width;
    *h = img.height;
    return out;
}

TEST(HostVideo, SavesEveryNthFrameAsPng) {
    auto dir = tempDir("every");
    HostVideoOptions o;
    o.screenshotDir = dir.string();
    o.screenshotEvery = 2;
    o.programName = "test";
    hostVideoConfigure(o);
    std::vector<uint16_t> xfb(8 * 4, 0xF800);  // red, stride 8, 6 pixels shown
    for (int i = 0; i < 4; ++i) hostVideoPresent(xfb.data(), 6, 4, 8);
    hostVideoFlushFrames();
    EXPECT_EQ(hostVideoFrameCount(), 4u);
    EXPECT_FALSE(std::filesystem::exists(dir / "test-000001.png"));
    ASSERT_TRUE(std::filesystem::exists(dir / "test-000002.png"));
    ASSERT_TRUE(std::filesystem::exists(dir / "test-000004.png"));
    uint32_t w = 0, h = 0;
    auto px = readPng((dir / "test-000002.png").string(), &w, &h);
    ASSERT_EQ(px.size(), 6u * 4 * 4);
    EXPECT_EQ(w, 6u);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[3], 255);
}

// A program restarted by a reset numbers its frames on from its predecessor's
// count, so the frames it saves do not overwrite the earlier ones.
TEST(HostVideo, RestartedProgramContinuesFrameNumbers) {
    auto dir = tempDir("restart");
    HostVideoOptions o;
    o.screenshotDir = dir.string();
    o.screenshotEvery = 1;
    o.programName = "test";
    setenv(kHostVideoFrameEnv, "41", 1);
    hostVideoConfigure(o);
    unsetenv(kHostVideoFrameEnv);
    std::vector<uint16_t> xfb(2 * 2, 0xF800);
    hostVideoPresent(xfb.data(), 2, 2, 2);
    hostVideoFlushFrames();
    EXPECT_EQ(hostVideoFrameCount(), 42u);
    EXPECT_TRUE(std::filesystem::exists(dir / "test-000042.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "test-000001.png"));
    hostVideoConfigure(HostVideoOptions{});
}

TEST(HostVideo, ScreenshotOnRequest) {
    auto dir = tempDir("request");
    hostVideoConfigure(HostVideoOptions{});
    std::vector<uint16_t> xfb(2 * 2, 0x07E0);  // green
    hostVideoRequestScreenshot((dir / "shot.png").string());
    hostVideoPresent(xfb.data(), 2, 2, 2);
    hostVideoFlushFrames();
    uint32_t w = 0, h = 0;
    auto px = readPng((dir / "shot.png").string(), &w, &h);
    ASSERT_EQ(px.size(), 16u);
    EXPECT_EQ(px[1], 255);
    // Only the requested frame is written.
    hostVideoPresent(xfb.data(), 2, 2, 2);
    hostVideoFlushFrames();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// Frames are written on the writer thread: a folder that takes none is
// reported once, however many frames were queued before the first failed,
// and the frames after it are not tried.
TEST(HostVideo, AFolderThatTakesNoFramesIsReportedOnce) {
    auto dir = tempDir("refused");
    const auto file = dir / "not-a-folder";
    std::FILE* f = std::fopen(file.string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    HostVideoOptions o;
    o.screenshotDir = file.string();
    o.screenshotEvery = 1;
    o.programName = "test";
    hostVideoConfigure(o);
    std::vector<uint16_t> xfb(2 * 2, 0xF800);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6; ++i) hostVideoPresent(xfb.data(), 2, 2, 2);
    hostVideoFlushFrames();
    for (int i = 0; i < 3; ++i) hostVideoPresent(xfb.data(), 2, 2, 2);
    hostVideoFlushFrames();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "video: cannot write " + file.string() +
                                                          "/test-000001.png\nvideo: no more frames are written to " +
                                                          file.string() + "\n");
    hostVideoConfigure(HostVideoOptions{});
}

TEST(HostVideo, UnwritablePathIsReported) {
    uint8_t px[4] = {1, 2, 3, 4};
    EXPECT_FALSE(hostWritePng("/nonexistent-dir/x.png", px, 1, 1));
}

}  // namespace

#include "sdk/gx/gx.h"
#include "sdk/host/host_backend.h"
#include "sdk/vi/vi.h"

namespace {

// A display copy handed to the video interface is what the next retrace shows.
TEST(HostVideo, RetraceShowsTheNextFrameBuffer) {
    HostVideoRegister();
    HostBackendsOpen();
    GXInit(nullptr, 0);
    GXSetCopyClear(GXColor{0, 0, 255, 255}, 0xFFFFFF);
    GXSetDispCopySrc(0, 0, 16, 8);
    GXSetDispCopyDst(16, 8);
    GXCopyDisp(nullptr, GX_TRUE);  // clears the frame buffer only through a real copy
    std::vector<uint16_t> xfb(16 * 8, 0);
    GXCopyDisp(xfb.data(), GX_TRUE);
    GXCopyDisp(xfb.data(), GX_FALSE);  // now holds the cleared blue
    VISetNextFrameBuffer(xfb.data());
    VISetBlack(FALSE);
    VIFlush();
    const uint64_t before = hostVideoFrameCount();
    HostBackendsRetrace();
    EXPECT_EQ(hostVideoFrameCount(), before + 1);
    uint32_t w = 0, h = 0;
    const auto& px = hostVideoLastFrame(&w, &h);
    ASSERT_EQ(w, 16u);
    ASSERT_EQ(h, 8u);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[0], 0);
    // A black screen shows black whatever the buffer holds.
    VISetBlack(TRUE);
    VIFlush();
    HostBackendsRetrace();
    EXPECT_EQ(hostVideoLastFrame(&w, &h)[2], 0);
    VISetBlack(FALSE);
    VIFlush();
}

}  // namespace
