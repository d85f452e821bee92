#pragma once
// Screen effects: full-screen fades and the letterbox.
#include <cstdint>

#include "platform/math/iColor.h"

void xScrFxInit();
void xScrFxReset();
// Fades the screen from one colour to another over `seconds`; `hold` keeps
// the last colour on the screen.
void xScrFxFade(const iColor_tag* from, const iColor_tag* to, float seconds, void (*callback)(), int32_t hold);
void xScrFxLetterBoxSetSize(float size);
void xScrFxLetterBoxSetAlpha(uint8_t alpha);

struct RwCamera;
// Updates and draws the fade, the letterbox and the glares for the frame
// (called by the camera's end of frame).
void xScrFxUpdate(RwCamera* camera, float seconds);
// Opens or closes the letterbox bars.
void xScrFxLetterbox(int32_t open);
