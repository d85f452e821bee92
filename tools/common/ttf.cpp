/*
 * Reads a TrueType font and draws its glyphs into an 8-bit coverage bitmap. load finds the tables
 * and must succeed before anything else is called, because the lookups rely on the offsets it
 * stores. For each character, drawText converts the byte to Unicode, glyphIndex finds the glyph,
 * outline turns it into closed polygons, and draw fills them and adds the result to the bitmap.
 * Metrics stay in font units until a caller multiplies them by its scale.
 */
#include "tools/common/ttf.h"

#include "tools/common/tool_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// Font data is big-endian. A read past the end gives 0, which callers take as a missing table,
// glyph or count; u32 does the same.
uint16_t TrueTypeFont::u16(size_t at) const {
    if (at + 2 > data_.size()) return 0;
    return uint16_t(data_[at] << 8 | data_[at + 1]);
}

uint32_t TrueTypeFont::u32(size_t at) const {
    if (at + 4 > data_.size()) return 0;
    return uint32_t(data_[at]) << 24 | uint32_t(data_[at + 1]) << 16 | uint32_t(data_[at + 2]) << 8 | data_[at + 3];
}

uint32_t TrueTypeFont::tableOffset(const char* tag) const {
    const int n = u16(4);
    for (int i = 0; i < n; ++i) {
        // Table records are 16 bytes each after a 12-byte header, with the tag first and the
        // offset at byte 8. No table can start at 0, so 0 can stand for "not found".
        const size_t rec = 12 + 16 * size_t(i);
        if (rec + 16 <= data_.size() && std::memcmp(&data_[rec], tag, 4) == 0) return u32(rec + 8);
    }
    return 0;
}

bool TrueTypeFont::load(const std::string& path, std::string* err) {
    // Table offsets in a font file are 32-bit; no font of ours comes near this.
    constexpr uint64_t kMaxFontBytes = 64u << 20;
    if (!toolfiles::ReadInput(path, kMaxFontBytes, &data_, err)) return false;
    const uint32_t head = tableOffset("head"), hhea = tableOffset("hhea"), maxp = tableOffset("maxp"),
                   cmap = tableOffset("cmap");
    hmtx_ = tableOffset("hmtx");
    loca_ = tableOffset("loca");
    glyf_ = tableOffset("glyf");
    if (!head || !hhea || !maxp || !cmap || !hmtx_ || !loca_ || !glyf_) {
        *err = "not a TrueType outline font: " + path;
        return false;
    }
    unitsPerEm_ = u16(head + 18);
    locFormat_ = s16(head + 50);
    ascender_ = s16(hhea + 4);
    descender_ = s16(hhea + 6);
    numHMetrics_ = u16(hhea + 34);
    numGlyphs_ = u16(maxp + 4);
    const int subtables = u16(cmap + 2);
    for (int i = 0; i < subtables; ++i) {
        const size_t rec = cmap + 4 + 8 * size_t(i);
        const uint16_t platform = u16(rec), encoding = u16(rec + 2);
        const uint32_t off = cmap + u32(rec + 4);
        // Only a Windows Unicode map in format 4 is taken, the one layout glyphIndex can read. If
        // several match, the last one wins.
        if (platform == 3 && encoding == 1 && u16(off) == 4) cmap4_ = off;
    }
    // A size of zero units would make the scale in drawText and textWidth a division by zero.
    if (!cmap4_ || unitsPerEm_ <= 0) {
        *err = "no Unicode character map in " + path;
        return false;
    }
    return true;
}

