#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sdk/host/host_png.h"
#include "sdk/host/host_video.h"

namespace {

std::filesystem::path tempDir(const char* name) {
    auto dir = std::filesystem::path(TEST_BUILD_DIR) / "test-out" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The file's pixels as RGBA, read by the PNG library.
std::vector<uint8_t> decode(const std::string& path, uint32_t* w, uint32_t* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> out;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    img.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) out.clear();
    *w = img.width, *h = img.height;
    return out;
}

// Images of noise, flat colour, the bands and steps of a rendered frame,
// repeated rows, and transparency.
struct Picture {
    const char* name;
    uint32_t w, h;
    bool transparent;
    int kind;  // 0 noise, 1 flat, 2 bands and steps as a rendered frame has, 3 repeated rows of noise
};

std::vector<uint8_t> paint(const Picture& p) {
    std::mt19937 rng(p.w * 7919u + p.h);
    std::vector<uint8_t> noiseRow(size_t(p.w) * 4);
    for (auto& b : noiseRow) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> px(size_t(p.w) * p.h * 4);
    for (uint32_t y = 0; y < p.h; ++y)
        for (uint32_t x = 0; x < p.w; ++x) {
            uint8_t* o = &px[(size_t(y) * p.w + x) * 4];
            switch (p.kind) {
            case 0:
                for (int c = 0; c < 4; ++c) o[c] = static_cast<uint8_t>(rng());
                break;
            case 1:
                o[0] = 10, o[1] = 200, o[2] = 30, o[3] = 128;
                break;
            case 2:
                o[0] = static_cast<uint8_t>(x / 37 * 16), o[1] = static_cast<uint8_t>(y / 5), o[2] = (x ^ y) & 64 ? 255 : 0;
                o[3] = static_cast<uint8_t>(x < p.w / 2 ? 255 : y);
                break;
            default:
                for (int c = 0; c < 4; ++c) o[c] = noiseRow[size_t(x) * 4 + c];
            }
            if (!p.transparent) o[3] = 255;
        }
    return px;
}

TEST(HostPng, WrittenPixelsReadBackExactly) {
    const Picture pictures[] = {
        {"one pixel", 1, 1, false, 0},
        {"one clear pixel", 1, 1, true, 0},
        {"noise", 97, 31, false, 0},
        {"clear noise", 64, 17, true, 0},
        {"flat, rows longer than a copy", 1000, 6, false, 1},
        {"clear flat", 300, 3, true, 1},
        {"frame-like", 640, 480, false, 2},
        {"clear frame-like", 320, 96, true, 2},
        {"repeated noise rows", 301, 9, false, 3},
        // Rows more than a copy's reach apart: copies come from the left alone.
        {"rows too far apart", 8200, 3, true, 3},
        {"one column", 1, 300, false, 3},
    };
    const auto dir = tempDir("host-png");
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        const std::vector<uint8_t> px = paint(p);
        const std::string path = (dir / "picture.png").string();
        ASSERT_TRUE(hostWritePng(path, px.data(), p.w, p.h));
        uint32_t w = 0, h = 0;
        const std::vector<uint8_t> back = decode(path, &w, &h);
        EXPECT_EQ(w, p.w);
        EXPECT_EQ(h, p.h);
        EXPECT_TRUE(back == px);
    }
}

// The format holds no empty image: none is written, and the writer says so.
TEST(HostPng, AnEmptyImageIsRefused) {
    const auto dir = tempDir("host-png-empty");
    const uint8_t px[4] = {1, 2, 3, 255};
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{0, 1}, {1, 0}}) {
        const std::string path = (dir / "empty.png").string();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(hostWritePng(path, px, w, h));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "video: PNG encoding of " + path + " failed\n");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// Saved frames hold the shown pixels as the display buffer's conversion gives them, for every 16-bit colour.
TEST(HostPng, SavedFramesHoldEveryColourAsShown) {
    const auto dir = tempDir("host-png-frames");
    std::vector<uint16_t> xfb(256 * 256);
    for (size_t i = 0; i < xfb.size(); ++i) xfb[i] = static_cast<uint16_t>(i * 40503u);  // every value once
    HostVideoOptions o;
    o.screenshotDir = dir.string();
    o.screenshotEvery = 1;
    o.programName = "colours";
    hostVideoConfigure(o);
    hostVideoPresent(xfb.data(), 256, 256, 256);
    hostVideoFlushFrames();
    hostVideoConfigure(HostVideoOptions{});
    std::vector<uint8_t> want(xfb.size() * 4);
    hostVideoXfbToRgba(xfb.data(), 256, 256, 256, want.data());
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> back = decode((dir / "colours-000001.png").string(), &w, &h);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 256u);
    EXPECT_TRUE(back == want);
}

}  // namespace
