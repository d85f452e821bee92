/*
 * Builds run-time fonts from the built-in definitions and measures text with them. For each
 * definition, init reads the texture's pixels to find ink widths and the baseline, then computes
 * texture rectangles and advance boxes from them, so measuring has to come before building. The
 * finished fonts fill a fixed table, and a font's place in it is its id. The bounds methods read
 * that table and scale its cell units by the style's width and height. Before init the table is
 * empty and every size is zero.
 */
#include "game/font/xFont.h"

#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/package/xpkrformat.h"
#include "engine/util/xString.h"
#include "game/font/xFontData.h"
#include "sdk/rw/rw.h"

using namespace xfont_detail;

const basic_rect<float> screen_bounds = {0.0f, 0.0f, 1.0f, 1.0f};

namespace {

font_data active_fonts[XFONT_DEFAULT_COUNT];
// Slots below this count hold finished fonts; font() gives null for ids at or above it.
uint32_t active_fonts_size = 0;

// Stops at the NUL or at 127 characters, so a full char_set without a NUL is not overrun.
uint32_t charCount(const font_asset& a) {
    uint32_t n = 0;
    while (n < sizeof(a.char_set) - 1 && a.char_set[n]) ++n;
    return n;
}

// Grid cell of glyph i: column and row, swapped for sheets laid out by columns.
void cellOf(const font_asset& a, uint32_t i, uint32_t& col, uint32_t& row) {
    // With line_size 8, glyph 10 is at column 2, row 1; on a sheet laid out by columns it is at
    // column 1, row 2.
    col = i % a.line_size;
    row = i / a.line_size;
    if (a.flags & XFONT_COLUMNS) {
        uint32_t t = col;
        col = row;
        row = t;
    }
}

RwTexture* findTexture(uint32_t id) {
    st_PKR_ASSET_TOCINFO info{};
    // The type is checked before the cast, so an id that names another kind of asset gives null.
    if (!xSTGetAssetInfo(id, &info) || info.typeref == nullptr || info.typeref->typetag != xPkrCode("RWTX")) return nullptr;
    return static_cast<RwTexture*>(xSTFindAsset(id, nullptr));
}

bool isInk(const RwRGBA& p, bool byAlpha) { return byAlpha ? p.alpha != 0 : p.red != 0; }

// Finds every glyph's ink columns and the font's baseline, the bottom ink
// row most glyphs share.
bool measureSpacing(font_asset& a) {
    RwTexture* texture = findTexture(a.tex_id);
    RwRaster* raster = texture ? RwTextureGetRaster(texture) : nullptr;
    if (!raster || a.line_size == 0) return false;
    RwImage* image = RwImageCreate(RwRasterGetWidth(raster), RwRasterGetHeight(raster), 32);
    if (!image) return false;
    RwImageAllocatePixels(image);
    if (!RwImageSetFromRaster(image, raster)) {
        RwImageDestroy(image);
        return false;
    }
    // Indexed by bottom row. A cell is at most 255 pixels high, so 256 entries are enough. Entry 0
    // is never raised, so the first glyph with ink replaces the starting baseline.
    uint32_t histogram[256] = {};
    a.baseline = 0;
    const uint32_t n = charCount(a);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t col, row;
        cellOf(a, i, col, row);
        const int32_t left = int32_t(a.u + col * a.du), top = int32_t(a.v + row * a.dv);
        const RwRGBA corner = RwImageGetPixel(image, left, top);
        // The cell's top-left pixel decides how ink is told: if it is a grey above 239, the colour
        // cannot show the shape and alpha is used, otherwise red.
        const bool byAlpha = corner.red == corner.green && corner.green == corner.blue && corner.red > 239;
        // These start values mean no ink yet; maxX is still -1 after the scan of an empty cell.
        int32_t minX = a.du, maxX = -1, maxY = -1;
        for (int32_t y = 0; y < a.dv; ++y)
            for (int32_t x = 0; x < a.du; ++x)
                if (isInk(RwImageGetPixel(image, left + x, top + y), byAlpha)) {
                    if (x < minX) minX = x;
                    if (x > maxX) maxX = x;
                    if (y > maxY) maxY = y;
                }
        // Fixed-width glyphs ignore their ink columns but still count towards the baseline below.
        if (a.flags & XFONT_FIXED) {
            a.char_pos[i].offset = 0;
            a.char_pos[i].size = a.du;
        } else if (maxX < 0) {
            a.char_pos[i].offset = 0;
            a.char_pos[i].size = 0;
        } else {
            // Ink in columns 3 to 9 gives offset 3 and size 7.
            a.char_pos[i].offset = static_cast<uint8_t>(minX);
            a.char_pos[i].size = static_cast<uint8_t>(maxX - minX + 1);
        }
        if (maxY < 0) continue;
        const uint32_t bottom = static_cast<uint32_t>(maxY + 1);
        // The bottom is one past the last ink row, so ink down to row 11 votes for 12. On a tie
        // the earlier leader stays.
        if (++histogram[bottom] > histogram[a.baseline]) a.baseline = static_cast<uint8_t>(bottom);
    }
    RwImageDestroy(image);
    return true;
}

