#pragma once
// Frame-buffer write mask and display position.
#include <cstdint>

// mask: the bits to protect, 0xAARRGGBB. Colour writes stay on only while
// none of the low 24 bits is set; alpha writes go on below 0x1000000 and off
// from 0xFF000000, and are left as they were in between.
void iDrawSetFBMSK(uint32_t mask);
// Moves the video picture by fractions of the screen: origin x * 640 + 40 in
// 0..80, y * 528 + 23 in 0..551 (video pixels, truncated).
void iDrawSetDisplayOffset(float x, float y);
// Frame hooks of the game loop.
void iDrawBegin();
void iDrawEnd();
