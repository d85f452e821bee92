#pragma once
// Texel layouts of the graphics processor's texture formats: sizes, and
// conversion between them and plain RGBA images (texels packed as
// r | g << 8 | b << 16 | a << 24, rows top to bottom). Used by the texture
// unit, the frame-buffer copies and the asset tools.
#include <cstddef>
#include <cstdint>

#include "sdk/gx/gx_types.h"

namespace gxtex {

struct BlockShape {
    u32 width, height, bytes;
};

// Block shape of a format, false for an unknown format.
bool blockShape(u32 format, BlockShape* out);
// Bytes of one level, 0 for an unknown format.
size_t levelSize(u32 format, u32 width, u32 height);
bool isIndexed(u32 format);

// Decodes a whole level. Indexed formats look their entries up in the palette
// (host-order u16 entries of the given palette format; indices past the end
// read as transparent black). False for an unknown format.
bool decode(const void* data, u32 width, u32 height, u32 format, const u16* palette, u32 paletteFormat,
            u32 paletteEntries, u32* rgbaOut);
// Encodes an image; returns the bytes written (levelSize), 0 when the format
// cannot be encoded from colours (the indexed formats).
size_t encode(const u32* rgba, u32 width, u32 height, u32 format, void* out);
// The same from an image whose rows lie stride texels apart.
size_t encodeStrided(const u32* rgba, u32 width, u32 height, u32 stride, u32 format, void* out);
// Encodes palette indices for the indexed formats.
size_t encodeIndices(const u16* indices, u32 width, u32 height, u32 format, void* out);

// n pixels as they come back from RGB565: unpackRGB565(packRGB565(p)) each,
// straight from the pixels.
void roundTripRGB565(const u32* rgba, size_t n, u32* out);

u16 packRGB565(u32 rgba);
u16 packRGB5A3(u32 rgba);
u32 unpackRGB565(u16 v);
u32 unpackRGB5A3(u16 v);
u32 unpackIA8(u16 v);

}  // namespace gxtex
