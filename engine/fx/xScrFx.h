#pragma once
// Screen effects drawn over the finished picture. So far only the calls the
// camera makes, which draw nothing yet.

#include <cstdint>

struct RwCamera;

// Updates and draws the fade, the letterbox and the glares for the frame.
void xScrFxUpdate(RwCamera* camera, float seconds);
// Opens or closes the letterbox bars.
void xScrFxLetterbox(int32_t open);