// Gives 0 for a zero denominator, as with an inkless glyph in a font without extra spacing.
float ratio(float num, float den) { return den != 0.0f ? num / den : 0.0f; }

void addBlankGlyph(font_data& f, char c, float width) {
    // A glyph the sheet already has is kept, and a full table gains nothing.
    if (glyph(f, c) != kNoGlyph || f.glyph_count >= kMaxGlyphs) return;
    const font_asset& a = *f.asset;
    const uint32_t g = f.glyph_count++;
    f.char_index[static_cast<uint8_t>(c)] = static_cast<uint8_t>(g);
    f.tex_bounds[g] = {0, 0, 0, 0};
    f.bounds[g] = {0.0f, -ratio(a.baseline, a.dv), width, 1.0f};
    f.dstfrac[g] = {0.0f, 0.0f};  // nothing to draw
}

bool buildFont(font_data& f, font_asset& a) {
    RwTexture* texture = findTexture(a.tex_id);
    RwRaster* raster = texture ? RwTextureGetRaster(texture) : nullptr;
    if (!raster || RwRasterGetWidth(raster) <= 0 || RwRasterGetHeight(raster) <= 0) return false;
    RwTextureSetFilterMode(texture, rwFILTERLINEAR);
    // Clears what an earlier init may have left in this slot.
    f = font_data{};
    f.asset = &a;
    f.texture = texture;
    f.raster = raster;
    f.iwidth = 1.0f / float(RwRasterGetWidth(raster));
    f.iheight = 1.0f / float(RwRasterGetHeight(raster));
    std::memset(f.char_index, kNoGlyph, sizeof f.char_index);
    const uint32_t n = charCount(a);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t c = static_cast<uint8_t>(a.char_set[i]);
        f.char_index[c] = static_cast<uint8_t>(i);
        // Upper and lower case are 32 codes apart: with upper folding, the glyph for 'A' (65) also
        // serves 'a' (97).
        if (a.flags & XFONT_UPPER_FOLDS) {
            if (c >= 'A' && c <= 'Z') f.char_index[c + 32] = static_cast<uint8_t>(i);
        } else if (a.flags & XFONT_LOWER_FOLDS) {
            if (c >= 'a' && c <= 'z') f.char_index[c - 32] = static_cast<uint8_t>(i);
        }
        uint32_t col, row;
        cellOf(a, i, col, row);
        const float size = a.char_pos[i].size;
        // The rectangle starts at the first ink column. Half a texel comes off its width and
        // height, so linear filtering takes in less of the next cell.
        f.tex_bounds[i] = {float(col * a.du + a.u + a.char_pos[i].offset) * f.iwidth,
                           float(row * a.dv + a.v) * f.iheight, (size - 0.5f) * f.iwidth,
                           (float(a.dv) - 0.5f) * f.iheight};
        // In cell units with the baseline at 0: baseline 12 in a 16-pixel cell gives y -0.75. Ink
        // of 7 with space_x 1 and du 15 gives a width of 8 / 16 = 0.5.
        f.bounds[i] = {0.0f, -ratio(a.baseline, a.dv), ratio(size + a.space_x, float(a.du) + a.space_x), 1.0f};
        // The share of the advance box that the ink fills: 7 of 8 pixels is 0.875.
        f.dstfrac[i] = {ratio(size, a.space_x + size), ratio(a.dv, float(a.space_y) + a.dv)};
    }
    // Must be set before the blank glyphs, which are appended at this index.
    f.glyph_count = n;
    // Space is half a cell wide, or a whole one in a fixed font; a newline has a glyph but no
    // width.
    addBlankGlyph(f, ' ', (a.flags & XFONT_FIXED) ? 1.0f : 0.5f);
    addBlankGlyph(f, '\n', 0.0f);
    return true;
}

}  // namespace

