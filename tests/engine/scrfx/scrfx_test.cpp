/*
 * Draws screen effects over a plain picture and checks the pixels and the effects' own state:
 * fades, letterbox bars, glares, filled boxes and the motion blur setting. The effects live in
 * globals that outlast a test, so the fixture initialises them and restores the game mode both
 * before and after each one. Fades and bars are stepped through frame(), which draws, updates and
 * reads back one pixel; the glare and box tests call the drawing functions themselves between
 * begin and end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scrfx/xScrFx.h"
#include "game/shell/zGameState.h"
#include "platform/scrfx/iScrFX.h"
#include "tests/support/render_fixture.h"

namespace {

using renderfixture::chan;
using renderfixture::View;

int sCallbacks = 0;
void countCallback() { ++sCallbacks; }

// One frame of the screen effects over a grey picture; the pixel at (10, 10).
uint32_t frame(View& v, float dt) {
    // 100 is 0x64, so a pixel of 0x646464 means that no effect covered the picture.
    v.begin({100, 100, 100, 255});
    xScrFxUpdate(v.cam, dt);
    v.end();
    return v.pixel(10, 10);
}

struct ScrFx : ::testing::Test {
    void SetUp() override {
        xScrFxInit();
        gGameMode = eGameMode_Game;
        sCallbacks = 0;
    }
    void TearDown() override {
        xScrFxInit();
        gGameMode = eGameMode_Game;
    }
};

TEST_F(ScrFx, ZeroSecondFadeShowsItsStartThenEnds) {
    View v;
    iColor_tag black = {0, 0, 0, 255}, clear = {0, 0, 0, 0};
    // Even with no duration the start colour must show for one frame. The callback comes with the
    // second frame, and the third proves that it is not called again.
    xScrFxFade(&black, &clear, 0.0f, countCallback, 0);
    EXPECT_EQ(frame(v, 1 / 60.0f) & 0xFFFFFF, 0u);
    EXPECT_EQ(sCallbacks, 0);
    EXPECT_EQ(frame(v, 1 / 60.0f) & 0xFFFFFF, 0x646464u);
    EXPECT_EQ(sCallbacks, 1);
    EXPECT_FALSE(xScrFxIsFading());
    frame(v, 1 / 60.0f);
    EXPECT_EQ(sCallbacks, 1);
}

TEST_F(ScrFx, FadeBlendsOverItsDuration) {
    View v;
    iColor_tag from = {0, 0, 0, 255}, to = {200, 0, 0, 255};
    xScrFxFade(&from, &to, 1.0f, nullptr, 0);
    frame(v, 0.25f);                                   // t 0
    EXPECT_EQ(chan(frame(v, 0.25f), 0), 50);           // t 0.25
    // A frame shows the time reached before its own dt is added, so this third one is at 0.5: 200
    // * 0.5 = 100.
    EXPECT_EQ(chan(frame(v, 0.25f), 0), 100);
}

TEST_F(ScrFx, HeldFadeStaysUntilStoppedAndHidesWhilePaused) {
    View v;
    iColor_tag from = {0, 0, 0, 0}, to = {0, 0, 255, 255};
    xScrFxFade(&from, &to, 0.5f, nullptr, 1);
    // Two seconds in all, four times the fade's length; the last argument of 1 is what keeps it
    // up.
    for (int i = 0; i < 60; ++i) frame(v, 1 / 30.0f);
    EXPECT_TRUE(xScrFxIsFading());
    // Red is the lowest byte of a pixel, so full blue reads as 0xFF0000.
    EXPECT_EQ(frame(v, 1 / 30.0f) & 0xFFFFFF, 0xFF0000u);
    gGameMode = eGameMode_Pause;
    EXPECT_EQ(frame(v, 1 / 30.0f) & 0xFFFFFF, 0x646464u);
    gGameMode = eGameMode_Game;
    EXPECT_EQ(frame(v, 1 / 30.0f) & 0xFFFFFF, 0xFF0000u);
    xScrFxStopFade();
    EXPECT_EQ(frame(v, 1 / 30.0f) & 0xFFFFFF, 0x646464u);
}

TEST_F(ScrFx, LetterboxOpensAtAHundredPixelsASecond) {
    View v(RwV3d{0, 0, -5}, 64);
    xScrFxLetterBoxSetSize(60.0f);
    xScrFxLetterbox(1);
    EXPECT_TRUE(xScrFxIsLetterbox());
    for (int i = 0; i < 30; ++i) frame(v, 0.01f);
    EXPECT_NEAR(mLetterboxO, 30.0f, 1e-3);
    // Another 0.4 seconds would carry the bars from 30 to 70, past the size of 60.
    for (int i = 0; i < 40; ++i) frame(v, 0.01f);
    EXPECT_FLOAT_EQ(mLetterboxO, 60.0f);  // never past the target
    // The top bar covers the first 60 rows of the 480-row screen.
    EXPECT_EQ(v.pixel(10, 10) & 0xFFFFFF, 0u);
    gGameMode = eGameMode_Pause;  // paused: the bars hold but still show
    xScrFxLetterbox(0);
    // Unpaused, this frame would have closed the bars by 10.
    frame(v, 0.1f);
    EXPECT_FLOAT_EQ(mLetterboxO, 60.0f);
    EXPECT_EQ(v.pixel(10, 10) & 0xFFFFFF, 0u);
    gGameMode = eGameMode_Game;
    for (int i = 0; i < 70; ++i) frame(v, 0.01f);
    EXPECT_FLOAT_EQ(mLetterboxO, 0.0f);
    EXPECT_FALSE(xScrFxIsLetterbox());
    xScrFxLetterBoxSetAlpha(128);
    xScrFxLetterbox(1);
    // Opens the bars to 30 rows, enough to cover the pixel read at row 10.
    frame(v, 0.3f);
    // 100 * (1 - 128 / 255) is 49.8.
    EXPECT_EQ(chan(v.pixel(10, 10), 0), 50);  // half-see-through black over grey
    xScrFxLetterboxReset();
    EXPECT_FLOAT_EQ(mLetterboxO, 0.0f);
    // Restores the full alpha, so that later tests do not meet the half-see-through bars.
    xScrFxLetterBoxSetAlpha(255);
}

// Slots are handed out from 0 upwards, and -1 means that all are taken. Intensity falls in step
// with the life left: after 1 of 2 seconds it is half, and after 2 the slot is free to be used
// again.
TEST_F(ScrFx, GlareSlotsAndLife) {
    xVec3 p = {0, 0, 0};
    for (int i = 0; i < kScrFxGlareSlots; ++i) EXPECT_EQ(xScrFXGlareAdd(&p, 2.0f, 1.0f, 1, 1, 1, 1, 1, nullptr), i);
    EXPECT_EQ(xScrFXGlareAdd(&p, 2.0f, 1.0f, 1, 1, 1, 1, 1, nullptr), -1);
    xScrFXGlareUpdate(1.0f);
    EXPECT_FLOAT_EQ(sGlare[0].intensity, 0.5f);
    EXPECT_TRUE(sGlare[0].active);
    xScrFXGlareUpdate(1.0f);
    EXPECT_FALSE(sGlare[0].active);
    EXPECT_EQ(xScrFXGlareAdd(&p, 1.0f, 1.0f, 1, 1, 1, 1, 1, nullptr), 0);
    xScrFxReset();
    EXPECT_FALSE(sGlare[0].active);
}

// A white glare 4 units in front of the camera, straight ahead, to the side
// and behind; its centre pixel's brightness over black.
TEST_F(ScrFx, GlareFacesTheCamera) {
    struct Case {
        xVec3 pos;
        int minRed, maxRed;
    } cases[] = {
        {{0, 0, -1}, 250, 255},  // straight ahead of the camera at z = -5
        {{0, 0, -9}, 0, 0},      // behind it
    };
    for (const auto& c : cases) {
        View v;
        xScrFxReset();
        xScrFXGlareAdd(const_cast<xVec3*>(&c.pos), 10.0f, 1.0f, 2.0f, 1, 1, 1, 1, nullptr);
        v.begin();
        iScrFxBegin();
        // Adds the glare to the black picture, so the pixel read is the glare's own brightness.
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(rwBLENDONE));
        xScrFXGlareRender(v.cam);
        v.end();
        const int red = chan(v.pixel(32, 32), 0);
        EXPECT_GE(red, c.minRed) << c.pos.z;
        EXPECT_LE(red, c.maxRed) << c.pos.z;
    }
    // 60 degrees off the view axis: facing 3/4, so 0.75^4 of the intensity; a
    // large square still covers the middle of the view.
    View v({0, 0, 0});
    xScrFxReset();
    xVec3 off = {4 * 0.8660254f, 0, 2};
    xScrFXGlareAdd(&off, 10.0f, 1.0f, 20.0f, 1, 1, 1, 1, nullptr);
    v.begin();
    iScrFxBegin();
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(rwBLENDONE));
    xScrFXGlareRender(v.cam);
    v.end();
    // 0.75^4 is 0.316, and 0.316 * 255 is about 80.7.
    EXPECT_NEAR(chan(v.pixel(32, 32), 0), 80, 1);
}

TEST_F(ScrFx, BoxesAndBlur) {
    View v;
    v.begin({100, 100, 100, 255});
    iScrFxBegin();
    xScrFxDrawBox(255, 0, 0, 0, 0, 0, 64, 64, 0, 0);  // alpha 0: nothing
    EXPECT_EQ(v.pixel(5, 5) & 0xFFFFFF, 0x646464u);
    xScrFxDrawScreenSizeRectangle();
    v.end();
    EXPECT_EQ(v.pixel(5, 5) & 0xFFFFFF, 0u);
    iCameraSetBlurriness(0.5f);
    EXPECT_EQ(sMotionBlurActive, 1u);
    // The alpha is cut to a whole number, and a blurriness above 1 is held at 254.
    EXPECT_EQ(sMotionBlurAlpha, 127);
    iCameraSetBlurriness(3.0f);
    EXPECT_EQ(sMotionBlurAlpha, 254);
    iCameraSetBlurriness(0.0f);
    EXPECT_EQ(sMotionBlurActive, 0u);
    EXPECT_EQ(iScrFxMotionBlurOpen(v.cam), 0);
}

}  // namespace