int TrueTypeFont::glyphIndex(uint32_t cp) const {
    // Format 4 holds 16-bit codes only; anything above gets glyph 0, the missing-glyph shape.
    if (cp > 0xFFFF) return 0;
    const int segs = u16(cmap4_ + 6) / 2;
    // Four parallel arrays follow one another, one 16-bit value per segment in each. The extra 2
    // skips a padding word after the end codes.
    const size_t ends = cmap4_ + 14, starts = ends + 2 * size_t(segs) + 2, deltas = starts + 2 * size_t(segs),
                 ranges = deltas + 2 * size_t(segs);
    for (int i = 0; i < segs; ++i) {
        // Segments are sorted by end code, so the first one that ends at or after cp is the only
        // one that can hold it. If it starts after cp, the character falls in a gap.
        if (cp > u16(ends + 2 * i)) continue;
        if (cp < u16(starts + 2 * i)) return 0;
        const uint16_t range = u16(ranges + 2 * i);
        // The sum wraps at 16 bits, which is how negative deltas work: code 65 with delta 65507
        // gives 65572 - 65536 = 36.
        if (range == 0) return uint16_t(cp + u16(deltas + 2 * i));
        // The range value is a byte distance from its own slot in the array, so the slot's address
        // is part of the sum.
        const size_t at = ranges + 2 * i + range + 2 * (cp - u16(starts + 2 * i));
        const uint16_t g = u16(at);
        // Glyph 0 means missing and must not be shifted by the delta.
        return g ? uint16_t(g + u16(deltas + 2 * i)) : 0;
    }
    return 0;
}

int TrueTypeFont::advance(int glyph) const {
    if (numHMetrics_ <= 0) return 0;
    // Glyphs past the last full metric share its width, as in fonts where all characters are
    // equally wide.
    const int i = std::min(glyph, numHMetrics_ - 1);
    return u16(hmtx_ + 4 * size_t(i));
}

