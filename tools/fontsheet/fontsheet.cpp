// Renders the "FONT" package's glyph sheets from freely licensed TrueType
// fonts, each glyph in the grid cell the game's font table gives it, and
// writes them as texture assets with the package manifest that holds them.
//   fontsheet OUTDIR REGULAR.ttf BOLD.ttf
// Writes OUTDIR/font_wx.rwtx, font1_wx.rwtx, font_numbers.rwtx and
// OUTDIR/FONT.manifest (for pkgbuild).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/font/xFont.h"
#include "sdk/gx/gx_types.h"
#include "sdk/host/option_parser.h"
#include "tools/common/rw_shapes.h"
#include "tools/common/tool_files.h"
#include "tools/common/ttf.h"

namespace {

struct Sheet {
    const char* name;
    int width, height;
};
// Big enough for every grid the font table places on each texture.
const Sheet kSheets[3] = {{"font_wx", 256, 256}, {"font1_wx", 256, 256}, {"font_numbers", 128, 128}};

// How each font is drawn: which face and how large, and where the baseline
// sits in the cell (rows from the cell top).
struct Style {
    bool bold;
    float pixelsPerEm;
    int baseline;
};
const Style kStyles[XFONT_DEFAULT_COUNT] = {{true, 16.0f, 17}, {false, 17.0f, 17}, {false, 8.0f, 7}, {true, 34.0f, 29}};

uint32_t latin1(char c) { return static_cast<uint8_t>(c); }

// One glyph centred across its cell, shrunk when it would not fit the width.
void drawGlyph(const TrueTypeFont& font, const Style& st, uint32_t code, int du, int dv, std::vector<uint8_t>& cell) {
    const int g = font.glyphIndex(code);
    if (g == 0) return;
    float scale = st.pixelsPerEm / float(font.unitsPerEm());
    const float adv = float(font.advance(g));
    if (adv * scale > float(du) - 1.0f && adv > 0) scale = (float(du) - 1.0f) / adv;
    const float ox = (float(du) - adv * scale) * 0.5f;
    font.draw(g, scale, ox, float(st.baseline), cell, du, dv);
}

}  // namespace

int main(int argc, char** argv) {
    OptionParser parser("fontsheet", "OUTDIR REGULAR.ttf BOLD.ttf",
                        "renders the font textures font_wx, font1_wx and font_numbers into OUTDIR, with "
                        "FONT.manifest, the package manifest for pkgbuild");
    if (int status = parser.parse(argc, argv, 3, 3); status >= 0) return status;
    const std::vector<std::string>& args = parser.arguments();
    const std::string& out = args[0];
    std::string err;
    TrueTypeFont faces[2];
    for (int f = 0; f < 2; ++f)
        if (!faces[f].load(args[1 + f], &err)) {
            std::fprintf(stderr, "fontsheet: %s\n", err.c_str());
            return 1;
        }
    if (!toolfiles::PrepareOutputDir(out, &err)) {
        std::fprintf(stderr, "fontsheet: %s\n", err.c_str());
        return 1;
    }

    // White everywhere; the ink is in the alpha, as the game's measuring expects.
    std::vector<std::vector<RwUInt32>> images;
    for (const Sheet& s : kSheets) images.emplace_back(size_t(s.width) * s.height, 0x00FFFFFFu);
    for (int f = 0; f < XFONT_DEFAULT_COUNT; ++f) {
        const font_asset& a = default_font_assets[f];
        if (a.tex_id > 2 || a.line_size == 0) continue;
        const Sheet& sheet = kSheets[a.tex_id];
        std::vector<RwUInt32>& img = images[a.tex_id];
        const Style& st = kStyles[f];
        for (size_t i = 0; i < sizeof a.char_set && a.char_set[i]; ++i) {
            uint32_t col = uint32_t(i) % a.line_size, row = uint32_t(i) / a.line_size;
            if (a.flags & XFONT_COLUMNS) std::swap(col, row);
            std::vector<uint8_t> cell(size_t(a.du) * a.dv, 0);
            drawGlyph(faces[st.bold ? 1 : 0], st, latin1(a.char_set[i]), a.du, a.dv, cell);
            for (int y = 0; y < a.dv; ++y)
                for (int x = 0; x < a.du; ++x) {
                    const int px = int(a.u + col * a.du) + x, py = int(a.v + row * a.dv) + y;
                    if (px >= sheet.width || py >= sheet.height) continue;
                    img[size_t(py) * sheet.width + px] = 0x00FFFFFFu | (RwUInt32(cell[size_t(y) * a.du + x]) << 24);
                }
        }
    }

    std::string manifest = "# The font package: the glyph sheets of the built-in fonts.\n";
    for (int t = 0; t < 3; ++t) {
        const Sheet& s = kSheets[t];
        RwTexDictionary* dict = RwTexDictionaryCreate();
        RwTexture* tex = rwshapes::makeTexture(s.name, GX_TF_IA8, s.width, s.height, images[t]);
        if (!tex) {
            std::fprintf(stderr, "fontsheet: cannot make %s\n", s.name);
            return 1;
        }
        RwTexDictionaryAddTexture(dict, tex);
        const std::string file = std::string(s.name) + ".rwtx";
        const bool ok = toolfiles::WriteOutput(out + "/" + file, rwshapes::texDictionaryStream(dict), &err);
        RwTexDictionaryDestroy(dict);
        if (!ok) {
            std::fprintf(stderr, "fontsheet: %s\n", err.c_str());
            return 1;
        }
        manifest += "asset " + std::string(s.name) + " RWTX " + file + " TEXTURE 16\n";
    }
    if (!toolfiles::WriteOutput(out + "/FONT.manifest", manifest, &err)) {
        std::fprintf(stderr, "fontsheet: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
