#pragma once
// The engine's blend-mode numbers and texture binding over the middleware's
// render states.
#include <cstdint>

struct RwTexture;

// Engine blend modes 0 to 10: zero, one, source colour, inverse source colour,
// source alpha, inverse source alpha, destination alpha, inverse destination
// alpha, destination colour, inverse destination colour, source alpha saturated.
void xRenderStateSetSrcBlendMode(int32_t mode);
void xRenderStateSetDstBlendMode(int32_t mode);
// No texture clears the texture raster; a texture without a raster changes nothing.
void xRenderStateSetTexture(RwTexture* texture);
