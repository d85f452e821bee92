#pragma once
// A small TrueType reader and rasteriser: enough of the format (cmap format
// 4, simple and composite glyphs, horizontal metrics) to draw the glyphs of a
// freely licensed font into grey-level bitmaps.
#include <cstdint>
#include <string>
#include <vector>

class TrueTypeFont {
public:
    bool load(const std::string& path, std::string* err);
    int unitsPerEm() const { return unitsPerEm_; }
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }
    // Glyph index of a code point (0 when the font lacks it).
    int glyphIndex(uint32_t codePoint) const;
    int advance(int glyph) const;  // font units

    // Coverage 0-255 of the glyph drawn at `scale` pixels per font unit with
    // its origin (pen position on the baseline) at (ox, oy) of a w x h bitmap,
    // y downwards; adds onto what the bitmap holds (saturating).
    void draw(int glyph, float scale, float ox, float oy, std::vector<uint8_t>& bitmap, int w, int h) const;

private:
    struct Point {
        float x, y;
    };
    using Contour = std::vector<Point>;
    void outline(int glyph, float m[6], std::vector<Contour>& out, int depth) const;
    uint32_t tableOffset(const char* tag) const;
    uint16_t u16(size_t at) const;
    int16_t s16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(size_t at) const;

    std::vector<uint8_t> data_;
    int unitsPerEm_ = 0, ascender_ = 0, descender_ = 0, numHMetrics_ = 0, numGlyphs_ = 0, locFormat_ = 0;
    uint32_t cmap4_ = 0, hmtx_ = 0, loca_ = 0, glyf_ = 0;
};

// Draws a Windows-1252 text with its left baseline point at (x, y); returns
// the pen position after it.
float drawText(const TrueTypeFont& font, const std::string& text1252, float pixelsPerEm, float x, float y,
               std::vector<uint8_t>& bitmap, int w, int h);
float textWidth(const TrueTypeFont& font, const std::string& text1252, float pixelsPerEm);
uint32_t cp1252ToUnicode(uint8_t c);
