#include "engine/scrfx/xScrFx.h"

void xScrFxInit() {}
void xScrFxReset() {}
void xScrFxFade(const iColor_tag*, const iColor_tag*, float, void (*)(), int32_t) {}
void xScrFxLetterBoxSetSize(float) {}
void xScrFxLetterBoxSetAlpha(uint8_t) {}
