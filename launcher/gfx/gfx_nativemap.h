#pragma once
// Native texture maps over the graphics processor's texture objects, the
// tiled texel writers and the TGA image loaders.
#include "launcher/gfx/gfx_types.h"

extern sMEMX* pGCMemx;

sGCMap* gfxCreateNativeMap(int bank, u32 texelSize, u32 alphaSize);
// From TGA pixels (bottom row first, blue, green, red [, alpha]); null when
// the size is out of range or the conversion does not fit the scratch area.
sGCMap* gfxCreateMapFromTGA_RGB(s32 w, s32 h, const u8* pixels);
sGCMap* gfxCreateMapFromTGA_RGBA(s32 w, s32 h, const u8* pixels);
sGCMap* gfxCreateMapFromTGA_I8(s32 w, s32 h, const u8* pixels);

enum GFX_TGA_KIND { GFX_TGA_RGB, GFX_TGA_RGBA, GFX_TGA_I8 };
// Checks a whole TGA file (uncompressed true colour of the depth the kind
// needs, 1-1024 texels each way, pixels inside the file) and loads it.
sGCMap* gfxCreateMapFromTGAFile(const u8* file, u32 size, GFX_TGA_KIND kind);
// The header checks alone; on success the size and the first pixel.
bool gfxCheckTGA(const u8* file, u32 size, u32 bitsPerPixel, s32* w, s32* h, const u8** pixels);

void gc_sys_KVR_SetCurrentMapSlot(sGCMap* map);
void gc_sys_WriteImage_RGBA8(const u8* src, u16 w, u16 h, u8* dst);
void gc_sys_WriteImage_A8(const u8* src, u16 w, u16 h, u8* dst);