// m maps font units: x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5.
void TrueTypeFont::outline(int glyph, float m[6], std::vector<Contour>& out, int depth) const {
    // Composite glyphs call this again with numbers read from the file, so the glyph is checked on
    // each call, and the depth limit ends a glyph that refers to itself.
    if (glyph < 0 || glyph >= numGlyphs_ || depth > 8) return;
    // The short format stores half the offset: a stored 50 means byte 100. A glyph ends where the
    // next one starts, so the table has one entry more than there are glyphs.
    const uint32_t start = locFormat_ ? u32(loca_ + 4 * size_t(glyph)) : 2u * u16(loca_ + 2 * size_t(glyph));
    const uint32_t end = locFormat_ ? u32(loca_ + 4 * size_t(glyph) + 4) : 2u * u16(loca_ + 2 * size_t(glyph) + 2);
    // Equal offsets mark a glyph with no outline, such as a space.
    if (end <= start) return;
    const size_t g = glyf_ + start;
    if (g + 10 > data_.size()) return;
    const int contours = s16(g);
    auto map = [m](float x, float y) { return Point{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]}; };
    if (contours >= 0) {
        std::vector<uint16_t> endPts(contours);
        for (int c = 0; c < contours; ++c) endPts[c] = u16(g + 10 + 2 * c);
        // End points are numbered across the whole glyph, so the last one gives the total number
        // of points.
        const int points = contours ? endPts.back() + 1 : 0;
        size_t p = g + 10 + 2 * size_t(contours);
        p += 2 + u16(p);  // instructions
        std::vector<uint8_t> flags;
        while (int(flags.size()) < points && p < data_.size()) {
            const uint8_t f = data_[p++];
            flags.push_back(f);
            if (f & 8) {
                // The byte after a repeating flag counts the extra copies: a 3 makes four equal
                // flags in all. The limit keeps the list at exactly points entries.
                int rep = p < data_.size() ? data_[p++] : 0;
                while (rep-- > 0 && int(flags.size()) < points) flags.push_back(f);
            }
        }
        if (int(flags.size()) < points) return;
        std::vector<int> xs(points), ys(points);
        // Coordinates are stored as differences, all x before all y. The sum therefore carries on
        // from one contour to the next and is reset only between the axes.
        int v = 0;
        for (int i = 0; i < points; ++i) {
            const uint8_t f = flags[i];
            // Bit 2 marks a one-byte difference, with bit 16 as its sign. Without bit 2, a set bit
            // 16 means no change and no bytes stored. The y loop uses 4 and 32 the same way.
            if (f & 2) v += (f & 16) ? data_[p++] : -int(data_[p++]);
            else if (!(f & 16)) v += s16(p), p += 2;
            xs[i] = v;
        }
        v = 0;
        for (int i = 0; i < points; ++i) {
            const uint8_t f = flags[i];
            if (f & 4) v += (f & 32) ? data_[p++] : -int(data_[p++]);
            else if (!(f & 32)) v += s16(p), p += 2;
            ys[i] = v;
        }
        int first = 0;
        for (int c = 0; c < contours; ++c) {
            const int last = endPts[c];
            // Contours already added to out are kept when a later one has bad end points.
            if (last < first || last >= points) return;
            const int n = last - first + 1;
            // Start from an on-curve point (or the midpoint of two off-curve ones).
            auto on = [&](int i) { return (flags[first + i % n] & 1) != 0; };
            auto pt = [&](int i) { return Point{float(xs[first + i % n]), float(ys[first + i % n])}; };
            int s = 0;
            while (s < n && !on(s)) ++s;
            // If no point lies on the curve, the midpoint of points 0 and 1 is an implied one. The
            // walk then starts at point 1 and comes back to that midpoint through point 0.
            Point startPt = s < n ? pt(s) : Point{(pt(0).x + pt(1).x) / 2, (pt(0).y + pt(1).y) / 2};
            if (s == n) s = 0;
            Contour poly{map(startPt.x, startPt.y)};
            Point prev = startPt;
            // Runs to n, not n - 1, so that the last step returns to the start and closes the
            // contour.
            for (int k = 1; k <= n; ++k) {
                const int i = s + k;
                if (on(i)) {
                    prev = pt(i);
                    poly.push_back(map(prev.x, prev.y));
                    continue;
                }
                const Point ctrl = pt(i);
                // Two control points in a row have an implied on-curve point halfway between them.
                const Point next = on(i + 1) ? pt(i + 1) : Point{(ctrl.x + pt(i + 1).x) / 2, (ctrl.y + pt(i + 1).y) / 2};
                // Each quadratic curve becomes six straight pieces; at t = 6, u is 1 and the last
                // piece ends exactly on next.
                for (int t = 1; t <= 6; ++t) {
                    const float u = t / 6.0f, a = (1 - u) * (1 - u), b = 2 * u * (1 - u), cc = u * u;
                    poly.push_back(map(a * prev.x + b * ctrl.x + cc * next.x, a * prev.y + b * ctrl.y + cc * next.y));
                }
                prev = next;
                // That on-curve point was just used as the curve's end, so it is skipped.
                if (on(i + 1)) ++k;
            }
            out.push_back(std::move(poly));
            first = last + 1;
        }
        return;
    }
    // Composite glyph.
    size_t p = g + 10;
    for (;;) {
        const uint16_t f = u16(p), sub = u16(p + 2);
        p += 4;
        float dx = 0, dy = 0;
        if (f & 1) dx = s16(p), dy = s16(p + 2), p += 4;
        else dx = int8_t(data_[p]), dy = int8_t(data_[p + 1]), p += 2;
        float a = 1, b = 0, c = 0, d = 1;
        // Factors are fixed-point with 16384 as 1.0, so 8192 is a half. The flags choose one
        // factor for both axes, one for each, or a full 2 by 2 matrix.
        if (f & 8) a = d = s16(p) / 16384.0f, p += 2;
        else if (f & 0x40) a = s16(p) / 16384.0f, d = s16(p + 2) / 16384.0f, p += 4;
        else if (f & 0x80)
            a = s16(p) / 16384.0f, b = s16(p + 2) / 16384.0f, c = s16(p + 4) / 16384.0f, d = s16(p + 6) / 16384.0f,
            p += 8;
        if (!(f & 2)) dx = dy = 0;  // point-matched placement is not used by our font
        // Joins the two maps so that the component's own scale and offset apply first and the
        // caller's map after them; swapping the order would leave dx and dy unscaled.
        float sm[6] = {m[0] * a + m[2] * b, m[1] * a + m[3] * b, m[0] * c + m[2] * d, m[1] * c + m[3] * d,
                       m[0] * dx + m[2] * dy + m[4], m[1] * dx + m[3] * dy + m[5]};
        outline(sub, sm, out, depth + 1);
        // Bit 0x20 says that another component follows.
        if (!(f & 0x20) || p >= data_.size()) break;
    }
}

