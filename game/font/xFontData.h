#pragma once
// The run-time fonts built from the definitions at start-up.
#include <cstdint>

#include "engine/math/basic_rect.h"
#include "game/font/xFont.h"

struct RwRaster;
struct RwTexture;

namespace xfont_detail {

// The definition's characters plus the space and newline glyphs that init
// adds when the sheet has none.
constexpr uint32_t kMaxGlyphs = 129;
constexpr uint8_t kNoGlyph = 255;

struct ink_scale {
    float x, y;
};

struct font_data {
    font_asset* asset;
    uint32_t glyph_count;
    uint8_t char_index[256];
    float iwidth, iheight;  // reciprocals of the texture size in pixels
    basic_rect<float> tex_bounds[kMaxGlyphs];  // texture coordinates
    basic_rect<float> bounds[kMaxGlyphs];      // advance box in cells
    ink_scale dstfrac[kMaxGlyphs];
    RwTexture* texture;
    RwRaster* raster;
};

// Null for an id without a font.
const font_data* font(uint32_t id);
// Glyph index of a character, kNoGlyph without one.
inline uint8_t glyph(const font_data& f, char c) { return f.char_index[static_cast<uint8_t>(c)]; }

}  // namespace xfont_detail

// Prepares the text markup's model cache; called by xfont::init.
void xtextbox_model_cache_init();
