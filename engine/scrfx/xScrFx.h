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