namespace xfont_detail {
const font_data* font(uint32_t id) { return id < active_fonts_size ? &active_fonts[id] : nullptr; }
}  // namespace xfont_detail

uint32_t xfont_count() { return active_fonts_size; }

RwRaster* xfont_raster(uint32_t id) {
    const font_data* f = font(id);
    return f ? f->raster : nullptr;
}

void xfont::init() {
    active_fonts_size = 0;
    for (font_asset& a : default_font_assets) {
        // The hash replaces the small index in the definition itself, so a later init finds an
        // asset id there.
        if (a.tex_id < 3) a.tex_id = xStrHash(default_font_texture[a.tex_id]);
        if (!measureSpacing(a)) continue;
        // The count grows only on success, so the next definition reuses the slot of a failed one.
        if (buildFont(active_fonts[active_fonts_size], a)) ++active_fonts_size;
    }
    xtextbox_model_cache_init();
}

xfont xfont::create() { return create(0, 0.0f, 0.0f, 0.0f, iColor_tag{255, 255, 255, 255}, screen_bounds); }

xfont xfont::create(uint32_t id, float width, float height, float space, iColor_tag color,
                    const basic_rect<float>& clip) {
    return xfont{id, width, height, space, color, clip};
}

basic_rect<float> xfont::bounds(char c) const {
    const font_data* f = font(id);
    const uint8_t g = f ? glyph(*f, c) : kNoGlyph;
    if (g == kNoGlyph) return {0, 0, 0, 0};
    basic_rect<float> r = f->bounds[g];
    return r.scale(width, height);
}

basic_rect<float> xfont::bounds(const char* text) const {
    size_t n = 0;
    // Both limits are far beyond real text, so only the NUL ends the count.
    return bounds(text, size_t(1) << 30, 1e30f, n);
}

basic_rect<float> xfont::bounds(const char* text, size_t count, float max_width, size_t& out_count) const {
    out_count = 0;
    const font_data* f = font(id);
    if (!f) return {0, 0, 0, 0};
    float total = 0.0f;
    size_t i = 0;
    for (; text && i < count && text[i]; ++i) {
        const uint8_t g = glyph(*f, text[i]);
        // A character without a glyph adds no width but is still counted as taken.
        if (g == kNoGlyph) continue;
        const float w = width * f->bounds[g].w;
        // The space after a character is not held against the limit. With glyphs 0.1 wide, space
        // 0.02 and a limit of 0.3, the third would reach 0.34, so two are taken and the width is
        // 0.22.
        if (total + w > max_width) break;
        total += w + space;
    }
    // Removes the space added after the last glyph.
    if (total > 0.0f) total -= space;
    out_count = i;
    // Glyph 0 can stand for the whole line because all glyphs of a font share the same y and
    // height.
    return {0.0f, height * f->bounds[0].y, total, height * f->bounds[0].h};
}
