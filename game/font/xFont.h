#pragma once
// Bitmap fonts and 2D text drawing. Glyph sheets are textures of the "FONT"
// package, described by four built-in definitions and measured against their
// pixels at start-up. Screen positions are normalised (0 to 1 across and
// down) and become pixels of a 640 x 528 frame only when vertices are built.
#include <cstddef>
#include <cstdint>

#include "engine/math/basic_rect.h"
#include "platform/math/iColor.h"

struct RwRaster;
struct RwTexture;
struct RwIm2DVertex;

// Definition flags.
enum : uint32_t {
    XFONT_UPPER_FOLDS = 0x1,  // upper-case glyphs also serve the lower-case codes
    XFONT_LOWER_FOLDS = 0x2,  // lower-case glyphs also serve the upper-case codes
    XFONT_COLUMNS = 0x4,      // glyphs run down the columns of the grid
    XFONT_FIXED = 0x8,        // every glyph is a full cell wide
};

struct font_asset {
    uint32_t tex_id;  // 0, 1, 2: a built-in texture name (made an asset id at start-up); else an asset id
    uint16_t u, v;    // top-left pixel of the grid
    uint8_t du, dv;   // cell size in pixels
    uint8_t line_size;  // cells per row (per column with XFONT_COLUMNS)
    uint8_t baseline;   // baseline row in a cell, measured at start-up
    int16_t space_x;    // extra pixels in every advance
    int16_t space_y;    // extra pixels in the line advance
    uint32_t flags;
    char char_set[128];  // the sheet's characters in grid order (Latin-1), NUL-terminated
    struct {
        uint8_t offset;  // first ink column in the cell
        uint8_t size;    // ink width in pixels
    } char_pos[128];     // measured at start-up
};

constexpr int XFONT_DEFAULT_COUNT = 4;
extern font_asset default_font_assets[XFONT_DEFAULT_COUNT];
// The names tex_id 0, 1 and 2 stand for.
extern const char* const default_font_texture[3];

// The screen and the unit rectangle.
extern const basic_rect<float> screen_bounds;

// A font style: which font, its cell size on screen, the extra space after
// each character, its colour and the rectangle it is clipped to.
struct xfont {
    uint32_t id;
    float width, height;
    float space;
    iColor_tag color;
    basic_rect<float> clip;

    // Builds the run-time fonts from the definitions; a font whose texture is
    // missing or unreadable is skipped (the fonts after it move down an id).
    static void init();
    static xfont create();
    static xfont create(uint32_t id, float width, float height, float space, iColor_tag color,
                        const basic_rect<float>& clip);

    // The glyph's advance box scaled to the cell size; all zero without a glyph.
    basic_rect<float> bounds(char c) const;
    basic_rect<float> bounds(const char* text) const;
    // Measures at most count characters (stopping at NUL) whose summed width
    // stays within max_width; out_count gets how many were taken.
    basic_rect<float> bounds(const char* text, size_t count, float max_width, size_t& out_count) const;

    void start_render() const;
    void stop_render() const;
    // Inside a start_render / stop_render batch.
    void irender(const char* text, float x, float y) const;
    void irender(const char* text, size_t count, float x, float y) const;
    void render(const char* text, float x, float y) const;

    static void set_render_state(RwRaster* raster);
    static void restore_render_state();
};

// Number of fonts init built; font ids are below it.
uint32_t xfont_count();
// The texture raster of a font, null for an id without a font.
RwRaster* xfont_raster(uint32_t id);

void render_fill_rect(const basic_rect<float>& rect, iColor_tag color);
// Draws the whole raster stretched over a rectangle, under the text states.
void render_texture_rect(RwRaster* raster, const basic_rect<float>& rect, iColor_tag color);

// Inside a batch: one quad of the raster over dst (normalised), sampling src
// (texture coordinates), cut by clip. The batch changes raster when needed.
void xfont_render_quad(RwRaster* raster, const basic_rect<float>& dst, const basic_rect<float>& src,
                       iColor_tag color, const basic_rect<float>& clip);
// Draws what the batch holds.
void xfont_flush();
// The batch's vertices not yet drawn, for checks.
const RwIm2DVertex* xfont_pending_vertices(uint32_t* count);
