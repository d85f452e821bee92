// Makes the launcher's own art at build time: the publisher splash slice,
// the background half, the A and B buttons, the control stick frames and the
// two covers as TGA files, and the console ROM font image rendered from a
// freely licensed TrueType font. Writes them into OUTDIR together with a C++
// source that places each file in the program's read-only data.
//   launcherart OUTDIR FONT.ttf
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sdk/host/option_parser.h"
#include "tools/common/tool_files.h"
#include "tools/common/ttf.h"

namespace {

// Draws the launcher's pictures into in-memory RGBA rasters, encodes them, and writes each as a
// .bin file beside a generated C++ source that embeds them by path. The picture functions fill a
// ground with set or start from transparent black, then layer discs and text over it with blend,
// so the order of calls is the stacking order. tga turns a finished raster into file bytes, while
// fontRom packs its own intensity sheet without the raster. main loads the font first, since the
// lettering and the ROM font come from it, and holds all the data in memory before writing any of
// it.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom
    Image(int width, int height) : w(width), h(height), rgba(size_t(width) * height * 4, 0) {}
    // Does no bounds check; set and blend test the coordinates before they call it.
    uint8_t* at(int x, int y) { return &rgba[(size_t(y) * w + x) * 4]; }
    // Replaces the pixel, ignoring points outside the image. Colours are clamped so that gradients
    // may run out of range: in cover, a red of 40 with wave at -0.82 and y 299 gives 40 - 32 - 37
    // = -29, stored as 0.
    void set(int x, int y, int r, int g, int b, int a = 255) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = at(x, y);
        p[0] = uint8_t(std::clamp(r, 0, 255)), p[1] = uint8_t(std::clamp(g, 0, 255));
        p[2] = uint8_t(std::clamp(b, 0, 255)), p[3] = uint8_t(std::clamp(a, 0, 255));
    }
    // Blends a colour over the pixel with coverage 0-255.
    void blend(int x, int y, int r, int g, int b, int cover) {
        if (x < 0 || y < 0 || x >= w || y >= h || cover <= 0) return;
        uint8_t* p = at(x, y);
        const int keep = 255 - cover;
        p[0] = uint8_t((p[0] * keep + r * cover) / 255);
        p[1] = uint8_t((p[1] * keep + g * cover) / 255);
        p[2] = uint8_t((p[2] * keep + b * cover) / 255);
        // Alpha takes the larger coverage, so a soft edge drawn over an opaque pixel leaves it
        // opaque: max(255, 128) is 255, while an empty pixel gets 128.
        p[3] = uint8_t(std::max<int>(p[3], cover));
    }
};

// Text centred on cx with its baseline at y.
void text(Image& img, const TrueTypeFont& font, const std::string& s, float ppem, float cx, float y, int r, int g,
          int b) {
    // The coverage map must have the image's own size, because the loop below indexes both with
    // the same coordinates.
    std::vector<uint8_t> cov(size_t(img.w) * img.h, 0);
    drawText(font, s, ppem, cx - textWidth(font, s, ppem) / 2, y, cov, img.w, img.h);
    for (int py = 0; py < img.h; ++py)
        for (int px = 0; px < img.w; ++px) img.blend(px, py, r, g, b, cov[size_t(py) * img.w + px]);
}

// Tests every pixel of the image, so a disc reaching past the border is simply cut off.
void disc(Image& img, float cx, float cy, float radius, int r, int g, int b) {
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Coverage falls from 1 to 0 across one pixel at the rim: with radius 24, a pixel
            // centre at distance 23.5 gives 1, at 24 gives 0.5 and at 24.5 gives 0.
            const float c = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            img.blend(x, y, r, g, b, int(c * 255));
        }
}

Image splash(const TrueTypeFont& f) {
    Image img(640, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 640; ++x) {
            // Shifts the sine from -1..1 to 0..1, so red runs from 16 to 46 and blue from 60 to
            // 120.
            const float band = std::sin(x * 0.02f + y * 0.05f) * 0.5f + 0.5f;
            img.set(x, y, 16 + int(30 * band), 20 + y / 4, 60 + int(60 * band));
        }
    text(img, f, "KLEINE SPIELEWERKSTATT", 44, 320, 85, 250, 220, 120);
    text(img, f, "zeigt", 22, 320, 125, 200, 210, 230);
    return img;
}

Image background(const TrueTypeFont&) {
    Image img(320, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x) {
            // Alternates between 0 and 1 every 24 pixels of x + y, which makes diagonal stripes:
            // sums 0 to 23 give 0, 24 to 47 give 1.
            const int stripe = ((x + y) / 24) % 2;
            img.set(x, y, 20 + y / 12 + stripe * 6, 30 + y / 10 + stripe * 6, 70 + y / 6 + stripe * 10);
        }
    return img;
}

