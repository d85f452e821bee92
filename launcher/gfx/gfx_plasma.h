#pragma once
// The plasma: a 256 x 256 colour-indexed noise texture from recursive
// midpoint displacement, and palettes that burn through a picture.
#include "sdk/os/os_types.h"

extern s32 _rtt_PlasmaSeed;
extern const u8 uStart[6][4];

void plasmaBuild(u8* buffer, int width, int height, long seed, u16 roughness);
void plasmaSubDivide(u8* buffer, u16 width, u16 roughness, u16 x0, u16 y0, u16 x1, u16 y1);
void gc_sys_AllocPlasma();
void gc_sys_FreePlasma();
void gc_sys_PlasmaRefreshPalette(s16 position, unsigned long mode);
// RGB5A3 from 8-bit channels.
u16 plasmaPackRGB5A3(int r, int g, int b, int a);
// Builds the six palette sources (X, Y, A0, A1, A2, A3) into out[6][768].
void plasmaBuildPalettes(u16 out[6][768]);
