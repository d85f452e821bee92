/*
 * Both functions have empty bodies, so calling them changes nothing.
 */
#include "engine/fx/xScrFx.h"

void xScrFxUpdate(RwCamera*, float) {}

void xScrFxLetterbox(int32_t) {}