// Two 56 x 56 halves side by side, centred on x 28 and 84: the plain button and its flash state.
Image button(const TrueTypeFont& f, const char* label, int r, int g, int b) {
    Image img(112, 56);
    disc(img, 28, 28, 24, r, g, b);
    text(img, f, label, 30, 28, 39, 255, 255, 255);
    disc(img, 84, 28, 26, 255, 255, 220);  // the flash half: a bright halo
    // The smaller disc leaves a ring of the halo showing. The sums are capped here because blend
    // does not clamp: 190 + 90 = 280 at full cover would be stored as 24.
    disc(img, 84, 28, 22, std::min(255, r + 90), std::min(255, g + 90), std::min(255, b + 90));
    text(img, f, label, 30, 84, 39, 255, 255, 255);
    return img;
}

Image stick() {
    Image img(288, 48);
    // Knob shifts in pixels, one per 48-pixel frame. The largest, 12, plus the knob's radius of 11
    // makes 23, which stays inside the half frame of 24; a larger shift would bleed into the next
    // frame.
    const int offsets[6] = {0, 4, 8, 12, -6, -12};
    for (int i = 0; i < 6; ++i) {
        const float cx = i * 48 + 24.0f;
        disc(img, cx, 24, 20, 90, 90, 100);
        disc(img, cx + offsets[i], 24, 11, 220, 220, 230);
    }
    return img;
}

Image cover(const TrueTypeFont& f, const std::string& title, int r, int g, int b) {
    Image img(216, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 216; ++x) {
            const float wave = std::sin(x * 0.05f) * std::cos(y * 0.04f);
            img.set(x, y, r + int(40 * wave) - y / 8, g + int(30 * wave) - y / 10, b + int(20 * wave));
        }
    disc(img, 108, 170, 60, 255, 240, 200);
    // Covers the middle of the pale disc, leaving a ring 16 pixels wide.
    disc(img, 108, 170, 44, r / 2, g / 2, b / 2);
    text(img, f, title, 34, 108, 70, 255, 255, 255);
    text(img, f, "Abenteuer", 20, 108, 270, 255, 250, 230);
    return img;
}

std::vector<uint8_t> tga(const Image& img, bool alpha) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    // Sizes are stored low byte first: a height of 300 (0x012C) becomes 0x2C, 0x01.
    out[12] = uint8_t(img.w), out[13] = uint8_t(img.w >> 8);
    out[14] = uint8_t(img.h), out[15] = uint8_t(img.h >> 8);
    out[16] = alpha ? 32 : 24;
    out[17] = alpha ? 8 : 0;
    // The origin bits of the descriptor byte stay clear, which means bottom-left, so the bottom
    // row goes out first.
    for (int y = img.h - 1; y >= 0; --y)
        for (int x = 0; x < img.w; ++x) {
            const uint8_t* p = &img.rgba[(size_t(y) * img.w + x) * 4];
            // TGA stores colour as blue, green, red.
            out.insert(out.end(), {p[2], p[1], p[0]});
            if (alpha) out.push_back(p[3]);
        }
    const char sig[] = "TRUEVISION-XFILE.";
    out.insert(out.end(), 8, 0);
    out.insert(out.end(), sig, sig + sizeof sig);  // with its terminator
    out.push_back(0);
    return out;
}

