// The window: where the 4:3 picture goes in outputs of any shape, and the SDL
// window itself on SDL's offscreen driver (no display needed): its size at a
// scale, the whole screen on and off by option and by key, the picture read
// back where it was placed, Esc as Start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/host/host_input.h"
#include "sdk/host/host_options.h"
#include "sdk/host/sdl/sdl_window.h"
#include "sdk/host/window_placement.h"
#include "sdk/pad/pad.h"

namespace {

TEST(PicturePlacement, KeepsFourByThreeCentredWithBars) {
    const struct {
        int w, h;
        HostPictureRect expect;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {800, 480, {80, 0, 640, 480}},       // wider: bars at the sides
        {640, 600, {0, 60, 640, 480}},       // taller: bars above and below
        {1920, 1080, {240, 0, 1440, 1080}},  // a 16:9 screen
        {1366, 768, {171, 0, 1024, 768}},
        {1000, 1000, {0, 125, 1000, 750}},
        {641, 480, {0, 0, 640, 480}},        // odd spare pixel: the bar on the right
        {100, 74, {0, 0, 99, 74}},           // 98.67 rounds up
        {3, 1, {1, 0, 1, 1}},
        {0, 480, {}},
        {640, 0, {}},
        {-5, 10, {}},
    };
    for (const auto& c : cases) {
        const HostPictureRect r = hostPicturePlacement(c.w, c.h);
        EXPECT_EQ(r, c.expect) << c.w << "x" << c.h << ": got " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

// Opens windows on SDL's offscreen driver; skipped where the build or the
// library has no such driver.
class OffscreenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string why;
        if (!hostSdlDisplayAvailable(&why)) GTEST_SKIP() << "no offscreen window to test: " << why;
        HostSetOptions(HostOptions{});
        HostInputReset();
    }
    void TearDown() override { hostSdlWindowClose(); }

    // Shows a white frame of the console's size and reads the window back.
    void ShowWhite() {
        const std::vector<uint8_t> white(640 * 480 * 4, 0xFF);
        hostSdlWindowShow(white.data(), 640, 480);
    }

    // The picture fills its rectangle and the bars are black (read back
    // where the renderer can).
    void ExpectPictureAt(const HostPictureRect& r, const std::string& what) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        if (!hostSdlWindowReadBack(&px, &w, &h)) return;
        auto at = [&](int x, int y) { return px[(size_t(y) * w + x) * 4]; };
        EXPECT_EQ(at(r.x, r.y), 0xFF) << what;
        EXPECT_EQ(at(r.x + r.w - 1, r.y + r.h - 1), 0xFF) << what;
        EXPECT_EQ(at(r.x + r.w / 2, r.y + r.h / 2), 0xFF) << what;
        if (r.x > 0) {
            EXPECT_EQ(at(r.x - 1, r.y + r.h / 2), 0) << what << ": left bar";
        }
        if (r.x + r.w < w) {
            EXPECT_EQ(at(r.x + r.w, r.y + r.h / 2), 0) << what << ": right bar";
        }
        if (r.y > 0) {
            EXPECT_EQ(at(r.x + r.w / 2, r.y - 1), 0) << what << ": top bar";
        }
        if (r.y + r.h < h) {
            EXPECT_EQ(at(r.x + r.w / 2, r.y + r.h), 0) << what << ": bottom bar";
        }
    }
};

TEST_F(OffscreenWindow, ScaleSizesTheWindowAndThePictureFillsIt) {
    for (int scale : {1, 2, 3}) {
        ASSERT_TRUE(hostSdlWindowOpen("test", false, scale));
        ShowWhite();
        const HostSdlWindowState s = hostSdlWindowState();
        EXPECT_TRUE(s.open);
        EXPECT_FALSE(s.fullscreen);
        EXPECT_EQ(s.windowWidth, 640 * scale);
        EXPECT_EQ(s.windowHeight, 480 * scale);
        EXPECT_EQ(s.picture, hostPicturePlacement(s.outputWidth, s.outputHeight));
        EXPECT_EQ(s.picture.w, s.outputWidth) << "scale " << scale;
        ExpectPictureAt(s.picture, "scale " + std::to_string(scale));
        hostSdlWindowClose();
    }
}

TEST_F(OffscreenWindow, TheWholeScreenByOptionAndByKey) {
    ASSERT_TRUE(hostSdlWindowOpen("test", true, 2));
    ShowWhite();
    HostSdlWindowState s = hostSdlWindowState();
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.picture, hostPicturePlacement(s.outputWidth, s.outputHeight));
    ExpectPictureAt(s.picture, "opened on the whole screen");

    // F11 leaves the whole screen for the window of its scale, and the
    // options a restarted program gets follow.
    hostSdlWindowKey(68, true, false);
    hostSdlWindowKey(68, false, false);
    ShowWhite();
    s = hostSdlWindowState();
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(HostGetOptions().fullscreen);
    EXPECT_EQ(s.windowWidth, 1280);
    EXPECT_EQ(s.windowHeight, 960);

    // Alt+Return goes back and is no Start press.
    hostSdlWindowKey(40, true, true);
    EXPECT_TRUE(hostSdlWindowState().fullscreen);
    EXPECT_TRUE(HostGetOptions().fullscreen);
    EXPECT_EQ(HostInputGetPad(0).buttons, 0);
    hostSdlWindowKey(40, false, true);

    // Return alone and Esc are Start.
    for (int key : {40, 41}) {
        hostSdlWindowKey(key, true, false);
        EXPECT_EQ(HostInputGetPad(0).buttons, PAD_BUTTON_START) << key;
        hostSdlWindowKey(key, false, false);
        EXPECT_EQ(HostInputGetPad(0).buttons, 0) << key;
    }
    EXPECT_TRUE(hostSdlWindowState().fullscreen);
}

}  // namespace
