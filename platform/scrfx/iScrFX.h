#pragma once
// Platform side of the screen effects: the 2D render states, flat boxes and
// the camera hooks of the motion-blur pass.
#include <cstdint>

struct RwCamera;

void iScrFxInit();
// Texture filter nearest, fog off, no depth test or write, no texture, vertex
// alpha on, source alpha over inverse source alpha.
void iScrFxBegin();
// Fog off, depth test and write on, no texture, vertex alpha off, one over zero.
void iScrFxEnd();
// A screen-space box in pixels of the current video mode, one colour, drawn
// at the near screen depth.
void iScrFxDrawBox(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, float x1, float y1, float x2, float y2);
// The current video mode's size in pixels (640 x 480 before the middleware opens).
void iScrFxScreenSize(float* width, float* height);

// Motion blur: whether it is on and the alpha the previous frame is drawn with.
extern uint32_t sMotionBlurActive;
extern uint8_t sMotionBlurAlpha;
void iCameraMotionBlurActivate(uint32_t on);
// 0 or less: off; otherwise on with alpha strength x 254 (strength at most 1).
void iCameraSetBlurriness(float strength);
// No blur raster is ever opened in this game: 0.
int32_t iScrFxMotionBlurOpen(RwCamera* camera);
void GCMB_SiphonFrameBuffer(RwCamera* camera);
void GCMB_MakeFrameBufferCopy(RwCamera* camera);

// Hooks of the platform camera: the main camera's creation and destruction,
// and the end of each of its scenes.
void iScrFxCameraCreated(RwCamera* camera);
void iScrFxCameraEndScene(RwCamera* camera);
void iScrFxPostCameraEnd(RwCamera* camera);
void iScrFxCameraDestroyed(RwCamera* camera);