// The ROM font image: 224 characters (0x20-0xFF, Windows-1252) in cells of
// 24 x 24 on a 16 x 14 sheet, 4-bit intensity texels in 8 x 8 tiles.
std::vector<uint8_t> fontRom(const TrueTypeFont& f) {
    // The character range must fill no more than kCols * kRows cells, or the copy below runs past
    // the sheet.
    constexpr int kCellW = 24, kCellH = 24, kCols = 16, kRows = 14, kFirst = 0x20, kLast = 0xFF;
    constexpr float kPpem = 19.0f;
    const int sheetW = kCellW * kCols, sheetH = kCellH * kRows;
    std::vector<uint8_t> sheet(size_t(sheetW) * sheetH, 0), widths;
    const float scale = kPpem / f.unitsPerEm();
    const int ascent = int(std::lround(f.ascender() * scale));
    for (int c = kFirst; c <= kLast; ++c) {
        // 'A' (0x41) has index 33, so it lands in column 1, row 2, at pixel 24, 48.
        const int i = c - kFirst, gx = (i % kCols) * kCellW, gy = (i / kCols) * kCellH;
        const uint32_t cp = cp1252ToUnicode(uint8_t(c));
        const int g = cp ? f.glyphIndex(cp) : 0;
        // Each glyph gets its own cell buffer, so an outline wider than the cell cannot spill into
        // its neighbour.
        std::vector<uint8_t> cell(size_t(kCellW) * kCellH, 0);
        // Glyph 0 is TrueType's missing glyph: such a character stays blank, though it still gets
        // a width below.
        if (g) f.draw(g, scale, 1.0f, float(ascent), cell, kCellW, kCellH);
        for (int y = 0; y < kCellH; ++y)
            for (int x = 0; x < kCellW; ++x) sheet[size_t(gy + y) * sheetW + gx + x] = cell[size_t(y) * kCellW + x];
        // Keeps each width at 1 to 24, so it is never zero or wider than its cell.
        widths.push_back(uint8_t(std::clamp<long>(std::lround(f.advance(g) * scale), 1, kCellW)));
    }
    // The layout is the mark, seven 16-bit values low byte first, 224 width bytes, then the
    // texels, which therefore start at byte 4 + 14 + 224 = 242.
    std::vector<uint8_t> out = {'F', 'N', 'T', '1'};
    for (int v : {kCellW, kCellH, kCols, kRows, kFirst, kLast, ascent}) out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
    out.insert(out.end(), widths.begin(), widths.end());
    for (int ty = 0; ty < sheetH; ty += 8)
        for (int tx = 0; tx < sheetW; tx += 8)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; x += 2) {
                    // The left pixel goes in the high half of the byte: coverages 200 and 40
                    // become 12 and 2, packed as 0xC2.
                    const uint8_t a = sheet[size_t(ty + y) * sheetW + tx + x] >> 4;
                    const uint8_t b = sheet[size_t(ty + y) * sheetW + tx + x + 1] >> 4;
                    out.push_back(uint8_t(a << 4 | b));
                }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    OptionParser options("launcherart", "OUTDIR FONT.ttf",
                         "Draws the launcher's art and renders its ROM font from the TrueType font FONT.ttf into\n"
                         "OUTDIR, with launcher_art.cpp that places them in the program's read-only data.");
    if (int status = options.parse(argc, argv, 2, 2); status >= 0) return status;
    const std::filesystem::path dir = options.arguments()[0];
    TrueTypeFont font;
    std::string err;
    if (!font.load(options.arguments()[1], &err)) {
        std::fprintf(stderr, "launcherart: %s\n", err.c_str());
        return 1;
    }
    if (!toolfiles::PrepareOutputDir(dir.string(), &err)) {
        std::fprintf(stderr, "launcherart: %s\n", err.c_str());
        return 1;
    }
    const struct {
        const char* symbol;
        std::vector<uint8_t> data;
    } files[] = {
        {"KVR_SLASH_SCREEN_SLICEtga", tga(splash(font), false)},
        {"SCREEN_BACKGROUND_Halftga", tga(background(font), false)},
        {"KVR_BUTTONS_A_ALPHAtga", tga(button(font, "A", 40, 160, 60), true)},
        {"KVR_BUTTONS_B_ALPHAtga", tga(button(font, "B", 190, 40, 40), true)},
        {"KVR_BUTTONS_STICK_ALPHAtga", tga(stick(), true)},
        {"DISC1_COVERtga", tga(cover(font, "Spiel 1", 200, 110, 40), false)},
        {"DISC2_COVERtga", tga(cover(font, "Spiel 2", 40, 140, 150), false)},
        {"LAUNCHER_ROM_FONT", fontRom(font)},
    };
    std::string src = "// Generated by launcherart: the launcher's art in read-only data.\n";
    for (const auto& f : files) {
        // The assembler looks up a relative .incbin path from its own search folders, so the path
        // is made absolute.
        const auto path = std::filesystem::absolute(dir / (std::string(f.symbol) + ".bin"));
        if (!toolfiles::WriteOutput(path.string(), f.data, &err)) {
            std::fprintf(stderr, "launcherart: %s\n", err.c_str());
            return 1;
        }
        // The .previous directive returns to the section in use before, so code after the block
        // does not end up in .rodata.
        src += "asm(\".section .rodata\\n.global " + std::string(f.symbol) + "\\n.balign 32\\n" + f.symbol +
               ":\\n.incbin \\\"" + path.string() + "\\\"\\n.previous\\n\");\n";
        // C linkage keeps the name unmangled, so that it matches the assembler label. The array
        // has no bound, hence the separate size.
        src += "extern \"C\" { extern const unsigned char " + std::string(f.symbol) + "[];\n";
        src += "extern const unsigned int " + std::string(f.symbol) + "_size = " + std::to_string(f.data.size()) + "u; }\n";
    }
    // Written last: if a .bin file fails, the run ends before a new source naming it is written.
    if (!toolfiles::WriteOutput((dir / "launcher_art.cpp").string(), src, &err)) {
        std::fprintf(stderr, "launcherart: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
