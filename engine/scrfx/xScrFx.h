#pragma once
// Screen effects over the finished picture: a full-screen fade, letterbox
// bars and lens glares at world points.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "platform/math/iColor.h"

struct RwCamera;
struct RwRaster;

struct xScrFxFadeState {
    int32_t fading;
    int32_t hold;  // 0 stop at the end, 1 hold the end colour, 2 holding
    iColor_tag base;
    iColor_tag dest;
    float elapsed;
    float duration;
    void (*callback)();
};
extern xScrFxFadeState mFade;

extern float mLetterboxO;   // current bar height, pixels
extern float mLetterboxTO;  // target bar height
extern float sLetterBoxSize;
extern uint8_t sLetterBoxAlpha;

struct xScrFxGlare {
    int32_t active;
    xVec3 pos;
    float intensity;
    float rate;  // intensity lost per second
    float life;
    float size;
    float r, g, b, a;
    RwRaster* raster;
};
inline constexpr int kScrFxGlareSlots = 10;
extern xScrFxGlare sGlare[kScrFxGlareSlots];

void xScrFxInit();
void xScrFxReset();
// Once a frame from the camera's end of frame: 2D states, the fade, the
// letterbox, the glares' ageing and the distortion update.
void xScrFxUpdate(RwCamera* camera, float seconds);
void xScrFxRender(RwCamera* camera);

void xScrFxFade(const iColor_tag* base, const iColor_tag* dest, float seconds, void (*callback)(), int32_t hold);
void xScrFxStopFade();
int32_t xScrFxIsFading();

void xScrFxLetterbox(int32_t open);
void xScrFxLetterBoxSetSize(float height);
void xScrFxLetterBoxSetAlpha(uint8_t alpha);
void xScrFxLetterboxReset();
int32_t xScrFxIsLetterbox();

// The slot taken, or -1 when all ten are in use; a null raster takes the
// "fx_radialgradient" texture.
int32_t xScrFXGlareAdd(xVec3* pos, float life, float intensity, float size, float r, float g, float b, float a,
                       RwRaster* raster);
void xScrFXGlareUpdate(float seconds);
void xScrFXGlareRender(RwCamera* camera);
void xScrFXFullScreenGlareRender();

// An opaque black box over the whole video mode.
void xScrFxDrawScreenSizeRectangle();
// A box textured from (u, v) to (u + 1, v + 1) with the current texture;
// nothing when alpha is 0.
void xScrFxDrawBox(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, float x1, float y1, float x2, float y2,
                   float u, float v);

void xScrFxDistortionAdd(xVec3* pos, float radius, float strength, float life);
void xScrFxDistortionUpdate(float seconds);
void xScrFxDistortionRender(RwCamera* camera);