void TrueTypeFont::draw(int glyph, float scale, float ox, float oy, std::vector<uint8_t>& bmp, int w, int h) const {
    // The negative y scale turns the font's upward axis into the bitmap's downward one; (ox, oy)
    // is where the glyph's origin on the baseline lands.
    float m[6] = {scale, 0, 0, -scale, ox, oy};
    std::vector<Contour> contours;
    outline(glyph, m, contours, 0);
    constexpr int kSub = 4;
    // Counts the covered samples of each pixel on a 4 by 4 grid, so from 0 to 16.
    std::vector<int> cover(size_t(w) * h, 0);
    struct Cross {
        float x;
        int dir;
    };
    std::vector<Cross> xs;
    for (int sy = 0; sy < h * kSub; ++sy) {
        // Samples at the middle of each sub-row: the first is at 0.125 of a pixel.
        const float y = (sy + 0.5f) / kSub;
        xs.clear();
        for (const Contour& c : contours) {
            for (size_t i = 0; i < c.size(); ++i) {
                const Point a = c[i], b = c[(i + 1) % c.size()];
                // Treating one side as inclusive counts a corner on the line once, not twice. It
                // also drops horizontal edges, which would divide by zero below.
                if ((a.y <= y) == (b.y <= y)) continue;
                xs.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
            }
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& l, const Cross& r) { return l.x < r.x; });
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Non-zero winding: overlapping contours that run the same way fill as one shape,
            // while one running the other way cancels to 0 and leaves a hole.
            winding += xs[i].dir;
            if (winding == 0) continue;
            // Clipped to the bitmap's sides, so glyphs may hang over the left or right edge.
            const int x0 = std::max(0, int(std::lround(xs[i].x * kSub))),
                      x1 = std::min(w * kSub, int(std::lround(xs[i + 1].x * kSub)));
            for (int sx = x0; sx < x1; ++sx) ++cover[size_t(sy / kSub) * w + sx / kSub];
        }
    }
    for (size_t i = 0; i < cover.size(); ++i) {
        // Eight of 16 samples give 8 * 255 / 16 = 127. Adding to what is there, with a cap at 255,
        // lets neighbouring glyphs share a pixel. bmp must hold at least w * h bytes.
        const int v = bmp[i] + cover[i] * 255 / (kSub * kSub);
        bmp[i] = uint8_t(std::min(v, 255));
    }
}

uint32_t cp1252ToUnicode(uint8_t c) {
    static const uint16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Only 0x80 to 0x9F differ from Unicode; other bytes are their own code point. The zeros in
    // the table are bytes with no character assigned.
    if (c >= 0x80 && c < 0xA0) return k80[c - 0x80];
    return c;
}

float drawText(const TrueTypeFont& font, const std::string& text, float ppem, float x, float y,
               std::vector<uint8_t>& bmp, int w, int h) {
    const float scale = ppem / float(font.unitsPerEm());
    // unsigned char keeps bytes from 0x80 up positive for the table lookup.
    for (unsigned char ch : text) {
        const int g = font.glyphIndex(cp1252ToUnicode(ch));
        font.draw(g, scale, x, y, bmp, w, h);
        // Glyphs are placed at fractional positions, without rounding the pen to whole pixels. The
        // final position is returned, so that more text can follow on.
        x += font.advance(g) * scale;
    }
    return x;
}

float textWidth(const TrueTypeFont& font, const std::string& text, float ppem) {
    const float scale = ppem / float(font.unitsPerEm());
    float x = 0;
    // Sums the same advances as drawText, so the result can be used to centre or right-align text
    // before drawing it.
    for (unsigned char ch : text) x += font.advance(font.glyphIndex(cp1252ToUnicode(ch))) * scale;
    return x;
}
